#pragma once
// The application handle and what hangs off it: windows and tray icons looked
// up by label or id, events to pages, exit. Handles are cheap to copy and safe
// to use from any thread: every window operation is a message to the event
// loop, which carries it out on the main thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/config.hpp"
#include "platform/json.hpp"
#include "platform/permissions.hpp"
#include "platform/result.hpp"

namespace platform {

class Core;
struct Plugin;
class App;
class SecretStore;
// Menus and the tray (menus.hpp).
struct MenuEntry;
struct MenuEvent;
struct TrayIconOptions;
// The application's menu holds submenus only; a tray menu holds any entries.
using Menu = std::vector<MenuEntry>;

// The exit code through which a restart travels: the largest 32-bit signed integer.
inline constexpr int kRestartExitCode = 2147483647;

struct LogicalSize {
  double width = 0;
  double height = 0;
};

struct WindowOptions {
  std::string label;
  std::string url;  // an application path such as "index.html"
  std::string title;
  LogicalSize inner_size{800, 600};
  std::optional<LogicalSize> min_inner_size;
  bool resizable = true;
  bool minimizable = true;
  bool maximizable = true;
  bool closable = true;
  bool decorations = true;
  // The application's menu as a bar at the top, where this desktop shows it;
  // the page keeps inner_size and the window grows by the bar.
  bool menu_bar = true;
  bool always_on_top = false;
  bool focused = true;
  bool visible = true;
  bool center = false;
  // Run in the top frame before any script of the page, on every load.
  std::vector<std::string> init_scripts;
};

// Run events, delivered on the main thread.
struct RunEvent {
  struct ExitRequested {
    std::optional<int> code;
  };
  struct Reopen {
    bool has_visible_windows = false;
  };
  struct Ready {};
  using Kind = std::variant<Ready, ExitRequested, Reopen>;
  explicit RunEvent(Kind k) : kind(std::move(k)) {}
  Kind kind;

  void prevent_exit() { prevented_ = true; }
  bool exit_prevented() const { return prevented_; }

 private:
  bool prevented_ = false;
};

struct WindowEvent {
  struct CloseRequested {};
  struct Destroyed {};
  struct Focused {
    bool focused = false;
  };
  // The outer frame's new top-left corner, and the new inner size; logical units.
  struct Moved {
    int x = 0;
    int y = 0;
  };
  struct Resized {
    int width = 0;
    int height = 0;
  };
  using Kind = std::variant<CloseRequested, Destroyed, Focused, Moved, Resized>;
  explicit WindowEvent(Kind k) : kind(std::move(k)) {}
  Kind kind;

  void prevent_close() { prevented_ = true; }
  bool close_prevented() const { return prevented_; }

 private:
  bool prevented_ = false;
};

class Window {
 public:
  Window(std::shared_ptr<Core> core, std::string label)
      : core_(std::move(core)), label_(std::move(label)) {}

  const std::string& label() const { return label_; }

  Status unminimize() const;
  Status show() const;
  Status hide() const;
  Status set_focus() const;
  Status center() const;
  Status close() const;
  Status set_fullscreen(bool on) const;
  Result<bool> is_visible() const;
  Result<bool> is_focused() const;
  Result<bool> is_minimized() const;
  Result<bool> is_fullscreen() const;
  // The launcher badge; none clears it.
  Status set_badge_count(std::optional<std::int64_t> count) const;

 private:
  std::shared_ptr<Core> core_;
  std::string label_;
};

class TrayIcon {
 public:
  TrayIcon(std::shared_ptr<Core> core, std::string id) : core_(std::move(core)), id_(std::move(id)) {}
  const std::string& id() const { return id_; }
  Status set_title(std::optional<std::string> title) const;
  Status set_tooltip(std::string tooltip) const;

 private:
  std::shared_ptr<Core> core_;
  std::string id_;
};

class App {
 public:
  explicit App(std::shared_ptr<Core> core) : core_(std::move(core)) {}

  const ShellConfig& config() const;
  const PackageInfo& package_info() const { return config().package_info; }

  std::optional<Window> get_window(std::string_view label) const;
  // Blocks until the event loop has created the window or refused it (a label
  // that is taken is refused).
  Status create_window(const WindowOptions& options) const;
  // Delivers to the listeners of the web view labelled `target`.
  Status emit_to(std::string_view target, std::string_view event, const json::Value& payload) const;
  std::optional<TrayIcon> tray_by_id(std::string_view id) const;
  // Installs the application's menu, in place of any before it.
  Status set_menu(const Menu& menu) const;
  // The one listener of every own item's activation, in the application's
  // menu and in tray menus alike.
  void on_menu_event(std::function<void(const App&, const MenuEvent&)> handler) const;
  Result<Image> image_from_png(std::span<const std::uint8_t> png) const;
  // The platform keeps the icon under its id until the application ends.
  Result<TrayIcon> create_tray_icon(TrayIconOptions options) const;
  // The per-application configuration folder: the user's configuration folder
  // joined with the identifier.
  Result<std::filesystem::path> app_config_dir() const;
  // Adds a plug-in to the running application (main thread); runs its setup.
  Status add_plugin(Plugin plugin) const;
  // The desktop's secret store; its calls block (see SecretStore).
  SecretStore& secrets() const;
  // Runs `job` away from the event loop, on the platform's worker for calls
  // that may block, such as the keyring waiting for the user to answer its
  // unlock prompt. Jobs run one at a time in the order given, so calls a page
  // makes in a row keep their order.
  void run_blocking(std::function<void()> job) const;
  // Asks the loop to end with `code`; the exit request carries the code.
  void exit(int code) const;
  void restart() const { exit(kRestartExitCode); }

