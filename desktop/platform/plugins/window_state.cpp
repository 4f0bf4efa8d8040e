// Window geometry kept across runs: applied to each tracked window as it is
// built, written about a second after moves and resizes settle (so a crash
// loses at most the last second) and once more as the application ends.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/backend.hpp"
#include "platform/core.hpp"
#include "platform/plugins.hpp"
#include "window_state_file.hpp"

namespace platform::plugins {

namespace {

namespace flags = window_state_flags;

using W = SavedWindow;

// Ties one option flag to the SavedWindow members it covers, so a single mask decides which fields
// copy_states moves.
struct KeptState {
  std::uint32_t flag;
  void (*copy)(W& to, const W& from);
};

constexpr std::array<KeptState, 6> kKeptStates{{
    {flags::kSize, [](W& to, const W& from) { to.width = from.width; to.height = from.height; }},
    {flags::kPosition, [](W& to, const W& from) { to.x = from.x; to.y = from.y; }},
    {flags::kMaximized, [](W& to, const W& from) { to.maximized = from.maximized; }},
    {flags::kVisible, [](W& to, const W& from) { to.visible = from.visible; }},
    {flags::kDecorations, [](W& to, const W& from) { to.decorated = from.decorated; }},
    {flags::kFullscreen, [](W& to, const W& from) { to.fullscreen = from.fullscreen; }},
}};

// For example, which = kSize | kPosition copies width, height, x and y, and leaves the other
// members of to unchanged.
void copy_states(SavedWindow& to, const SavedWindow& from, std::uint32_t which) {
  for (const KeptState& state : kKeptStates)
    if (which & state.flag) state.copy(to, from);
}

SavedWindow snapshot(const WindowGeometry& g, bool visible) {
  return {g.width, g.height, g.x, g.y, g.maximized, visible, g.decorated, g.fullscreen};
}

// The member order differs from SavedWindow's. visible is left out and handled separately as a
// show or hide.
WindowGeometry to_geometry(const SavedWindow& w) {
  return {w.x, w.y, w.width, w.height, w.maximized, w.fullscreen, w.decorated};
}

// The sums are 64-bit, so x + width cannot overflow, and right and bottom are the last pixel
// inside the window. For example, x 100 with width 800 gives right 899. A window that is partly
// off screen still counts if any one corner lies on some monitor.
bool any_corner_on_a_monitor(const SavedWindow& w, const std::vector<MonitorRect>& monitors) {
  const std::int64_t left = w.x, top = w.y;
  const std::int64_t right = left + w.width - 1, bottom = top + w.height - 1;
  const std::array<std::pair<std::int64_t, std::int64_t>, 4> corners{
      {{left, top}, {right, top}, {left, bottom}, {right, bottom}}};
  return std::any_of(monitors.begin(), monitors.end(), [&](const MonitorRect& m) {
    return std::any_of(corners.begin(), corners.end(), [&](const auto& c) {
      return c.first >= m.x && c.first < std::int64_t{m.x} + m.width && c.second >= m.y &&
             c.second < std::int64_t{m.y} + m.height;
    });
  });
}

// Long enough that a drag writes once, at its end.
constexpr std::chrono::milliseconds kSettleTime{1000};

// The pending settle timer reaches this object only through a weak pointer. mutex_ guards the
// change counter, the flags and normal_at_creation_.
class WindowState : public std::enable_shared_from_this<WindowState> {
 public:
  explicit WindowState(WindowStateOptions options) : options_(std::move(options)) {}

  // Main thread. Each change postpones the write; one timer is pending at a
  // time, and when it finds changes newer than its own it waits once more.
  void geometry_changed(const App& app, const std::string& label) {
    if (!tracked(label)) return;
    std::lock_guard lock(mutex_);
    ++changes_;
    // Once exit() has run, ended_ stops any new timer from starting.
    if (timer_pending_ || ended_) return;
    timer_pending_ = true;
    wait_for_settling(app, changes_);
  }

  // ended_ is set before the final save, so a timer that fires afterwards returns without writing
  // again.
  void exit(const App& app) {
    {
      std::lock_guard lock(mutex_);
      ended_ = true;
    }
    save(app);
  }

  // normal starts as the geometry the window was built with. If the file has an entry, the enabled
  // fields are laid over it and applied, and the resulting size and position are remembered as the
  // window's normal state for save().
  void restore(const App& app, const std::string& label) {
    if (!tracked(label)) return;
    auto file = state_file(app);
    if (!file) return;
    Backend& backend = app.core().backend();
    auto current = backend.window_geometry(label);
    if (!current) return;
    SavedWindow normal = snapshot(*current, true);

    const SavedWindows saved = read_saved_windows(*file);
    if (auto it = saved.find(label); it != saved.end()) {
      const SavedWindow& entry = it->second;
      std::uint32_t apply = options_.flags & (flags::kSize | flags::kMaximized |
                                              flags::kDecorations | flags::kFullscreen);
      // Position is restored only when a corner lands on a current monitor. A window saved on a
      // monitor that is now gone keeps the position it was built with.
      if ((options_.flags & flags::kPosition) && any_corner_on_a_monitor(entry, backend.monitors()))
        apply |= flags::kPosition;
      SavedWindow target = normal;
      copy_states(target, entry, apply);
      // apply tells the backend which fields of target to use. Nothing is sent when no flag is
      // enabled.
      if (apply) (void)backend.set_window_geometry(label, to_geometry(target), apply);
      if (options_.flags & flags::kVisible)
        (void)backend.window_do(label, entry.visible ? WindowOp::Show : WindowOp::Hide);
      // Only size and position are taken back, because normal stands for the window when it is
      // neither maximised nor fullscreen.
      copy_states(normal, target, flags::kSize | flags::kPosition);
    }
    std::lock_guard lock(mutex_);
    normal_at_creation_[label] = normal;
  }

