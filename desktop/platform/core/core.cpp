/*
 * Routes page calls and native window, app and shortcut events to the application's handlers and
 * to its plugins, and keeps the table of page event listeners. handle_page_call checks window
 * permissions first and stores the matching grants on the call. It then passes plain commands to
 * the invoke handler and "plugin:name|command" ones to the named plugin's command table. Window
 * and run events are built once and offered to the handler and then to each plugin in order, and
 * any of them can mark the event to veto a close or an exit. Listeners have their own mutex and
 * are removed when their page unloads, and delivery calls the backend without holding that lock.
 */
#include "platform/core.hpp"

#include <cstdio>
#include <iostream>

#include "platform/json.hpp"
#include "platform/permissions.hpp"

namespace platform {

namespace {
constexpr std::string_view kPluginPrefix = "plugin:";
constexpr const char* kBadEventName =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
}

// Empty names are rejected; "app:ready" passes, while "app ready" fails on the space.
bool is_valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  // Reading bytes as unsigned char keeps those above 0x7F from going negative; they fail every
  // range test.
  for (unsigned char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

Core::Core(ShellConfig config, std::unique_ptr<Backend> backend, Handlers handlers,
           std::vector<Plugin> plugins)
    : config_(std::move(config)),
      backend_(std::move(backend)),
      handlers_(std::move(handlers)),
      plugins_(std::move(plugins)) {}

Status Core::ready() {
  // With no setup handler, readiness succeeds at once.
  if (!handlers_.setup) return {};
  Status status = handlers_.setup(app());
  if (!status) {
    std::cerr << "Failed to setup app: " << status.error() << std::endl;
  }
  return status;
}

const Plugin* Core::find_plugin(std::string_view name) const {
  for (const auto& plugin : plugins_)
    if (plugin.name == name) return &plugin;
  return nullptr;
}

void Core::handle_page_call(Invoke call) {
  InvokeAccess access = decide_invocation(config_.window_permissions, call.command(),
                                          call.window_label(), call.webview_label(),
                                          call.origin());
  if (!access.permitted()) {
    call.reject(access.error);
    return;
  }
  // The grants stay on the call so that command handlers can look up their scopes later.
  call.grants_ = std::move(access.grants);

  const std::string& command = call.command();
  if (!command.starts_with(kPluginPrefix)) {
    // An invoke handler that returns false falls through to the not-found rejection.
    if (handlers_.invoke && handlers_.invoke(call)) return;
    call.reject("Command " + command + " not found");
    return;
  }

  std::string_view rest = std::string_view(command).substr(kPluginPrefix.size());
  // For "plugin:fs|read" rest is "fs|read", so the plugin name is "fs" and the command is "read";
  // a name with no bar falls through to the rejection below.
  auto bar = rest.find('|');
  if (bar != std::string_view::npos) {
    if (const Plugin* plugin = find_plugin(rest.substr(0, bar))) {
      auto it = plugin->commands.find(rest.substr(bar + 1));
      if (it != plugin->commands.end()) {
        it->second(call);
        return;
      }
    }
  }
  // Only a granted command gets here: the grant names it, this platform lacks it.
  call.reject("Command " + command + " is not implemented on this platform");
}

bool Core::window_event(const std::string& label, WindowEvent::Kind kind) {
  WindowEvent event{std::move(kind)};
  // The handler sees the event before the plugins, and a close prevented by any of them stays on
  // this same event object.
  if (handlers_.window_event) handlers_.window_event(Window(shared_from_this(), label), event);
  App handle = app();
  for (const auto& plugin : plugins_)
    if (plugin.on_window_event) plugin.on_window_event(handle, label, event);
  return event.close_prevented();
}

bool Core::window_close_requested(const std::string& label) {
  return window_event(label, WindowEvent::CloseRequested{});
}

void Core::window_created(const std::string& label) {
  App handle = app();
  for (const auto& plugin : plugins_)
    if (plugin.on_window_created) plugin.on_window_created(handle, label);
}

void Core::window_destroyed(const std::string& label) {
  // The page's listeners and channels are removed first, so nothing is delivered to the window
  // while its Destroyed event runs.
  page_unloaded(label);
  window_event(label, WindowEvent::Destroyed{});
}

void Core::window_focus_changed(const std::string& label, bool focused) {
  window_event(label, WindowEvent::Focused{focused});
}

void Core::window_moved(const std::string& label, int x, int y) {
  window_event(label, WindowEvent::Moved{x, y});
}

void Core::window_resized(const std::string& label, int width, int height) {
  window_event(label, WindowEvent::Resized{width, height});
}

void Core::second_instance(std::vector<std::string> args, std::string cwd) {
  App handle = app();
  for (const auto& plugin : plugins_)
    if (plugin.on_second_instance) plugin.on_second_instance(handle, args, cwd);
}

void Core::page_unloaded(const std::string& webview_label) {
  {
    std::lock_guard lock(listeners_mutex_);
    std::erase_if(listeners_, [&](const Listener& l) { return l.webview_label == webview_label; });
  }
  channels_->drop_page(webview_label);
}

bool Core::exit_requested(std::optional<int> code) {
  RunEvent event{RunEvent::ExitRequested{code}};
  if (run_handler_) run_handler_(app(), event);
  // When the run handler prevents the exit, the plugins' exit hooks do not run.
  if (event.exit_prevented()) return false;
  before_exit();
  return true;
}

void Core::reopen(bool has_visible_windows) {
  RunEvent event{RunEvent::Reopen{has_visible_windows}};
  if (run_handler_) run_handler_(app(), event);
}

void Core::before_exit() {
  // exited_ makes the plugins' exit hooks run at most once, however many exit requests go through.
  if (exited_) return;
  exited_ = true;
  App handle = app();
  for (const auto& plugin : plugins_)
    if (plugin.on_exit) plugin.on_exit(handle);
}

Status Core::add_plugin(Plugin plugin) {
  // A second copy would answer the same commands and hooks twice.
  if (find_plugin(plugin.name)) return error("plugin `" + plugin.name + "` is already added");
  if (plugin.setup) {
    // A plugin whose setup fails is not added, so its commands and hooks stay unreachable.
    if (Status s = plugin.setup(app()); !s) return s;
  }
  plugins_.push_back(std::move(plugin));
  return {};
}

void Core::set_shortcut_handler(ShortcutHandler handler) { shortcut_handler_ = std::move(handler); }

bool Core::has_shortcut_handler() const { return static_cast<bool>(shortcut_handler_); }

void Core::global_shortcut(const std::string& text, ShortcutState state) {
  if (shortcut_handler_) shortcut_handler_(app(), text, ShortcutEvent{state});
}

void Core::set_run_handler(std::function<void(const App&, RunEvent&)> handler) {
  run_handler_ = std::move(handler);
}

Result<std::uint32_t> Core::listen(std::string webview_label, std::uint64_t document,
                                   std::string event, std::optional<std::string> target,
                                   std::uint32_t handler) {
  if (!is_valid_event_name(event))
    return error(kBadEventName);
  std::lock_guard lock(listeners_mutex_);
  // One counter serves every page, so unlisten also matches the webview label; otherwise a page
  // could remove another page's listener by its id.
  std::uint32_t id = next_listener_id_++;
  listeners_.push_back(
      {id, std::move(webview_label), document, std::move(event), std::move(target), handler});
  return id;
}

void Core::unlisten(const std::string& webview_label, std::uint32_t listener_id) {
  std::lock_guard lock(listeners_mutex_);
  std::erase_if(listeners_, [&](const Listener& l) {
    return l.id == listener_id && l.webview_label == webview_label;
  });
}

Status Core::deliver(std::string_view event, const json::Value& payload,
                     const std::function<bool(const Listener&)>& wanted) {
  if (!is_valid_event_name(event))
    return error(kBadEventName);
  std::string payload_json = json::write(payload);
  std::vector<std::pair<std::string, EventDelivery>> deliveries;
  {
    std::lock_guard lock(listeners_mutex_);
    for (const auto& l : listeners_)
      if (l.event == event && wanted(l))
        deliveries.push_back(
            {l.webview_label, {std::string(event), l.id, l.handler, payload_json, l.document}});
  }
  // Outside the lock: a backend may run page script synchronously, and that
  // script may listen or unlisten.
  Status result;
  for (const auto& [webview, delivery] : deliveries) {
    Status s = backend_->deliver_event(webview, delivery);
    // Delivery goes on after a failure, and the first failing status is the one returned.
    if (!s && result) result = s;
  }
  return result;
}

Status Core::emit_to(std::string_view target, std::string_view event, const json::Value& payload) {
  return deliver(event, payload, [&](const Listener& l) {
    // A listener gets the event only when its page is the target and it either has no target
    // filter or filters on that same label.
    return l.webview_label == target && (!l.target || *l.target == target);
  });
}

Status Core::emit_all(std::string_view event, const json::Value& payload) {
  return deliver(event, payload, [](const Listener&) { return true; });
}

}  // namespace platform
