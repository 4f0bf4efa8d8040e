// What choosing an item does: the dispatcher's rules, and every own item of
// both menus reaching it once.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "lib/menu_dispatch.hpp"
#include "lib/menus.hpp"
#include "lib/windows.hpp"
#include "shell_fixture.hpp"

namespace larkspin::testing {
namespace {

using namespace std::chrono_literals;

// The page of "main" listens to both events the menus send.
class MenuDispatchTest : public ShellTest {
 protected:
  // setup_app builds the shell, including its main window. Registering listeners for both menu
  // events lets deliveries to main's page be recorded.
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(setup_app(*app).ok());
    for (const char* event : {"menu-command", "check-updates"})
      ASSERT_TRUE(call("main", "plugin:event|listen", platform::json::Object{{"event", event}, {"handler", 1}}).ok);
  }

  // The events delivered to pages since the last look, as "event payload".
  std::vector<std::string> take_events() {
    // Formats each delivery as "label event payload", where the payload is JSON (a quoted string
    // or null). Moving seen_ to the end means each delivery is reported once.
    std::vector<std::string> out;
    auto all = mock->deliveries();
    for (std::size_t i = seen_; i < all.size(); ++i)
      out.push_back(all[i].first + " " + all[i].second.event + " " + all[i].second.payload_json);
    seen_ = all.size();
    return out;
  }

  // Hiding and then minimizing makes main_forward false, so only a handler that shows, focuses and
  // restores main can make it true again.
  void hide_main() {
    (void)mock->window_do("main", platform::WindowOp::Hide);
    mock->simulate_minimize("main");
  }

  bool main_forward() {
    auto w = mock->window("main");
    return w && w->visible && w->focused && !w->minimized;
  }

  std::size_t seen_ = 0;
};

// A cmd: id sends everything after the first colon, inner colons included, and an empty remainder
// still sends "". check-updates sends null, and show only raises main. Every case ends with main
// forward.
TEST_F(MenuDispatchTest, CommandsBringMainForwardAndReachItsPage) {
  struct Case {
    const char* id;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"cmd:nav.today", {"main menu-command \"nav.today\""}},
      {"cmd:nav.settings", {"main menu-command \"nav.settings\""}},
      // The page is handed the empty command and ignores it.
      {"cmd:", {"main menu-command \"\""}},
      {"cmd:a:b", {"main menu-command \"a:b\""}},
      {"app:check-updates", {"main check-updates null"}},
      {"app:show", {}},
  };
  for (const Case& c : cases) {
    hide_main();
    mock->clear_calls();
    handle_menu_event(*app, c.id);
    EXPECT_TRUE(main_forward()) << c.id;
    EXPECT_EQ(take_events(), c.events) << c.id;
  }
}

// Matching is exact and case-sensitive: no trimming, no uppercase prefix, no bare command. Each of
// these ids makes no platform call, sends no event, sets no exit code and builds no quick window.
TEST_F(MenuDispatchTest, OtherIdsDoNothing) {
  hide_main();
  for (const char* id : {"", "cmd", "CMD:nav.today", " cmd:nav.today", "app:", "app:Quit", "app:quit ",
                         "app:unknown", "nav.today"}) {
    mock->clear_calls();
    handle_menu_event(*app, id);
    EXPECT_EQ(mock->calls(), std::vector<std::string>{}) << id;
    EXPECT_EQ(take_events(), std::vector<std::string>{}) << id;
  }
  EXPECT_FALSE(mock->exit_code());
  EXPECT_FALSE(mock->window("quick"));
}

TEST_F(MenuDispatchTest, QuitEndsWithStatusZero) {
  handle_menu_event(*app, "app:quit");
  EXPECT_EQ(mock->exit_code(), 0);
}

// The first toggle builds and shows the window with focus, the second hides it and the third shows
// it again. Only the first toggle needs a wait, while the window is being built. No page event is
// sent.
TEST_F(MenuDispatchTest, QuickCaptureToggles) {
  handle_menu_event(*app, "app:quick-capture");
  ASSERT_TRUE(mock->wait_for_window("quick", 2s));
  EXPECT_TRUE(mock->window("quick")->visible && mock->window("quick")->focused);
  handle_menu_event(*app, "app:quick-capture");
  EXPECT_FALSE(mock->window("quick")->visible);
  handle_menu_event(*app, "app:quick-capture");
  EXPECT_TRUE(mock->window("quick")->visible && mock->window("quick")->focused);
  EXPECT_EQ(take_events(), std::vector<std::string>{});
}

