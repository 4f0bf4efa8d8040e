/*
 * Keeps each window as a MockWindow in a map keyed by label, guarded by a single mutex, and logs
 * most requests as text in calls_ for tests to read. Methods that notify Core (window created,
 * destroyed, moved, resized, close or exit requested, reopen, shortcuts, page calls) release the
 * mutex first, because any callback into this backend would otherwise block on the non-recursive
 * std::mutex. attach must run before any method that uses core_. Page calls block for up to ten
 * seconds while they wait for an answer that may come from another thread.
 */
#include "mock/mock_backend.hpp"

#include "platform/defaults.hpp"

#include <algorithm>
#include <memory>

namespace platform::mock {

namespace {
// Names used in the calls log; "?" is reached only for a value outside the enum.
const char* op_name(WindowOp op) {
  switch (op) {
    case WindowOp::Unminimize: return "unminimize";
    case WindowOp::Show: return "show";
    case WindowOp::Hide: return "hide";
    case WindowOp::Focus: return "set_focus";
    case WindowOp::Center: return "center";
    case WindowOp::Close: return "close";
    case WindowOp::EnterFullscreen: return "enter_fullscreen";
    case WindowOp::LeaveFullscreen: return "leave_fullscreen";
    case WindowOp::Print: return "print";
    case WindowOp::StartDragging: return "start_dragging";
  }
  return "?";
}

Status missing_window(std::string_view label) {
  return error("window `" + std::string(label) + "` not found");
}
}  // namespace

// Takes no lock itself: each caller already holds mutex_, including the menus_ callback.
void MockBackend::record(std::string call) { calls_.push_back(std::move(call)); }

// Stores the Core that run, request_exit, create_window and the simulate_* calls report to.
Status MockBackend::attach(Core& core) {
  core_ = &core;
  menus_.attach(core);
  return {};
}

void MockBackend::enable_single_instance(SecondInstanceHandler handler) {
  std::lock_guard lock(mutex_);
  second_instance_ = std::move(handler);
}

// Runs no loop: it only returns 0 when Core reports ready, and 1 otherwise.
int MockBackend::run() { return core_->ready() ? 0 : 1; }

void MockBackend::quit(int code) {
  std::lock_guard lock(mutex_);
  record("quit " + std::to_string(code));
  exit_code_ = code;
}

void MockBackend::request_exit(int code) {
  {
    std::lock_guard lock(mutex_);
    record("request_exit " + std::to_string(code));
  }
  // The log entry is made under the lock, which is released before Core is asked, because quit
  // takes mutex_ again. The process quits only when Core agrees.
  if (core_->exit_requested(code)) quit(code);
}

void MockBackend::restart_process() {
  std::lock_guard lock(mutex_);
  restarted_ = true;
}

bool MockBackend::window_exists(std::string_view label) {
  std::lock_guard lock(mutex_);
  return windows_.find(label) != windows_.end();
}

std::vector<std::string> MockBackend::window_labels() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> labels;
  for (const auto& [label, w] : windows_) labels.push_back(label);
  return labels;
}

Status MockBackend::create_window(const WindowOptions& options) {
  {
    std::lock_guard lock(mutex_);
    record("create_window " + options.label);
    // The call is logged before the duplicate check, so a refused label still shows up in calls().
    if (windows_.count(options.label))
      return error("a window with label `" + options.label + "` already exists");
    MockWindow w;
    w.options = options;
    w.visible = options.visible;
    w.geometry.width = static_cast<int>(options.inner_size.width);
    w.geometry.height = static_cast<int>(options.inner_size.height);
    w.geometry.decorated = options.decorations;
    if (options.center && !monitors_.empty()) {
      // Centers on the first monitor. Example: a monitor at x 0, y 0, width 1920, height 1080 and
      // an 800x600 window give x = (1920 - 800) / 2 = 560 and y = (1080 - 600) / 2 = 240.
      w.geometry.x = monitors_[0].x + (monitors_[0].width - w.geometry.width) / 2;
      w.geometry.y = monitors_[0].y + (monitors_[0].height - w.geometry.height) / 2;
    }
    // A new window takes focus only if it is visible, and it clears focus everywhere else, so at
    // most one window is focused.
    if (options.focused && options.visible) {
      for (auto& [label, other] : windows_) other.focused = false;
      w.focused = true;
    }
    windows_.emplace(options.label, std::move(w));
  }
  // Core hears about the window only after the lock is released; changed_ wakes any
  // wait_for_window.
  core_->window_created(options.label);
  changed_.notify_all();
  return {};
}

