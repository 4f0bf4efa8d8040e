#pragma once
// The windowed backend on GTK 3 and WebKitGTK. Everything GTK happens on the
// main thread; a call from another thread is queued to the main loop and its
// caller waits for the answer.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "global_shortcut.hpp"
#include "gtk/desktop_services.hpp"
#include "gtk/timers.hpp"
#include "gtk/secrets.hpp"
#include "gtk/menus.hpp"
#include "platform/backend.hpp"
#include "platform/core.hpp"

namespace platform::gtk {

class GtkBackend;

// One window and its web view. Lives on the main thread only.
struct NativeWindow {
  GtkBackend* backend = nullptr;
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  bool resizable = true;
  bool minimized = false;
  bool maximized = false;
  bool fullscreen = false;
  // The last place and size reported to the core, so that only changes go on.
  std::optional<std::pair<int, int>> reported_position;
  std::optional<std::pair<int, int>> reported_size;
  // Where the window last was on screen: a hidden window has no place of its
  // own to report, yet its place is what the user expects back.
  std::optional<std::pair<int, int>> last_position;
  // A move asked of a hidden window is lost when it is shown again, so the
  // centring waits for the window to be on screen.
  bool center_when_mapped = false;
};

// Centres a window on its monitor's work area, frame included.
Status center_window(GtkWindow* window);

class GtkBackend final : public Backend {
 public:
  GtkBackend();
  ~GtkBackend() override;

  Status attach(Core& core) override;
  void enable_single_instance(SecondInstanceHandler handler) override;
  int run() override;
  void quit(int code) override;
  void request_exit(int code) override;
  void restart_process() override;

  bool window_exists(std::string_view label) override;
  std::vector<std::string> window_labels() override;
  Status create_window(const WindowOptions& options) override;
  Status window_do(std::string_view label, WindowOp op) override;
  Result<bool> window_query(std::string_view label, WindowQuery query) override;
  Status set_badge_count(std::string_view label, std::optional<std::int64_t> count) override;
  Result<WindowGeometry> window_geometry(std::string_view label) override;
  Status set_window_geometry(std::string_view label, const WindowGeometry& geometry,
                             std::uint32_t flags) override;
  std::vector<MonitorRect> monitors() override;

  Status deliver_event(std::string_view webview_label, const EventDelivery& delivery) override;

  GtkMenus& menus() override { return *menus_; }

  Result<std::filesystem::path> user_config_dir() override;
  std::vector<std::string> launch_args() override;
  Status register_global_shortcut(const std::string& text, const Accelerator& accelerator) override;
  DesktopServices& desktop_services() override { return *services_; }
  Timers& timers() override { return timers_; }
  SecretStore& secrets() override { return secrets_; }

  // --- for the signal handlers of this folder (main thread) ----------------
  Core& core() { return *core_; }
  GDBusConnection* session_bus();
  GtkApplication* application() { return app_; }
  void on_startup();
  void on_activate();
  int on_command_line(GApplicationCommandLine* command_line);
  void on_terminate_signal();
  // The user (or Close) asks a window to close: the core may keep it.
  void close_window(NativeWindow& w);
  void on_window_destroyed(NativeWindow& w);

  // Runs `fn` on the main thread and waits for it; false when the loop has
  // ended and nothing will run it any more.
  bool run_on_main(const std::function<void()>& fn);
  template <class R>
  R on_main(const std::function<R()>& fn) {
    std::optional<R> out;
    if (!run_on_main([&] { out.emplace(fn()); })) return R(error("the application has ended"));
    return std::move(*out);
  }

 private:
  static gboolean dispatch_main_call(gpointer data);

  NativeWindow* find(std::string_view label);
  Status build_window(const WindowOptions& options);
  Status do_op(NativeWindow& w, WindowOp op);
  Status apply_geometry(NativeWindow& w, const WindowGeometry& g, std::uint32_t flags);
  void raise_exit_request(std::optional<int> code);

  Core* core_ = nullptr;
  std::thread::id main_thread_;
  std::vector<std::string> argv_;  // as launched, program name first
  SecondInstanceHandler second_instance_;

  GtkApplication* app_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  std::map<std::string, std::unique_ptr<NativeWindow>, std::less<>> windows_;
  std::optional<int> exit_code_;
  std::unique_ptr<GlobalShortcuts> shortcuts_;
  std::unique_ptr<GtkDesktopServices> services_;
  GtkTimers timers_;
  std::filesystem::path web_extension_dir_;
  // The application's connection, kept from start-up: it outlives the
  // application's registration, which ends with the loop.
  GDBusConnection* bus_ = nullptr;
  SecretServiceStore secrets_;
  std::unique_ptr<GtkMenus> menus_;

  std::mutex main_calls_mutex_;
  std::condition_variable main_calls_done_;
  bool loop_ended_ = false;
};

// The X server's current time for a realized window; 0 elsewhere.
guint32 x11_server_time(GtkWidget* widget);

// Brings a window to the front with the keyboard focus.
void present_window(NativeWindow& w);

// The application's shared web context: the app scheme, the page bridge (its
// web-process extension in `web_extension_dir`), spelling, and the
// application's own storage folders.
WebKitWebContext* make_web_context(Core& core, const std::filesystem::path& web_extension_dir);

// Answers one request on the app scheme from the configuration's asset table.
void serve_app_request(WebKitURISchemeRequest* request, const ShellConfig& config);

}  // namespace platform::gtk
