#pragma once
// A backend that records what it was asked and keeps windows, menus and tray
// icons as plain state, so the shell's logic can be tested without a display.
// Tests drive it through the simulate_* calls, which stand for what a user or
// the desktop does.

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "mock/mock_desktop_services.hpp"
#include "mock/mock_timers.hpp"
#include "mock/mock_secrets.hpp"
#include "mock/mock_menus.hpp"
#include "platform/backend.hpp"
#include "platform/core.hpp"

namespace platform::mock {

struct MockWindow {
  WindowOptions options;
  bool visible = true;
  bool focused = false;
  bool minimized = false;
  bool maximized = false;
  bool fullscreen = false;
  std::optional<std::int64_t> badge;
  WindowGeometry geometry;
};

struct Reply {
  bool ok = false;
  std::string body;
};

class MockBackend : public Backend {
 public:
  // --- Backend -------------------------------------------------------------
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
  MockMenus& menus() override { return menus_; }
  Result<std::filesystem::path> user_config_dir() override;
  std::vector<std::string> launch_args() override;
  Status register_global_shortcut(const std::string& text, const Accelerator& accelerator) override;
  MockDesktopServices& desktop_services() override { return services_; }
  MockTimers& timers() override { return timers_; }
  MockSecrets& secrets() override { return secrets_; }

  // --- what tests set up -----------------------------------------------------
  void set_config_dir(std::filesystem::path dir);
  void set_launch_args(std::vector<std::string> args);
  void set_monitors(std::vector<MonitorRect> monitors);
  // Makes the next operations of this kind fail, to test that callers drop errors.
  void fail_window_ops(bool fail);

  // --- what a user or the desktop does --------------------------------------
  // A page in window `label` calls `command`; returns the answer, waiting for
  // it when the command answers from another thread.
  Reply simulate_page_call(std::string label, std::string command, json::Value args,
                           PageOrigin origin);
  Reply simulate_page_call_bytes(std::string label, std::string command,
                                 std::vector<std::uint8_t> bytes, PageOrigin origin);
  // The user closes a window; returns whether it was destroyed.
  bool simulate_close(const std::string& label);
  void simulate_focus(const std::string& label);  // focus moves to this window only
  void simulate_blur_all();                       // another application takes the focus
  void simulate_minimize(const std::string& label);
  void simulate_reopen();
  void simulate_second_instance(std::vector<std::string> args, std::string cwd);
  // The window manager moved or resized a window.
  void simulate_geometry(const std::string& label, const WindowGeometry& geometry);
  // Another client holds this combination: registering it fails.
  void hold_shortcut_elsewhere(std::string text);
  void simulate_shortcut(const std::string& text, ShortcutState state);

  // --- what tests read --------------------------------------------------------
  std::vector<std::string> calls();
  void clear_calls();
  std::optional<MockWindow> window(const std::string& label);
  std::vector<std::pair<std::string, EventDelivery>> deliveries();
  std::optional<int> exit_code();
  bool restarted();
  bool wait_for_window(const std::string& label, std::chrono::milliseconds timeout);
  bool single_instance_enabled();
  std::vector<std::string> shortcuts();

 private:
  void record(std::string call);
  Reply page_call(std::string label, std::string command,
                  std::variant<json::Value, Invoke::Bytes> args, PageOrigin origin);

  Core* core_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> calls_;
  std::map<std::string, MockWindow, std::less<>> windows_;
  std::vector<std::pair<std::string, EventDelivery>> deliveries_;
  std::vector<MonitorRect> monitors_{{0, 0, 1920, 1080}};
  std::optional<std::filesystem::path> config_dir_;
  std::vector<std::string> launch_args_;
  std::vector<std::string> shortcuts_;
  std::vector<std::string> held_elsewhere_;
  SecondInstanceHandler second_instance_;
  std::optional<int> exit_code_;
  bool restarted_ = false;
  bool fail_ops_ = false;
  MockDesktopServices services_;
  MockTimers timers_;
  MockSecrets secrets_;
  MockMenus menus_{[this](std::string call) {
    std::lock_guard lock(mutex_);
    record(std::move(call));
  }};
};

}  // namespace platform::mock