Status MockBackend::window_do(std::string_view label, WindowOp op) {
  // Close goes through simulate_close so that Core can veto it. It returns success even when
  // vetoed, and the lock is dropped first because simulate_close takes it again.
  if (op == WindowOp::Close) {
    {
      std::lock_guard lock(mutex_);
      record(std::string("close ") + std::string(label));
      if (!windows_.count(label)) return missing_window(label);
    }
    simulate_close(std::string(label));
    return {};
  }
  std::lock_guard lock(mutex_);
  record(std::string(op_name(op)) + " " + std::string(label));
  auto it = windows_.find(label);
  if (it == windows_.end()) return missing_window(label);
  // Checked after logging and the lookup, so an unknown label still reports a missing window and
  // every attempt is logged.
  if (fail_ops_) return error("window operation failed");
  MockWindow& w = it->second;
  switch (op) {
    case WindowOp::Unminimize: w.minimized = false; break;
    case WindowOp::Show: w.visible = true; break;
    // Hiding a window also drops its focus.
    case WindowOp::Hide: w.visible = false; w.focused = false; break;
    case WindowOp::Focus:
      for (auto& [l, other] : windows_) other.focused = false;
      w.focused = true;
      break;
    case WindowOp::Center:
      if (!monitors_.empty()) {
        w.geometry.x = monitors_[0].x + (monitors_[0].width - w.geometry.width) / 2;
        w.geometry.y = monitors_[0].y + (monitors_[0].height - w.geometry.height) / 2;
      }
      break;
    case WindowOp::EnterFullscreen: w.fullscreen = true; break;
    case WindowOp::LeaveFullscreen: w.fullscreen = false; break;
    // Print and StartDragging are only logged.
    case WindowOp::Print:
    case WindowOp::StartDragging:
    case WindowOp::Close: break;
  }
  return {};
}

Result<bool> MockBackend::window_query(std::string_view label, WindowQuery query) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  // missing_window builds a Status; its error is rewrapped to fit Result<bool>. Queries are not
  // logged.
  if (it == windows_.end()) return Error{missing_window(label).error()};
  if (fail_ops_) return error("window query failed");
  const MockWindow& w = it->second;
  switch (query) {
    case WindowQuery::Visible: return w.visible;
    case WindowQuery::Focused: return w.focused;
    case WindowQuery::Minimized: return w.minimized;
    case WindowQuery::Maximized: return w.maximized;
    case WindowQuery::Fullscreen: return w.fullscreen;
  }
  return false;
}

Status MockBackend::set_badge_count(std::string_view label, std::optional<std::int64_t> count) {
  std::lock_guard lock(mutex_);
  record("set_badge_count " + std::string(label) + " " + (count ? std::to_string(*count) : "none"));
  auto it = windows_.find(label);
  if (it == windows_.end()) return missing_window(label);
  it->second.badge = count;
  return {};
}

Result<WindowGeometry> MockBackend::window_geometry(std::string_view label) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return Error{missing_window(label).error()};
  // maximized and fullscreen are kept on the window rather than in its geometry, so they are
  // copied in here and copied back out by set_window_geometry.
  WindowGeometry g = it->second.geometry;
  g.maximized = it->second.maximized;
  g.fullscreen = it->second.fullscreen;
  return g;
}

Status MockBackend::set_window_geometry(std::string_view label, const WindowGeometry& geometry,
                                        std::uint32_t flags) {
  std::lock_guard lock(mutex_);
  // flags are only logged; the whole geometry is stored regardless of their value.
  record("set_window_geometry " + std::string(label) + " " + std::to_string(flags));
  auto it = windows_.find(label);
  if (it == windows_.end()) return missing_window(label);
  it->second.geometry = geometry;
  it->second.maximized = geometry.maximized;
  it->second.fullscreen = geometry.fullscreen;
  return {};
}

