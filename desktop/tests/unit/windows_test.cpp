/*
 * Tests the shell's window helpers against the mock backend: the options of the main and
 * quick-capture windows, and the refusal of a label that is taken. It also checks the order of
 * calls that show the main window, windows built on threads of their own, and the toggle and
 * shortcut of the quick-capture window. ShellTest supplies app and mock, and threaded builds are
 * awaited through wait_for_window or by polling stderr.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "config/server_config.hpp"
#include "lib/windows.hpp"
#include "shell_fixture.hpp"

namespace larkspin::testing {
namespace {

using namespace std::chrono_literals;

// Calls of one window's operations, in order.
std::vector<std::string> ops_on(const std::vector<std::string>& calls, const std::string& label) {
  // Keeps the calls that end in a space and the label, and strips that ending: "set_focus main"
  // gives "set_focus", and calls about other windows are skipped.
  std::vector<std::string> out;
  for (const auto& c : calls)
    if (c.size() > label.size() && c.ends_with(" " + label)) out.push_back(c.substr(0, c.size() - label.size() - 1));
  return out;
}

// Window-building threads write their failure line after the window is refused;
// wait for stderr to settle.
std::string wait_for_stderr_line() {
  // Polls up to 200 times, 5 ms apart, about a second in all; reading the capture ends it, so
  // capture starts again after each read that has no full line yet.
  std::string text;
  for (int i = 0; i < 200 && text.find('\n') == std::string::npos; ++i) {
    std::this_thread::sleep_for(5ms);
    text = ::testing::internal::GetCapturedStderr();
    if (text.find('\n') == std::string::npos) ::testing::internal::CaptureStderr();
  }
  return text;
}

using WindowsTest = ShellTest;

TEST_F(WindowsTest, MainWindowOptions) {
  ASSERT_TRUE(create_main_window(*app).ok());
  auto w = mock->window("main");
  ASSERT_TRUE(w);
  const auto& o = w->options;
  EXPECT_EQ(o.url, "index.html");
  EXPECT_EQ(o.title, "Larkspin");
  EXPECT_EQ(o.inner_size.width, 1200);
  EXPECT_EQ(o.inner_size.height, 800);
  ASSERT_TRUE(o.min_inner_size);
  EXPECT_EQ(o.min_inner_size->width, 420);
  EXPECT_EQ(o.min_inner_size->height, 480);
  EXPECT_TRUE(o.resizable && o.minimizable && o.maximizable && o.decorations && o.closable);
  EXPECT_FALSE(o.always_on_top);
  EXPECT_TRUE(o.focused && o.visible);
  EXPECT_FALSE(o.center);
  // Exactly one init script, made from the current server configuration; the quick window gets the
  // same one.
  EXPECT_EQ(o.init_scripts, std::vector<std::string>{server_init_script(current_server_config())});
}

TEST_F(WindowsTest, QuickCaptureWindowOptions) {
  ASSERT_TRUE(build_quick_capture_window(*app).ok());
  auto w = mock->window("quick");
  ASSERT_TRUE(w);
  const auto& o = w->options;
  EXPECT_EQ(o.url, "index.html");
  EXPECT_EQ(o.title, "Quick Capture");
  EXPECT_EQ(o.inner_size.width, 560);
  EXPECT_EQ(o.inner_size.height, 132);
  EXPECT_FALSE(o.min_inner_size);
  EXPECT_FALSE(o.resizable || o.minimizable || o.maximizable || o.decorations);
  EXPECT_TRUE(o.always_on_top && o.focused && o.visible && o.center && o.closable);
  EXPECT_EQ(o.init_scripts, std::vector<std::string>{server_init_script(current_server_config())});
}

TEST_F(WindowsTest, CreatingATakenLabelIsRefused) {
  ASSERT_TRUE(create_main_window(*app).ok());
  auto again = create_main_window(*app);
  ASSERT_FALSE(again.ok());
  // The error names the label that is taken.
  EXPECT_NE(again.error().find("main"), std::string::npos);
}

TEST_F(WindowsTest, ShowMainWindowUnminimisesShowsAndFocusesInOrder) {
  ASSERT_TRUE(create_main_window(*app).ok());
  // The window is minimized and then hidden, so each of the three steps has something to undo.
  mock->simulate_minimize("main");
  ASSERT_TRUE(mock->window("main")->options.visible);
  (void)mock->window_do("main", platform::WindowOp::Hide);
  // Clearing here leaves only the calls that show_main_window makes.
  mock->clear_calls();
  show_main_window(*app);
  EXPECT_EQ(ops_on(mock->calls(), "main"),
            (std::vector<std::string>{"unminimize", "show", "set_focus"}));
  auto w = mock->window("main");
  EXPECT_TRUE(w->visible && w->focused && !w->minimized);
}

TEST_F(WindowsTest, ShowMainWindowDropsErrorsAndTriesEveryStep) {
  ASSERT_TRUE(create_main_window(*app).ok());
  // Every operation fails, yet all three steps are still tried, in the same order.
  mock->fail_window_ops(true);
  mock->clear_calls();
  show_main_window(*app);
  EXPECT_EQ(ops_on(mock->calls(), "main"),
            (std::vector<std::string>{"unminimize", "show", "set_focus"}));
}

TEST_F(WindowsTest, ShowMainWindowBuildsAMissingWindowOnAThreadOfItsOwn) {
  // No main window exists yet; it is built on another thread, so the test waits up to 2 s for it
  // to appear.
  show_main_window(*app);
  ASSERT_TRUE(mock->wait_for_window("main", 2s));
  EXPECT_TRUE(mock->window("main")->visible);
}

TEST_F(WindowsTest, RefusedBuildWritesOneLineNamingItsContext) {
  ASSERT_TRUE(create_main_window(*app).ok());
  ::testing::internal::CaptureStderr();
  // The build fails because "main" exists; the thread writes its context, a colon and the error as
  // one line.
  spawn_window_build(*app, "main window", create_main_window);
  std::string line = wait_for_stderr_line();
  EXPECT_EQ(line, "main window: a window with label `main` already exists\n");
}

TEST_F(WindowsTest, ToggleQuickCaptureCycle) {
  // First press: built visible, centred and focused.
  toggle_quick_capture(*app);
  ASSERT_TRUE(mock->wait_for_window("quick", 2s));
  auto w = mock->window("quick");
  EXPECT_TRUE(w->visible && w->focused);
  EXPECT_TRUE(w->options.center);

  // Visible and focused: hides.
  toggle_quick_capture(*app);
  // A second press on the visible, focused window hides it.
  EXPECT_FALSE(mock->window("quick")->visible);

  // Hidden: centred, shown and focused, in that order.
  mock->clear_calls();
  toggle_quick_capture(*app);
  EXPECT_EQ(ops_on(mock->calls(), "quick"),
            (std::vector<std::string>{"center", "show", "set_focus"}));
  EXPECT_TRUE(mock->window("quick")->visible && mock->window("quick")->focused);

  // Visible but another application has the focus: comes back to the centre with the focus.
  mock->simulate_blur_all();
  mock->clear_calls();
  // With the focus elsewhere, the press gives the same three calls as from hidden.
  toggle_quick_capture(*app);
  EXPECT_EQ(ops_on(mock->calls(), "quick"),
            (std::vector<std::string>{"center", "show", "set_focus"}));
}

TEST_F(WindowsTest, ToggleCountsFailedQuestionsAsNo) {
  ASSERT_TRUE(build_quick_capture_window(*app).ok());
  mock->fail_window_ops(true);
  // Clearing here leaves only the toggle's own calls to compare.
  mock->clear_calls();
  toggle_quick_capture(*app);
  // Not known to be visible and focused, so it is brought forward rather than hidden.
  EXPECT_EQ(ops_on(mock->calls(), "quick"),
            (std::vector<std::string>{"center", "show", "set_focus"}));
}

TEST_F(WindowsTest, ShortcutToggleOnPressOnly) {
  // A release does nothing: 20 ms later no quick window has been built.
  on_quick_capture_shortcut(*app, "Alt+CmdOrCtrl+N", {platform::ShortcutState::Released});
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(mock->window("quick"));
  // A press builds the window on another thread, so the test waits for it.
  on_quick_capture_shortcut(*app, "Alt+CmdOrCtrl+N", {platform::ShortcutState::Pressed});
  EXPECT_TRUE(mock->wait_for_window("quick", 2s));
}

}  // namespace
}  // namespace larkspin::testing
