// The setup sequence on the recording backend: its steps in order, and what a
// failing step does to the steps after it.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "lib/setup.hpp"
#include "lib/windows.hpp"
#include "platform/plugins.hpp"
#include "shell_fixture.hpp"

namespace larkspin::testing {
namespace {

using namespace std::chrono_literals;

// What each step leaves on the recording backend, in setup's order.
const std::vector<std::string> kStepCalls = {
    "set_app_menu",
    "on_menu_event",
    "decode_png",
    "create_tray main-tray",
    "register_global_shortcut Alt+CmdOrCtrl+N",
    "create_window main",
};

std::vector<std::string> step_calls(const std::vector<std::string>& calls) {
  std::vector<std::string> out;
  for (const auto& c : calls)
    if (std::find(kStepCalls.begin(), kStepCalls.end(), c) != kStepCalls.end()) out.push_back(c);
  return out;
}

using SetupTest = ShellTest;

// The order of the backend's steps is the menu tests' part (MenuSetupTest).
TEST_F(SetupTest, AddsTheUpdaterAndTheShortcutPlugins) {
  ASSERT_TRUE(setup_app(*app).ok());
  // The configuration has an updater entry: its plug-in comes with setup, first.
  std::vector<std::string> added;
  for (const auto& p : app->core().plugins()) added.push_back(p.name);
  auto process = std::find(added.begin(), added.end(), "process");
  ASSERT_NE(process, added.end());
  EXPECT_EQ(std::vector<std::string>(process + 1, added.end()),
            (std::vector<std::string>{"updater", "global-shortcut"}));
  mock->simulate_shortcut("Alt+CmdOrCtrl+N", platform::ShortcutState::Pressed);
  EXPECT_TRUE(mock->wait_for_window("quick", 2s));
}

// A required step that fails ends setup with its error; no later step runs.
struct RequiredStep {
  const char* name;
  std::function<void(const platform::App&, platform::mock::MockBackend&)> make_it_fail;
  std::string error;
  // How many of kStepCalls were made: the steps before it, and its own attempt
  // when it leaves a call.
  std::size_t calls_made;
};

void PrintTo(const RequiredStep& step, std::ostream* os) { *os << step.name; }

// A menu or tray operation of the recording backend that fails.
auto failing(const char* operation) {
  return [operation](const platform::App&, platform::mock::MockBackend& mock) {
    mock.menus().fail(operation);
  };
}

// A plug-in already there cannot be added again.
auto already_added(platform::Plugin (*make)()) {
  return [make](const platform::App& app, platform::mock::MockBackend&) {
    ASSERT_TRUE(app.add_plugin(make()));
  };
}

platform::Plugin shortcut_plugin() {
  return platform::plugins::global_shortcut(on_quick_capture_shortcut);
}

const RequiredStep kRequiredSteps[] = {
    {"Updater", already_added(platform::plugins::updater), "plugin `updater` is already added", 0},
    {"MenuBar", failing("set_app_menu"), "set_app_menu failed", 1},
    {"TrayImage", failing("decode_png"), "decode_png failed", 3},
    {"TrayIcon", failing("create_tray"), "create_tray failed", 4},
    {"GlobalShortcutPlugin", already_added(shortcut_plugin),
     "plugin `global-shortcut` is already added", 4},
    {"MainWindow",
     [](const platform::App& app, platform::mock::MockBackend& mock) {
       ASSERT_TRUE(create_main_window(app));
       mock.clear_calls();
     },
     "a window with label `main` already exists", 6},
};

class SetupFailure : public ShellTest, public ::testing::WithParamInterface<RequiredStep> {};

// The loop runs setup when it starts; a failure there ends start-up.
TEST_P(SetupFailure, EndsStartUpWithItsErrorAndNothingAfterItRuns) {
  const RequiredStep& step = GetParam();
  step.make_it_fail(*app, *mock);
  ::testing::internal::CaptureStderr();
  const int code = app->run(on_run_event);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Failed to setup app: " + step.error + "\n");
  EXPECT_NE(code, 0);
  EXPECT_EQ(step_calls(mock->calls()),
            std::vector<std::string>(kStepCalls.begin(), kStepCalls.begin() + step.calls_made));
}

INSTANTIATE_TEST_SUITE_P(RequiredSteps, SetupFailure, ::testing::ValuesIn(kRequiredSteps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SetupTest, ShortcutHeldElsewhereIsOnlyReported) {
  mock->hold_shortcut_elsewhere("Alt+CmdOrCtrl+N");
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(setup_app(*app).ok());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "quick capture: couldn't register Alt+CmdOrCtrl+N: "
            "the key combination is already grabbed by another client\n");
  EXPECT_EQ(step_calls(mock->calls()), kStepCalls);
}

}  // namespace
}  // namespace larkspin::testing