std::vector<MonitorRect> MockBackend::monitors() {
  std::lock_guard lock(mutex_);
  return monitors_;
}

Status MockBackend::deliver_event(std::string_view webview_label, const EventDelivery& delivery) {
  std::lock_guard lock(mutex_);
  // Deliveries are kept per webview label for deliveries() to return; an unknown label is refused
  // and nothing is stored.
  if (!windows_.count(webview_label)) return missing_window(webview_label);
  deliveries_.emplace_back(std::string(webview_label), delivery);
  return {};
}

Result<std::filesystem::path> MockBackend::user_config_dir() {
  std::lock_guard lock(mutex_);
  if (!config_dir_) return error("no configuration folder");
  return *config_dir_;
}

std::vector<std::string> MockBackend::launch_args() {
  std::lock_guard lock(mutex_);
  return launch_args_;
}

Status MockBackend::register_global_shortcut(const std::string& text, const Accelerator&) {
  std::lock_guard lock(mutex_);
  record("register_global_shortcut " + text);
  // A combination marked by hold_shortcut_elsewhere fails, although it is logged first.
  // Registering the same text twice adds it twice.
  for (const auto& held : held_elsewhere_)
    if (held == text) return error("the key combination is already grabbed by another client");
  shortcuts_.push_back(text);
  return {};
}

void MockBackend::hold_shortcut_elsewhere(std::string text) {
  std::lock_guard lock(mutex_);
  held_elsewhere_.push_back(std::move(text));
}

void MockBackend::simulate_shortcut(const std::string& text, ShortcutState state) {
  {
    std::lock_guard lock(mutex_);
    // Only registered combinations reach Core, and Core is called after the lock is released.
    if (std::find(shortcuts_.begin(), shortcuts_.end(), text) == shortcuts_.end()) return;
  }
  core_->global_shortcut(text, state);
}

std::vector<std::string> MockBackend::shortcuts() {
  std::lock_guard lock(mutex_);
  return shortcuts_;
}

void MockBackend::set_launch_args(std::vector<std::string> args) {
  std::lock_guard lock(mutex_);
  launch_args_ = std::move(args);
}

void MockBackend::set_config_dir(std::filesystem::path dir) {
  std::lock_guard lock(mutex_);
  config_dir_ = std::move(dir);
}

void MockBackend::set_monitors(std::vector<MonitorRect> monitors) {
  std::lock_guard lock(mutex_);
  monitors_ = std::move(monitors);
}

void MockBackend::fail_window_ops(bool fail) {
  std::lock_guard lock(mutex_);
  fail_ops_ = fail;
}

Reply MockBackend::simulate_page_call(std::string label, std::string command, json::Value args,
                                      PageOrigin origin) {
  return page_call(std::move(label), std::move(command), std::move(args), std::move(origin));
}

Reply MockBackend::simulate_page_call_bytes(std::string label, std::string command,
                                            std::vector<std::uint8_t> bytes, PageOrigin origin) {
  return page_call(std::move(label), std::move(command), std::move(bytes), std::move(origin));
}

Reply MockBackend::page_call(std::string label, std::string command,
                             std::variant<json::Value, Invoke::Bytes> args, PageOrigin origin) {
  // A command may answer later, from the platform's worker.
  struct Pending {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<Reply> reply;
  };
  // Held by shared_ptr so that Pending stays alive for a callback that runs after the wait below
  // has timed out and returned.
  auto pending = std::make_shared<Pending>();
  core_->handle_page_call(Invoke(core_->app(), std::move(command), std::move(args), label, label,
                                 std::move(origin), [pending](bool ok, std::string body) {
                                   {
                                     std::lock_guard lock(pending->mutex);
                                     pending->reply = Reply{ok, std::move(body)};
                                   }
                                   pending->answered.notify_all();
                                 }));
  std::unique_lock lock(pending->mutex);
  // The predicate covers an answer given inside handle_page_call before the wait starts, as well
  // as spurious wakeups.
  pending->answered.wait_for(lock, std::chrono::seconds(10), [&] { return pending->reply.has_value(); });
  // With no answer within ten seconds, the result is a failure whose body is "<no answer>".
  return pending->reply.value_or(Reply{false, "<no answer>"});
}