  Core& core() const { return *core_; }
  const std::shared_ptr<Core>& core_ptr() const { return core_; }

  // Hands the main thread to the event loop; returns the process exit code once
  // the loop has ended.
  int run(std::function<void(const App&, RunEvent&)> on_run_event);

 private:
  std::shared_ptr<Core> core_;
};

// One call from a page. It is answered exactly once, with a JSON text or an
// error text; an unanswered call is rejected when the object goes away.
class Invoke {
 public:
  using Reply = std::function<void(bool ok, std::string body)>;
  using Bytes = std::vector<std::uint8_t>;

  Invoke(App app, std::string command, std::variant<json::Value, Bytes> args,
         std::string window_label, std::string webview_label, PageOrigin origin, Reply reply);
  Invoke(Invoke&& other) noexcept;
  Invoke& operator=(Invoke&&) = delete;
  ~Invoke();

  const App& app() const { return app_; }
  const std::string& command() const { return command_; }
  const std::variant<json::Value, Bytes>& args() const { return args_; }
  bool has_bytes_payload() const { return args_.index() == 1; }
  // The named argument; none when absent or when the arguments are not an object.
  const json::Value* arg(std::string_view key) const {
    return has_bytes_payload() ? nullptr : std::get<json::Value>(args_).find(key);
  }
  // The named argument read as a T, or the page's "invalid args" text naming
  // the key and the command. An optional T may be absent. A key sent twice is
  // refused: readers of the same text disagree on which member counts.
  template <class T>
  Result<T> arg_as(std::string_view key) const;
  const std::string& window_label() const { return window_label_; }
  const std::string& webview_label() const { return webview_label_; }
  const PageOrigin& origin() const { return origin_; }
  // The grants through which the access decision let this call run (none for
  // the calls it exempts), for a command that honours scopes.
  const std::vector<const CommandGrant*>& grants() const { return grants_; }
  bool answered() const { return !reply_; }

  void resolve(const json::Value& value);
  void resolve_json(std::string json_text);
  void reject(std::string error_text);

 private:
  // The one member named `key`: null when absent, an error when repeated.
  Result<const json::Value*> unique_arg(std::string_view key) const;

  App app_;
  std::string command_;
  std::variant<json::Value, Bytes> args_;
  std::string window_label_;
  std::string webview_label_;
  PageOrigin origin_;
  std::vector<const CommandGrant*> grants_;
  Reply reply_;

  friend class Core;
};

enum class ShortcutState { Pressed, Released };
struct ShortcutEvent {
  ShortcutState state = ShortcutState::Pressed;
};

struct Plugin {
  std::string name;
  // Commands the pages call as "plugin:{name}|{command}".
  std::map<std::string, std::function<void(Invoke&)>, std::less<>> commands;
  std::function<Status(const App&)> setup;
  // A window of the application was built; runs on the main thread before it is first shown.
  std::function<void(const App&, const std::string& label)> on_window_created;
  // The application is about to end; runs on the main thread.
  std::function<void(const App&)> on_exit;
  // A second launch handed over its arguments and working directory.
  std::function<void(const App&, const std::vector<std::string>& args, const std::string& cwd)>
      on_second_instance;
  // Something happened to a window (moves and resizes included); main thread.
  std::function<void(const App&, const std::string& label, const WindowEvent& event)>
      on_window_event;
  // Script the platform adds to every application page, after the window's own.
  std::string page_script;
};

template <class T>
Result<T> Invoke::arg_as(std::string_view key) const {
  const std::string prefix =
      "invalid args `" + std::string(key) + "` for command `" + command_ + "`: ";
  if (has_bytes_payload())
    return error(prefix + "command " + command_ + " expected a value for key " + std::string(key) +
                 " but the IPC call used a bytes payload");
  auto value = unique_arg(key);
  if (!value) return error(prefix + value.error());
  if (!*value) {
    if constexpr (json::detail::is_optional<T>) return T{};
    return error(prefix + "command " + command_ + " missing required key " + std::string(key));
  }
  auto decoded = json::decode<T>(**value);
  if (!decoded) return error(prefix + decoded.error());
  return decoded;
}

}  // namespace platform
