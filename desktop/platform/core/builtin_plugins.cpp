// The platform's own plug-ins: events between pages and the shell, window
// control, printing, the application's identity and the pull of channel data.
// Only the commands that pages of this application use are answered; a
// granted one that is missing here is refused as not implemented.

#include "platform/builtin_plugins.hpp"

#include "platform/core.hpp"
#include "platform/json.hpp"
#include "platform/page_scripts.hpp"

namespace platform {

namespace {

// Window commands act on the window a page names, or on its own window.
std::string target_window(const Invoke& call) {
  // A "label" that is absent or not a string falls back to the caller's own window.
  const json::Value* v = call.arg("label");
  return v && v->is_string() ? v->as_string() : call.window_label();
}

// Success resolves with JSON null; the Result<bool> overload below resolves with the boolean
// itself.
void answer(Invoke& call, const Status& status) {
  if (status) call.resolve(nullptr);
  else call.reject(status.error());
}

void answer(Invoke& call, const Result<bool>& result) {
  if (result) call.resolve(*result);
  else call.reject(result.error());
}

Plugin event_plugin() {
  Plugin p;
  p.name = "event";
  // Both "event" and "handler" are required; "target" is used only when it is a string. The
  // listener is registered for the calling webview and its document, and the new id goes back
  // widened to an unsigned 64-bit number.
  p.commands["listen"] = [](Invoke& call) {
    auto event = call.arg_as<std::string>("event");
    if (!event) return call.reject(event.error());
    auto handler = call.arg_as<std::uint32_t>("handler");
    if (!handler) return call.reject(handler.error());
    std::optional<std::string> target;
    if (const json::Value* t = call.arg("target"); t && t->is_string()) target = t->as_string();
    auto id = call.app().core().listen(call.webview_label(), call.origin().document, *event,
                                       target, *handler);
    if (!id) return call.reject(id.error());
    call.resolve(static_cast<std::uint64_t>(*id));
  };
  // The page gets null once unlisten returns; nothing from that call is passed back.
  p.commands["unlisten"] = [](Invoke& call) {
    auto id = call.arg_as<std::uint32_t>("eventId");
    if (!id) return call.reject(id.error());
    call.app().core().unlisten(call.webview_label(), *id);
    call.resolve(nullptr);
  };
  // An absent payload is sent as a default json::Value.
  p.commands["emit"] = [](Invoke& call) {
    auto event = call.arg_as<std::string>("event");
    if (!event) return call.reject(event.error());
    const json::Value* payload = call.arg("payload");
    answer(call, call.app().core().emit_all(*event, payload ? *payload : json::Value()));
  };
  // The target is read first, so a call missing both fields is refused with the target's error.
  p.commands["emit_to"] = [](Invoke& call) {
    auto target = call.arg_as<std::string>("target");
    if (!target) return call.reject(target.error());
    auto event = call.arg_as<std::string>("event");
    if (!event) return call.reject(event.error());
    const json::Value* payload = call.arg("payload");
    answer(call, call.app().core().emit_to(*target, *event, payload ? *payload : json::Value()));
  };
  return p;
}

Plugin window_plugin() {
  Plugin p;
  p.name = "window";
  p.page_script = page_scripts::drag_region;
  struct OpRow { const char* name; WindowOp op; };
  // Each row becomes one command that runs its operation on the window target_window picks; the
  // commands differ only in the operation.
  static constexpr OpRow ops[] = {
      {"show", WindowOp::Show},           {"hide", WindowOp::Hide},
      {"unminimize", WindowOp::Unminimize}, {"set_focus", WindowOp::Focus},
      {"close", WindowOp::Close},         {"start_dragging", WindowOp::StartDragging},
  };
  for (const auto& row : ops) {
    // Captured by value, so each command keeps its own operation.
    WindowOp op = row.op;
    p.commands[row.name] = [op](Invoke& call) {
      answer(call, call.app().core().backend().window_do(target_window(call), op));
    };
  }
  struct QueryRow { const char* name; WindowQuery query; };
  // Query commands resolve with the backend's boolean, or reject with its error.
  static constexpr QueryRow queries[] = {
      {"is_visible", WindowQuery::Visible},     {"is_focused", WindowQuery::Focused},
      {"is_minimized", WindowQuery::Minimized}, {"is_maximized", WindowQuery::Maximized},
      {"is_fullscreen", WindowQuery::Fullscreen},
  };
  for (const auto& row : queries) {
    WindowQuery query = row.query;
    p.commands[row.name] = [query](Invoke& call) {
      answer(call, call.app().core().backend().window_query(target_window(call), query));
    };
  }
  // "value" must be a boolean: true enters full screen, false leaves it.
  p.commands["set_fullscreen"] = [](Invoke& call) {
    auto on = call.arg_as<bool>("value");
    if (!on) return call.reject(on.error());
    answer(call, call.app().core().backend().window_do(
                     target_window(call), *on ? WindowOp::EnterFullscreen : WindowOp::LeaveFullscreen));
  };
  // "value" is read as an optional 64-bit count and passed on unchanged; what an empty one does is
  // up to the backend.
  p.commands["set_badge_count"] = [](Invoke& call) {
    auto count = call.arg_as<std::optional<std::int64_t>>("value");
    if (!count) return call.reject(count.error());
    answer(call, call.app().core().backend().set_badge_count(target_window(call), *count));
  };
  return p;
}

Plugin webview_plugin() {
  Plugin p;
  p.name = "webview";
  p.page_script = page_scripts::print;
  p.commands["print"] = [](Invoke& call) {
    // Printing goes through window_do under the calling webview's label; a "label" argument is not
    // consulted here.
    answer(call, call.app().core().backend().window_do(call.webview_label(), WindowOp::Print));
  };
  return p;
}

Plugin app_plugin() {
  Plugin p;
  p.name = "app";
  // Name and version come from the package info, with the version written out as its SemVer
  // string; identifier comes from the shell configuration.
  p.commands["name"] = [](Invoke& call) { call.resolve(call.app().package_info().name); };
  p.commands["version"] = [](Invoke& call) {
    call.resolve(call.app().package_info().version.to_string());
  };
  p.commands["identifier"] = [](Invoke& call) { call.resolve(call.app().config().identifier); };
  p.commands["platform_version"] = [](Invoke& call) { call.resolve(kPlatformVersion); };
  return p;
}

// The platform's internal commands; "plugin:__platform|fetch_channel_data" is
// the only one, open to every page because it only hands a page its own
// channels' messages.
Plugin internal_plugin() {
  Plugin p;
  p.name = "__platform";
  // The call is moved into the channel store, which answers it later; the Invoke left here holds
  // no reply, so its destruction rejects nothing.
  p.commands["fetch_channel_data"] = [](Invoke& call) {
    call.app().core().channels().fetch(std::move(call));
  };
  return p;
}

}  // namespace

// The internal plug-in comes first; Builder::build appends the application's own plug-ins after
// this list.
std::vector<Plugin> builtin_plugins() {
  std::vector<Plugin> plugins;
  plugins.push_back(internal_plugin());
  plugins.push_back(app_plugin());
  plugins.push_back(event_plugin());
  plugins.push_back(window_plugin());
  plugins.push_back(webview_plugin());
  return plugins;
}

}  // namespace platform