bool MockBackend::simulate_close(const std::string& label) {
  // A true answer from Core means the window stays open, so false is returned. False is also
  // returned for an unknown label.
  if (core_->window_close_requested(label)) return false;
  bool last = false;
  {
    std::lock_guard lock(mutex_);
    if (!windows_.erase(label)) return false;
    last = windows_.empty();
  }
  core_->window_destroyed(label);
  // Only the removal of the last window asks Core whether to exit, passing no code, and the
  // backend then quits with 0.
  if (last && core_->exit_requested(std::nullopt)) quit(0);
  return true;
}

void MockBackend::simulate_focus(const std::string& label) {
  std::lock_guard lock(mutex_);
  // Every other window loses focus; with an unknown label, no window is left focused.
  for (auto& [l, w] : windows_) w.focused = (l == label);
}

void MockBackend::simulate_blur_all() {
  std::lock_guard lock(mutex_);
  for (auto& [l, w] : windows_) w.focused = false;
}

void MockBackend::simulate_minimize(const std::string& label) {
  // An unknown label does nothing, and Core is not told about the minimize.
  std::lock_guard lock(mutex_);
  if (auto it = windows_.find(label); it != windows_.end()) {
    it->second.minimized = true;
    it->second.focused = false;
  }
}

void MockBackend::simulate_reopen() {
  bool visible = false;
  {
    std::lock_guard lock(mutex_);
    // Core learns whether any window at all is visible.
    for (const auto& [l, w] : windows_) visible = visible || w.visible;
  }
  core_->reopen(visible);
}

void MockBackend::simulate_second_instance(std::vector<std::string> args, std::string cwd) {
  SecondInstanceHandler handler;
  {
    std::lock_guard lock(mutex_);
    // The handler is copied under the lock and called without it, so it can call back into the
    // backend.
    handler = second_instance_;
  }
  if (handler) handler(std::move(args), std::move(cwd));
}

void MockBackend::simulate_geometry(const std::string& label, const WindowGeometry& geometry) {
  WindowGeometry before;
  {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    before = it->second.geometry;
    it->second.geometry = geometry;
  }
  // Only what changed is reported, the move before the resize. Example: going from 0,0 800x600 to
  // 10,0 800x600 calls only window_moved(label, 10, 0). Unlike set_window_geometry, maximized and
  // fullscreen are left untouched here.
  if (before.x != geometry.x || before.y != geometry.y)
    core_->window_moved(label, geometry.x, geometry.y);
  if (before.width != geometry.width || before.height != geometry.height)
    core_->window_resized(label, geometry.width, geometry.height);
}

std::vector<std::string> MockBackend::calls() {
  std::lock_guard lock(mutex_);
  return calls_;
}

void MockBackend::clear_calls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

std::optional<MockWindow> MockBackend::window(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::pair<std::string, EventDelivery>> MockBackend::deliveries() {
  std::lock_guard lock(mutex_);
  return deliveries_;
}

std::optional<int> MockBackend::exit_code() {
  std::lock_guard lock(mutex_);
  return exit_code_;
}

bool MockBackend::restarted() {
  std::lock_guard lock(mutex_);
  return restarted_;
}

bool MockBackend::wait_for_window(const std::string& label, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // changed_ is notified only by create_window. This returns true at once if the window already
  // exists, and false if it has not appeared by the timeout.
  return changed_.wait_for(lock, timeout, [&] { return windows_.count(label) > 0; });
}

bool MockBackend::single_instance_enabled() {
  std::lock_guard lock(mutex_);
  // True once enable_single_instance has stored a non-empty handler.
  return static_cast<bool>(second_instance_);
}

}  // namespace platform::mock

namespace platform {
// The default backend is the mock, so make_default_backend runs with no display.
std::unique_ptr<Backend> make_default_backend() { return std::make_unique<mock::MockBackend>(); }
}  // namespace platform

namespace platform {
// The spell checker settings are all left at their defaults.
SpellCheckerSettings system_spell_checker() { return {}; }
}  // namespace platform
