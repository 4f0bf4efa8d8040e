/*
 * Holds the options for the "main" and "quick" windows and the operations that build, show and
 * toggle them. Each build adds a server init script before creating its window. When a window is
 * missing, spawn_window_build runs its build on a detached thread and counts it in builds_running
 * under builds_mutex. wait_for_window_builds blocks until that count is zero again, and build
 * errors are reported through write_error_line.
 */
#include "lib/windows.hpp"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "config/server_config.hpp"

namespace larkspin {

platform::WindowOptions main_window_options(const platform::App& app) {
  platform::WindowOptions o;
  o.label = kMainLabel;
  o.url = "index.html";
  o.title = app.package_info().name;
  o.inner_size = {1200, 800};
  o.min_inner_size = platform::LogicalSize{420, 480};
  return o;
}

platform::WindowOptions quick_capture_window_options() {
  platform::WindowOptions o;
  o.label = kQuickLabel;
  o.url = "index.html";
  o.title = "Quick Capture";
  o.inner_size = {560, 132};
  o.resizable = false;
  o.minimizable = false;
  o.maximizable = false;
  o.decorations = false;
  o.always_on_top = true;
  o.center = true;
  o.menu_bar = false;
  return o;
}

namespace {

// builds_running is read and written only while builds_mutex is held; builds_done is signalled
// each time a build thread decrements it.
std::mutex builds_mutex;
std::condition_variable builds_done;
int builds_running = 0;

platform::Status build_window(const platform::App& app, platform::WindowOptions options) {
  // The server configuration is read when each window is built, not once at start-up.
  options.init_scripts.push_back(server_init_script(current_server_config()));
  return app.create_window(options);
}
}  // namespace

platform::Status create_main_window(const platform::App& app) {
  return build_window(app, main_window_options(app));
}

platform::Status build_quick_capture_window(const platform::App& app) {
  return build_window(app, quick_capture_window_options());
}

void show_main_window(const platform::App& app) {
  if (auto window = app.get_window(kMainLabel)) {
    // Each step is worth trying whatever the previous one gave.
    (void)window->unminimize();
    (void)window->show();
    (void)window->set_focus();
    return;
  }
  spawn_window_build(app, "main window", create_main_window);
}

void toggle_quick_capture(const platform::App& app) {
  auto window = app.get_window(kQuickLabel);
  if (!window) {
    spawn_window_build(app, "quick capture", build_quick_capture_window);
    return;
  }
  auto visible = window->is_visible();
  // A failed visibility query counts as hidden, so the window gets shown again.
  bool is_visible = visible.ok() && *visible;
  bool is_focused = false;
  if (is_visible) {
    auto focused = window->is_focused();
    is_focused = focused.ok() && *focused;
  }
  // Only a window that is both visible and focused is hidden; a visible window without focus is
  // centred, shown and focused instead.
  if (is_visible && is_focused) {
    (void)window->hide();
    return;
  }
  (void)window->center();
  (void)window->show();
  (void)window->set_focus();
}

void spawn_window_build(const platform::App& app, std::string context, WindowBuildFn build) {
  // Creation waits for the event loop, so it must never run on the thread of
  // the handler that asked for it: that may be the loop itself.
  {
    std::lock_guard lock(builds_mutex);
    // The count rises before the thread exists, so a waiter cannot see zero while a build is still
    // pending.
    ++builds_running;
  }
  // The lambda copies app and takes ownership of context, so the thread does not depend on the
  // caller's arguments.
  std::thread([app, context = std::move(context), build] {
    run_window_build(app, context, build);
    // Under the lock: once the waiter sees zero, this thread touches nothing shared.
    std::lock_guard lock(builds_mutex);
    --builds_running;
    builds_done.notify_all();
  }).detach();
}

void wait_for_window_builds() {
  std::unique_lock lock(builds_mutex);
  builds_done.wait(lock, [] { return builds_running == 0; });
}

void run_window_build(platform::App app, std::string context, WindowBuildFn build) {
  platform::Status status = build(app);
  if (!status) write_error_line(context + ": " + status.error());
}

void write_error_line(const std::string& text) {
  // One fwrite of the whole line, newline included, then an immediate flush.
  std::string line = text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void on_quick_capture_shortcut(const platform::App& app, const std::string& /*shortcut*/,
                               const platform::ShortcutEvent& event) {
  // A key release is ignored, so each press toggles the window once.
  if (event.state == platform::ShortcutState::Pressed) toggle_quick_capture(app);
}

}  // namespace larkspin
