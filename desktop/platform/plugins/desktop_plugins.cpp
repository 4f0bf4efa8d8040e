// Plug-ins over the desktop's services: notifications and the opener. Their
// answers come from the desktop later, so each call is answered from the
// services' callback; the main thread never waits for the desktop.

#include <algorithm>
#include <memory>

#include "platform/backend.hpp"
#include "platform/core.hpp"
#include "platform/page_scripts.hpp"
#include "platform/plugins.hpp"

namespace platform::plugins {

namespace {

// The call outlives the command: the services answer it later.
std::shared_ptr<Invoke> keep(Invoke& call) { return std::make_shared<Invoke>(std::move(call)); }

void answer(Invoke& call, const Status& status) {
  if (status) call.resolve(nullptr);
  else call.reject(status.error());
}

DesktopServices& services(const Invoke& call) {
  return call.app().core().backend().desktop_services();
}

bool has_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7f;
  });
}

}  // namespace

Plugin notification() {
  Plugin p;
  p.name = "notification";
  p.page_script = page_scripts::notification;
  // The desktop's notification service asks the user nothing: where it is,
  // notifications are allowed.
  p.commands["is_permission_granted"] = [](Invoke& call) {
    services(call).notifications_available(
        [call = keep(call)](bool available) { call->resolve(available); });
  };
  p.commands["request_permission"] = [](Invoke& call) {
    services(call).notifications_available([call = keep(call)](bool available) {
      call->resolve(available ? "granted" : "denied");
    });
  };
  p.commands["notify"] = [](Invoke& call) {
    auto title = call.arg_as<std::string>("title");
    if (!title) return call.reject(title.error());
    auto body = call.arg_as<std::optional<std::string>>("body");
    if (!body) return call.reject(body.error());
    services(call).notify({std::move(*title), body->value_or("")},
                          [call = keep(call)](Status status) { answer(*call, status); });
  };
  return p;
}

Plugin opener() {
  Plugin p;
  p.name = "opener";
  p.page_script = page_scripts::link_clicks;
  p.commands["open_url"] = [](Invoke& call) {
    auto url = call.arg_as<std::string>("url");
    if (!url) return call.reject(url.error());
    // A program of the page's choosing would put the page's text on a command line.
    if (const json::Value* with = call.arg("with"); with && !with->is_null())
      return call.reject("Not allowed to open url with a chosen program");
    ScopeRules scope = command_scope(call.app().config().window_permissions, call.command(),
                                     call.grants());
    if (Status s = check_open_url(scope, *url); !s) return call.reject(s.error());
    if (has_control_character(*url))
      return call.reject("Not allowed to open url with control characters");
    services(call).open_url(std::move(*url),
                            [call = keep(call)](Status status) { answer(*call, status); });
  };
  return p;
}

}  // namespace platform::plugins
