#pragma once
// What the application handle refers to: the configuration, the backend, the
// installed handlers and plug-ins, and the page-event listeners. Backends call
// in here with what happens on screen and in pages.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/app.hpp"
#include "platform/backend.hpp"
#include "platform/channels.hpp"
#include "platform/serial_worker.hpp"

namespace platform {

struct Handlers {
  // Answers a page call that is not a plug-in command; false means "not mine".
  std::function<bool(Invoke&)> invoke;
  std::function<void(const Window&, WindowEvent&)> window_event;
  std::function<Status(const App&)> setup;
};

class Core : public std::enable_shared_from_this<Core> {
 public:
  Core(ShellConfig config, std::unique_ptr<Backend> backend, Handlers handlers,
       std::vector<Plugin> plugins);

  const ShellConfig& config() const { return config_; }
  Backend& backend() { return *backend_; }
  App app() { return App(shared_from_this()); }
  const std::vector<Plugin>& plugins() const { return plugins_; }
  ChannelHub& channels() { return *channels_; }

  // --- called by backends ---------------------------------------------------
  // The loop is ready: runs the setup hook. A failure is fatal to start-up.
  Status ready();
  // A call from a page, with the origin of the frame that made it.
  void handle_page_call(Invoke call);
  // Main thread. Returns whether the close was prevented.
  bool window_close_requested(const std::string& label);
  void window_created(const std::string& label);
  void window_destroyed(const std::string& label);
  void window_focus_changed(const std::string& label, bool focused);
  void window_moved(const std::string& label, int x, int y);
  void window_resized(const std::string& label, int width, int height);
  // A second launch's arguments and working directory, for the plug-ins.
  void second_instance(std::vector<std::string> args, std::string cwd);
  // The page of a web view is gone (reload, navigation): its listeners go too.
  void page_unloaded(const std::string& webview_label);
  // Main thread. `code` is empty when the request comes from the last window
  // closing. Returns true when the loop is to end.
  bool exit_requested(std::optional<int> code);
  void reopen(bool has_visible_windows);
  // Main thread, once, as the application ends (with or without an exit request).
  void before_exit();

  // --- used by the handle and the built-in plug-ins ------------------------
  void set_run_handler(std::function<void(const App&, RunEvent&)> handler);
  Status add_plugin(Plugin plugin);
  using ShortcutHandler = std::function<void(const App&, const std::string&, const ShortcutEvent&)>;
  void set_shortcut_handler(ShortcutHandler handler);
  bool has_shortcut_handler() const;
  // Called by backends with the text the shortcut was registered under.
  void global_shortcut(const std::string& text, ShortcutState state);
  void run_blocking(std::function<void()> job) { blocking_.post(std::move(job)); }
  Status emit_to(std::string_view target, std::string_view event, const json::Value& payload);
  Status emit_all(std::string_view event, const json::Value& payload);
  Result<std::uint32_t> listen(std::string webview_label, std::uint64_t document, std::string event,
                               std::optional<std::string> target, std::uint32_t handler);
  void unlisten(const std::string& webview_label, std::uint32_t listener_id);

 private:
  struct Listener {
    std::uint32_t id;
    std::string webview_label;
    std::uint64_t document;
    std::string event;
    std::optional<std::string> target;  // none: any target
    std::uint32_t handler;
  };
  Status deliver(std::string_view event, const json::Value& payload,
                 const std::function<bool(const Listener&)>& wanted);
  const Plugin* find_plugin(std::string_view name) const;
  // The shell's handler first, then the plug-ins; returns whether a close was prevented.
  bool window_event(const std::string& label, WindowEvent::Kind kind);

  ShellConfig config_;
  std::unique_ptr<Backend> backend_;
  Handlers handlers_;
  std::vector<Plugin> plugins_;
  std::function<void(const App&, RunEvent&)> run_handler_;
  ShortcutHandler shortcut_handler_;
  std::shared_ptr<ChannelHub> channels_ = std::make_shared<ChannelHub>();

  std::mutex listeners_mutex_;
  std::vector<Listener> listeners_;
  std::uint32_t next_listener_id_ = 1;
  bool exited_ = false;
  // Last, so that it ends, and its pending jobs with it, before the rest goes.
  SerialWorker blocking_;
};

// Event names are made of letters, digits and "-", "/", ":", "_".
bool is_valid_event_name(std::string_view name);

}  // namespace platform