TEST_F(MenuDispatchTest, ACommandWhileMainIsMissingBuildsItAndIsNotRepeated) {
  // Running the base SetUp again without setup_app leaves a shell with no main window.
  ShellTest::SetUp();  // a shell whose main window was never built
  handle_menu_event(*app, "cmd:nav.today");
  ASSERT_TRUE(mock->wait_for_window("main", 2s));
  // The command builds main, but no delivery is recorded for it.
  EXPECT_TRUE(mock->deliveries().empty());
}

// Whatever menu an item sits in, one activation is one action.
TEST_F(MenuDispatchTest, EveryOwnItemOfBothMenusReachesTheDispatcherOnce) {
  // The lambda takes itself as self because a lambda cannot name itself. It walks submenus depth
  // first and keeps only own items, skipping standard items and separators.
  std::vector<platform::MenuItem> items;
  auto collect = [&](auto& self, const std::vector<platform::MenuEntry>& entries) -> void {
    for (const auto& e : entries) {
      if (auto* item = std::get_if<platform::MenuItem>(&e.value)) items.push_back(*item);
      if (auto* sub = std::get_if<platform::Submenu>(&e.value)) self(self, sub->entries);
    }
  };
  collect(collect, *mock->menus().app_menu());
  collect(collect, mock->menus().tray("main-tray")->options.menu);
  // 17 = 2 in the Larkspin menu + 4 in File + 3 in View + 7 in Go + 1 in Help. 6 = the tray's own
  // items.
  ASSERT_EQ(items.size(), 17u + 6u) << "17 in the menu bar, 6 in the tray menu";

  for (const auto& item : items) {
    hide_main();
    // A quick-capture window on screen has the focus: a toggle hides it.
    if (mock->window("quick")) mock->simulate_focus("quick");
    auto quick = mock->window("quick");
    // The visibility is recorded before activation, so a quick-capture item can be checked for
    // exactly one flip.
    const bool quick_visible = quick && quick->visible;
    mock->menus().simulate_activation(item.id);
    const std::vector<std::string> events = take_events();
    if (item.id.starts_with("cmd:")) {
      // substr(4) strips "cmd:", which leaves the payload the page receives.
      EXPECT_EQ(events, std::vector<std::string>{"main menu-command \"" + item.id.substr(4) + "\""});
      EXPECT_TRUE(main_forward()) << item.id;
    } else if (item.id == kCheckUpdatesId) {
      EXPECT_EQ(events, std::vector<std::string>{"main check-updates null"});
    } else if (item.id == kShowId) {
      EXPECT_TRUE(events.empty());
      EXPECT_TRUE(main_forward());
    } else if (item.id == kQuickCaptureId) {
      EXPECT_TRUE(events.empty());
      ASSERT_TRUE(mock->wait_for_window("quick", 2s));
      EXPECT_NE(mock->window("quick")->visible, quick_visible) << "toggled once";
    } else {
      // Any own id that is not a command, check-updates, show or quick-capture must be quit.
      EXPECT_EQ(item.id, kQuitId);
      EXPECT_EQ(mock->exit_code(), 0);
    }
  }
}

TEST_F(MenuDispatchTest, QuickCaptureItemsWorkWhenTheShortcutIsHeldElsewhere) {
  // A fresh shell whose quick-capture shortcut is already taken by another program.
  ShellTest::SetUp();
  mock->hold_shortcut_elsewhere(kQuickCaptureShortcut);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(setup_app(*app).ok());
  (void)::testing::internal::GetCapturedStderr();
  // The menu item opens the quick window even though the global shortcut was never obtained.
  mock->menus().simulate_activation(kQuickCaptureId);
  EXPECT_TRUE(mock->wait_for_window("quick", 2s));
}

TEST_F(MenuDispatchTest, ClicksOnTheTrayIconItselfDoNothing) {
  // Activate, secondary activate and context-menu clicks on the icon itself produce no platform
  // calls and no page events. Only item activations reach the dispatcher.
  hide_main();
  mock->clear_calls();
  for (auto kind : {platform::TrayIconEvent::Kind::Activate, platform::TrayIconEvent::Kind::SecondaryActivate,
                    platform::TrayIconEvent::Kind::ContextMenu})
    mock->menus().simulate_tray_event(kMainTrayId, {kind, 10, 10});
  EXPECT_EQ(mock->calls(), std::vector<std::string>{});
  EXPECT_EQ(take_events(), std::vector<std::string>{});
}

}  // namespace
}  // namespace larkspin::testing
