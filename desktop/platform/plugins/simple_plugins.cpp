// Small plug-ins whose work is one call into the backend.

#include <memory>

#include "platform/accelerator.hpp"
#include "platform/backend.hpp"
#include "platform/core.hpp"
#include "platform/plugins.hpp"

namespace platform::plugins {

namespace {

std::vector<std::string> configured_schemes(const ShellConfig& config) {
  std::vector<std::string> schemes;
  auto it = config.plugin_settings.find("deep-link");
  if (it == config.plugin_settings.end()) return schemes;
  const json::Value* desktop = it->second.find("desktop");
  const json::Value* list = desktop ? desktop->find("schemes") : nullptr;
  if (list && list->is_array())
    for (const auto& v : list->as_array())
      if (v.is_string()) schemes.push_back(v.as_string());
  return schemes;
}

constexpr const char* kLinkClickScript = R"JS((function () {
  var schemes = ['http:', 'https:', 'mailto:', 'tel:'];
  // Bubble phase on the window, so the page's own handlers run first and a
  // click they handled is left alone.
  window.addEventListener('click', function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    var el = e.target;
    var a = el && el.closest ? el.closest('a') : null;
    if (!a || !a.href) return;
    if (!(a.target === '_blank' || e.ctrlKey || e.shiftKey)) return;
    var url;
    try { url = new URL(a.href); } catch (_) { return; }
    if (schemes.indexOf(url.protocol) < 0) return;
    e.preventDefault();
    window.__PLATFORM_IPC__.invoke('plugin:opener|open_url', { url: a.href });
  });
})();)JS";

}  // namespace

Plugin single_instance(
    std::function<void(const App&, std::vector<std::string>, std::string)> callback) {
  Plugin p;
  p.name = "single-instance";
  p.setup = [callback = std::move(callback)](const App& app) -> Status {
    std::weak_ptr<Core> weak = app.core_ptr();
    app.core().backend().enable_single_instance(
        [weak, callback](std::vector<std::string> args, std::string cwd) {
          if (auto core = weak.lock()) callback(core->app(), std::move(args), std::move(cwd));
        });
    return {};
  };
  return p;
}

Plugin deep_link() {
  Plugin p;
  p.name = "deep-link";
  p.commands["get_current"] = [](Invoke& call) {
    json::Array links;
    auto schemes = configured_schemes(call.app().config());
    for (const auto& a : call.app().core().backend().launch_args())
      for (const auto& s : schemes)
        if (a.size() > s.size() && a.compare(0, s.size(), s) == 0 && a[s.size()] == ':')
          links.emplace_back(a);
    if (links.empty()) call.resolve(nullptr);
    else call.resolve(std::move(links));
  };
  return p;
}

Plugin global_shortcut(
    std::function<void(const App&, const std::string&, const ShortcutEvent&)> handler) {
  Plugin p;
  p.name = "global-shortcut";
  p.setup = [handler = std::move(handler)](const App& app) -> Status {
    app.core().set_shortcut_handler(handler);
    return {};
  };
  return p;
}

Status register_global_shortcut(const App& app, std::string_view accelerator) {
  if (!app.core().has_shortcut_handler()) return error("the global-shortcut plug-in is not added");
  auto parsed = parse_accelerator(accelerator);
  if (!parsed) return error(parsed.error());
  return app.core().backend().register_global_shortcut(std::string(accelerator), *parsed);
}

Plugin notification() {
  Plugin p;
  p.name = "notification";
  // The desktop's notification service asks nobody: permission is always there.
  p.commands["is_permission_granted"] = [](Invoke& call) { call.resolve(true); };
  p.commands["request_permission"] = [](Invoke& call) { call.resolve("granted"); };
  p.commands["notify"] = [](Invoke& call) {
    auto title = call.arg_as<std::string>("title");
    if (!title) return call.reject(title.error());
    const json::Value* body = call.arg("body");
    Status s = call.app().core().backend().notify(
        *title, body && body->is_string() ? body->as_string() : "");
    if (s) call.resolve(nullptr);
    else call.reject(s.error());
  };
  return p;
}

Plugin opener() {
  Plugin p;
  p.name = "opener";
  p.page_script = kLinkClickScript;
  p.commands["open_url"] = [](Invoke& call) {
    auto url = call.arg_as<std::string>("url");
    if (!url) return call.reject(url.error());
    ScopeRules scope =
        command_scope(call.app().config().window_permissions, call.command(), call.grants());
    if (Status s = check_open_url(scope, *url); !s) return call.reject(s.error());
    Status s = call.app().core().backend().open_url(*url);
    if (s) call.resolve(nullptr);
    else call.reject(s.error());
  };
  return p;
}

Plugin process() {
  Plugin p;
  p.name = "process";
  p.commands["restart"] = [](Invoke& call) {
    call.resolve(nullptr);
    call.app().restart();
  };
  p.commands["exit"] = [](Invoke& call) {
    const json::Value* code = call.arg("code");
    int c = code && code->kind() == json::Value::Kind::Uint && code->as_uint() <= 255
                ? static_cast<int>(code->as_uint())
                : 0;
    call.resolve(nullptr);
    call.app().exit(c);
  };
  return p;
}

}  // namespace platform::plugins
