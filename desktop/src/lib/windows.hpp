#pragma once
// The two windows: "main", where the client runs in full, and "quick", the
// quick-capture window. Neither is held: each operation looks its window up by
// label when it runs.

#include <string>

#include "platform/app.hpp"

namespace larkspin {

inline constexpr const char* kMainLabel = "main";
inline constexpr const char* kQuickLabel = "quick";
// The global shortcut, and the accelerator of the menus' "Quick Capture…".
inline constexpr const char* kQuickCaptureShortcut = "Alt+CmdOrCtrl+N";

using WindowBuildFn = platform::Status (*)(const platform::App&);

platform::WindowOptions main_window_options(const platform::App& app);
platform::WindowOptions quick_capture_window_options();

void show_main_window(const platform::App& app);
platform::Status create_main_window(const platform::App& app);
void toggle_quick_capture(const platform::App& app);
platform::Status build_quick_capture_window(const platform::App& app);
// One line on the error stream, written whole so lines of other threads do not interleave.
void write_error_line(const std::string& text);

// Builds on a detached thread of its own; returns at once.
void spawn_window_build(const platform::App& app, std::string context, WindowBuildFn build);
// Returns once no build is running: the process may end without one still at work.
void wait_for_window_builds();
void run_window_build(platform::App app, std::string context, WindowBuildFn build);

void on_quick_capture_shortcut(const platform::App& app, const std::string& shortcut,
                               const platform::ShortcutEvent& event);

}  // namespace larkspin