  // Reads the file and drops labels that are no longer tracked. Each open, tracked window then has
  // its enabled fields merged into its old entry. Entries for windows that are closed stay as they
  // were.
  void save(const App& app) {
    auto file = state_file(app);
    if (!file) return;
    Backend& backend = app.core().backend();
    SavedWindows saved = read_saved_windows(*file);
    std::erase_if(saved, [&](const auto& entry) { return !tracked(entry.first); });

    for (const std::string& label : backend.window_labels()) {
      if (!tracked(label)) continue;
      auto geometry = backend.window_geometry(label);
      if (!geometry) continue;
      auto visible = backend.window_query(label, WindowQuery::Visible);
      SavedWindow now = snapshot(*geometry, visible ? *visible : true);
      auto old = saved.find(label);
      // While maximised or fullscreen, the current size is not the window's own, so the last
      // normal size and position are saved instead.
      if (now.maximized || now.fullscreen) {
        if (auto normal = last_normal(label, old == saved.end() ? nullptr : &old->second))
          copy_states(now, *normal, flags::kSize | flags::kPosition);
      }
      // A window whose size has_usable_size rejects is not written, and any old entry for it is
      // kept.
      if (!has_usable_size(now)) continue;
      // Fields outside options_.flags keep the file's old values, or the current ones when the
      // label is new.
      SavedWindow entry = old != saved.end() ? old->second : now;
      copy_states(entry, now, options_.flags);
      saved.insert_or_assign(label, entry);
    }

    if (auto written = write_saved_windows(*file, saved); !written)
      std::cerr << "window-state: could not save window state: " << written.error() << std::endl;
  }

 private:
  // The timer holds only a weak pointer, so it does nothing once the WindowState is gone.
  void wait_for_settling(const App& app, std::uint64_t seen) {
    app.core().backend().timers().run_later(kSettleTime, [weak = weak_from_this(), app, seen] {
      if (auto self = weak.lock()) self->settled(app, seen);
    });
  }

  // Runs about kSettleTime after the timer was set. If more changes came in meanwhile, it waits
  // again with the newer count; for example, a timer that saw 3 and finds 7 waits once more for 7.
  // The save happens only after a full wait with no change, and timer_pending_ stays true through
  // each new wait.
  void settled(const App& app, std::uint64_t seen) {
    {
      std::lock_guard lock(mutex_);
      if (ended_) return;
      if (changes_ != seen) return wait_for_settling(app, changes_);
      timer_pending_ = false;
    }
    save(app);
  }

  // Every label not on the denylist is tracked.
  bool tracked(std::string_view label) const {
    return std::find(options_.denylist.begin(), options_.denylist.end(), label) ==
           options_.denylist.end();
  }

  // Without an app config dir there is no file, and restore and save then do nothing.
  std::optional<std::filesystem::path> state_file(const App& app) const {
    auto dir = app.app_config_dir();
    if (!dir) return std::nullopt;
    return *dir / options_.filename;
  }

  // The file's entry was written while the window was last in its normal state;
  // without one, the geometry the window was built with is the best we know.
  std::optional<SavedWindow> last_normal(const std::string& label, const SavedWindow* from_file) {
    if (from_file) return *from_file;
    std::lock_guard lock(mutex_);
    auto it = normal_at_creation_.find(label);
    if (it == normal_at_creation_.end()) return std::nullopt;
    return it->second;
  }

  const WindowStateOptions options_;
  std::mutex mutex_;
  std::map<std::string, SavedWindow, std::less<>> normal_at_creation_;
  // Counts geometry changes, so a timer can tell whether any change came after the one it was set
  // for.
  std::uint64_t changes_ = 0;
  bool timer_pending_ = false;
  bool ended_ = false;
};

}  // namespace

Plugin window_state(WindowStateOptions options) {
  // One WindowState is shared by the three hooks. Only Moved and Resized events count as changes.
  auto state = std::make_shared<WindowState>(std::move(options));
  Plugin p;
  p.name = "window-state";
  p.on_window_created = [state](const App& app, const std::string& label) {
    state->restore(app, label);
  };
  p.on_window_event = [state](const App& app, const std::string& label, const WindowEvent& event) {
    if (std::holds_alternative<WindowEvent::Moved>(event.kind) ||
        std::holds_alternative<WindowEvent::Resized>(event.kind))
      state->geometry_changed(app, label);
  };
  p.on_exit = [state](const App& app) { state->exit(app); };
  return p;
}

}  // namespace platform::plugins
