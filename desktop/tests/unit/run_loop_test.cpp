/*
 * Exercises the shell's run-loop handlers on the recording backend. Each TEST_F starts from the
 * ShellTest fixture's app and mock. The tests cover plug-in order, what closing each window does
 * and which exit requests go through. They also cover restart with the window state saved and the
 * handling of reopen and second-instance events. Spelling defaults are checked on their own.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "lib/windows.hpp"
#include "platform/defaults.hpp"
#include "shell_fixture.hpp"

namespace larkspin::testing {
namespace {

using namespace std::chrono_literals;
using RunLoopTest = ShellTest;

TEST_F(RunLoopTest, PluginsAreAddedInOrderAfterThePlatformsOwn) {
  std::vector<std::string> names;
  for (const auto& p : app->core().plugins()) names.push_back(p.name);
  // Only the last six plug-ins are the shell's, and any before them are the platform's, so the
  // slice is taken from the end.
  std::vector<std::string> ours(names.end() - 6, names.end());
  EXPECT_EQ(ours, (std::vector<std::string>{"single-instance", "deep-link", "window-state",
                                            "notification", "opener", "process"}));
  EXPECT_TRUE(mock->single_instance_enabled());
}

TEST_F(RunLoopTest, ClosingMainHidesItAndTheProcessLivesOn) {
  ASSERT_TRUE(create_main_window(*app).ok());
  // simulate_close returns whether the window closed. False means main was hidden instead of
  // closed.
  EXPECT_FALSE(mock->simulate_close("main"));
  auto w = mock->window("main");
  ASSERT_TRUE(w) << "the window and its page stay alive";
  EXPECT_FALSE(w->visible);
  EXPECT_FALSE(mock->exit_code());
}

TEST_F(RunLoopTest, ClosingQuickDestroysIt) {
  ASSERT_TRUE(create_main_window(*app).ok());
  ASSERT_TRUE(build_quick_capture_window(*app).ok());
  EXPECT_TRUE(mock->simulate_close("quick"));
  EXPECT_FALSE(mock->window("quick"));
}

// An exit request without a code is prevented, which keeps the process alive after its last window
// closes. Any explicit code goes through, the restart code included.
TEST_F(RunLoopTest, ExitRequests) {
  struct Case {
    std::optional<int> code;
    bool proceeds;
  };
  for (const Case& c : {Case{std::nullopt, false}, Case{0, true}, Case{3, true},
                        Case{platform::kRestartExitCode, true}}) {
    platform::RunEvent event{platform::RunEvent::ExitRequested{c.code}};
    on_run_event(*app, event);
    EXPECT_EQ(event.exit_prevented(), !c.proceeds) << (c.code ? *c.code : -1);
  }
}

TEST_F(RunLoopTest, LastWindowClosingDoesNotEndTheApplication) {
  ASSERT_TRUE(build_quick_capture_window(*app).ok());
  EXPECT_TRUE(mock->simulate_close("quick"));
  EXPECT_FALSE(mock->exit_code()) << "the request without a code is refused";
}

TEST_F(RunLoopTest, ExitWithACodeEndsIt) {
  app->exit(0);
  EXPECT_EQ(mock->exit_code(), 0);
}

TEST_F(RunLoopTest, RestartCodeGoesThroughAndRestartsWithTheWindowStateSaved) {
  // mkdtemp replaces the X's to give a fresh folder, so a window-state file found there comes from
  // this run.
  char folder[] = "/tmp/restart-test-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  mock->set_config_dir(folder);
  ASSERT_TRUE(create_main_window(*app).ok());
  auto reply = call("main", "plugin:process|restart");
  EXPECT_TRUE(reply.ok) << reply.body;
  EXPECT_EQ(mock->exit_code(), platform::kRestartExitCode);
  // The state file is expected under the application's identifier folder inside the config
  // directory.
  const auto file = std::filesystem::path(folder) / "com.kestrelux.larkspin" / ".window-state.json";
  EXPECT_TRUE(std::filesystem::exists(file));
  std::filesystem::remove_all(folder);
}

TEST_F(RunLoopTest, ReopenWithoutVisibleWindowShowsMain) {
  ASSERT_TRUE(create_main_window(*app).ok());
  (void)mock->window_do("main", platform::WindowOp::Hide);
  mock->simulate_minimize("main");
  mock->simulate_reopen();
  auto w = mock->window("main");
  EXPECT_TRUE(w->visible && w->focused && !w->minimized);
}

// With quick visible, reopen makes no backend call at all, so main stays hidden.
TEST_F(RunLoopTest, ReopenWhileQuickIsVisibleDoesNothing) {
  ASSERT_TRUE(create_main_window(*app).ok());
  (void)mock->window_do("main", platform::WindowOp::Hide);
  ASSERT_TRUE(build_quick_capture_window(*app).ok());
  mock->clear_calls();
  mock->simulate_reopen();
  EXPECT_TRUE(mock->calls().empty());
  EXPECT_FALSE(mock->window("main")->visible);
}

// No main window exists here. wait_for_window gives the rebuild up to two seconds to appear.
TEST_F(RunLoopTest, ReopenRebuildsADestroyedMainWindow) {
  mock->simulate_reopen();
  EXPECT_TRUE(mock->wait_for_window("main", 2s));
}

TEST_F(RunLoopTest, SecondInstanceShowsMain) {
  ASSERT_TRUE(create_main_window(*app).ok());
  (void)mock->window_do("main", platform::WindowOp::Hide);
  on_second_instance(*app, {"--anything"}, "/tmp");
  EXPECT_TRUE(mock->window("main")->visible);
}

// One call registers all three defaults. Continuous checking is set to true, while correction and
// replacement follow the system spell checker.
TEST(SpellingDefaults, RegisteredTogetherFromTheDesktopSettings) {
  register_spelling_defaults();
  EXPECT_EQ(platform::registered_default("WebContinuousSpellCheckingEnabled"),
            platform::json::Value(true));
  auto system = platform::system_spell_checker();
  EXPECT_EQ(platform::registered_default("WebAutomaticSpellingCorrectionEnabled"),
            platform::json::Value(system.automatic_spelling_correction));
  EXPECT_EQ(platform::registered_default("WebAutomaticTextReplacementEnabled"),
            platform::json::Value(system.automatic_text_replacement));
}

}  // namespace
}  // namespace larkspin::testing
