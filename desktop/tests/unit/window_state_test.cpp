/*
 * Covers how the window_state plug-in saves windows at exit and restores them when a window with
 * the same label is created. It also covers saves that a timer brings forward while a window
 * moves, and the flag bits that choose which states are saved or restored. Further tests deal with
 * denylisted labels, entries of windows that are not open, the monitor check on restored
 * positions, and maximized or full-screen windows whose normal geometry must not be overwritten.
 * Every test runs sessions over one temporary folder, then inspects the file or the mock's
 * recorded calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "window_state_fixture.hpp"

namespace {

using namespace window_state_testing;

TEST_F(WindowStateTest, SavesOnExitAndRestoresOnCreate) {
  {
    Session run = start();
    run.open("main");
    // decorated=false goes into the save, while the hide below does not under the default flags
    // 0x37.
    run.place("main", {.x = 100, .y = 50, .width = 900, .height = 700, .decorated = false});
    ASSERT_TRUE(run.mock->window_do("main", platform::WindowOp::Hide).ok());
    run.exit();
  }
  // The application folder, created during this run, has owner-only permissions.
  EXPECT_EQ(fs::status(app_dir).permissions() & fs::perms::all, fs::perms::owner_all);
  auto entry = saved("main");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->width, 900);
  EXPECT_EQ(entry->height, 700);
  EXPECT_EQ(entry->x, 100);
  EXPECT_EQ(entry->y, 50);
  EXPECT_FALSE(entry->decorated);

  Session next = start();
  next.open("main");
  expect_geometry(next.geometry("main"), 900, 700, 100, 50, false, false, false);
  // The shell's flags leave visibility alone: the window was hidden at exit and still opens shown.
  EXPECT_TRUE(next.mock->window("main")->visible);
  // The restore arrives as one geometry call; the 55 it carries is 0x37, the flags this session
  // started with.
  EXPECT_EQ(next.calls_about("main"), std::vector<std::string>{"set_window_geometry main 55"});
}

TEST_F(WindowStateTest, WrittenOnceMovesSettleWithoutWaitingForTheExit) {
  Session run = start();
  run.open("main");
  run.open("quick");
  auto& timers = run.mock->timers();
  // Opening windows alone starts no timer.
  EXPECT_EQ(timers.pending(), 0u);

  // A drag: many moves, one timer.
  for (int x = 10; x <= 100; x += 10) run.mock->simulate_geometry("main", {.x = x, .y = 20, .width = 900, .height = 700});
  // Ten moves share one pending timer rather than starting one each.
  EXPECT_EQ(timers.pending(), 1u);
  // Still moving when the timer comes: it waits once more.
  run.mock->simulate_geometry("main", {.x = 120, .y = 40, .width = 1000, .height = 750});
  timers.fire();
  EXPECT_FALSE(fs::exists(file));
  // The second firing finds no move since the last one and writes the latest geometry.
  timers.fire();
  auto entry = saved("main");
  ASSERT_TRUE(entry);
  EXPECT_EQ(std::make_tuple(entry->x, entry->y, entry->width, entry->height), std::make_tuple(120, 40, 1000, 750));
  EXPECT_EQ(timers.pending(), 0u);

  // Untracked windows start no timer; after the exit a pending one writes nothing.
  run.mock->simulate_geometry("quick", {.x = 5, .y = 5, .width = 560, .height = 132});
  EXPECT_EQ(timers.pending(), 0u);
  run.mock->simulate_geometry("main", {.x = 300, .y = 200, .width = 1000, .height = 750});
  // The exit writes x = 300 at once; the move and the firing after it leave the file alone.
  run.exit();
  run.mock->simulate_geometry("main", {.x = 1, .y = 1, .width = 1000, .height = 750});
  timers.fire();
  EXPECT_EQ(saved("main")->x, 300);
  EXPECT_EQ(saved_labels(), std::vector<std::string>{"main"});
}

TEST_F(WindowStateTest, RestoresOnlyTheStatesTheFlagsKeep) {
  // The stored entry differs from a fresh window in every state: maximized, hidden, undecorated
  // and full screen, so each case shows which states its flags brought back.
  write_text(file, "{\"main\":" + entry_json(900, 700, 100, 50, true, false, false, true) + "}");
  struct Case {
    std::uint32_t flags;
    int w, h, x, y;
    bool maximized, decorated, fullscreen, visible;
    std::vector<std::string> calls;
  };
  // With 0x37 everything but visibility returns, and 0x3f adds a separate hide. Each single flag
  // moves only its own field away from a fresh 800x600 window at (0, 0), and the number in the
  // geometry call changes with the flags. With 0 no call is made at all.
  const Case cases[] = {
      {0x37, 900, 700, 100, 50, true, false, true, true, {"set_window_geometry main 55"}},
      {0x3f, 900, 700, 100, 50, true, false, true, false,
       {"set_window_geometry main 55", "hide main"}},
      {flags::kSize, 900, 700, 0, 0, false, true, false, true, {"set_window_geometry main 1"}},
      {flags::kPosition, 800, 600, 100, 50, false, true, false, true,
       {"set_window_geometry main 2"}},
      {flags::kMaximized | flags::kDecorations, 800, 600, 0, 0, true, false, false, true,
       {"set_window_geometry main 20"}},
      {flags::kFullscreen, 800, 600, 0, 0, false, true, true, true,
       {"set_window_geometry main 32"}},
      {flags::kVisible, 800, 600, 0, 0, false, true, false, false, {"hide main"}},
      {0, 800, 600, 0, 0, false, true, false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    Session run = start(c.flags);
    run.open("main");
    expect_geometry(run.geometry("main"), c.w, c.h, c.x, c.y, c.maximized, c.decorated,
                    c.fullscreen);
    EXPECT_EQ(run.mock->window("main")->visible, c.visible);
    EXPECT_EQ(run.calls_about("main"), c.calls);
  }
}

TEST_F(WindowStateTest, SavesOnlyTheStatesTheFlagsKeep) {
  // The old entry is 900x700 at (100, 50), hidden, undecorated, not maximized and not full screen,
  // so each field the flags keep shows up as changed from it.
  const std::string old = entry_json(900, 700, 100, 50, false, false, false, false);
  struct Case {
    std::uint32_t flags;
    SavedWindow expected;
  };
  // The window at exit: 640x480 at (10, 20), shown, decorated; old fields stay where not kept.
  const Case cases[] = {
      {0x3f, {640, 480, 10, 20, false, true, true, false}},
      {0x37, {640, 480, 10, 20, false, false, true, false}},
      {flags::kSize, {640, 480, 100, 50, false, false, false, false}},
      {flags::kPosition | flags::kVisible, {900, 700, 10, 20, false, true, false, false}},
      {0, {900, 700, 100, 50, false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    write_text(file, "{\"main\":" + old + "}");
    Session run = start(c.flags);
    run.open("main");
    run.place("main", {.x = 10, .y = 20, .width = 640, .height = 480});
    ASSERT_TRUE(run.mock->window_do("main", platform::WindowOp::Show).ok());
    run.exit();
    auto e = saved("main");
    ASSERT_TRUE(e);
    // Comparing the encoded JSON checks all eight fields at once. With 0x37, for example, visible
    // stays false from the old entry although the window was shown, while decorated becomes true.
    EXPECT_EQ(json::encode(*e), json::encode(c.expected));
  }
}

// With no entry to merge into, every field is saved although the flags keep only the size. 410 and
// 180 are the centred place: (1920 - 1100) / 2 and (1080 - 720) / 2.
TEST_F(WindowStateTest, WindowWithoutAnEntryIsSavedWhole) {
  Session run = start(flags::kSize);
  run.open("main", 1100, 720, true);
  run.exit();
  auto e = saved("main");
  ASSERT_TRUE(e);
  EXPECT_EQ(json::encode(*e),
            json::encode(SavedWindow{1100, 720, 410, 180, false, true, true, false}));
}

TEST_F(WindowStateTest, DenylistedWindowsAreNeverSavedOrRestored) {
  write_text(file, "{\"quick\":" + entry_json(300, 200, 5, 5) + ",\"main\":" +
                       entry_json(900, 700, 100, 50) + "}");
  Session run = start();
  run.open("main");
  run.open("quick", 640, 160);
  // "quick" has an entry but gets no restore: no call names it, and it keeps 640x160 at (0, 0).
  EXPECT_TRUE(run.calls_about("quick").empty());
  expect_geometry(run.geometry("quick"), 640, 160, 0, 0, false, true, false);
  run.exit();
  // The denylisted label's entry is dropped from the file on save, unlike the entries of windows
  // that are merely not open.
  EXPECT_EQ(saved_labels(), std::vector<std::string>{"main"});
}

TEST_F(WindowStateTest, EntriesOfWindowsNotOpenAtExitStay) {
  const std::string settings = entry_json(500, 400, 30, 40, true, false, false, false);
  write_text(file,
             "{\"settings\":" + settings + ",\"main\":" + entry_json(900, 700, 100, 50) + "}");
  Session run = start();
  run.open("main");
  run.place("main", {.x = 1, .y = 2, .width = 1000, .height = 800});
  run.exit();
  auto labels = saved_labels();
  std::sort(labels.begin(), labels.end());
  EXPECT_EQ(labels, (std::vector<std::string>{"main", "settings"}));
  const json::Value whole = saved_file();
  ASSERT_NE(whole.find("settings"), nullptr);
  // The entry of "settings", whose window was not open in this run, is written back exactly as
  // entry_json produced it.
  EXPECT_EQ(json::write(*whole.find("settings")), settings);
  EXPECT_EQ(saved("main").value_or(SavedWindow{}).width, 1000);
}

TEST_F(WindowStateTest, PositionIsRestoredOnlyWithACornerOnAMonitor) {
  // The second monitor starts at x = 1920 and is 1024 tall, shorter than the first.
  const std::vector<MonitorRect> monitors = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  struct Case {
    const char* what;
    int x, y, w, h;
    bool restored;
  };
  // (1800, 1030) lies on the first monitor, and (-700, -500) ends at (100, 100), also on it.
  // (2000, 1030) has all four corners off, below the second monitor's 1024 rows. (-800, 100) ends
  // exactly at x = 0, which only touches the first monitor and does not count. The 3400x1300
  // window has its corners past every monitor.
  const Case cases[] = {
      {"fully on the first monitor", 100, 100, 800, 600, true},
      {"only the top-left corner on", 1800, 1030, 800, 600, true},
      {"only the bottom-right corner on", -700, -500, 800, 600, true},
      {"on the second monitor only", 2500, 500, 800, 600, true},
      {"right of every monitor", 5000, 100, 800, 600, false},
      {"below the shorter monitor", 2000, 1030, 800, 600, false},
      {"touching the left edge from outside", -800, 100, 800, 600, false},
      {"covering both monitors, no corner on either", -100, -100, 3400, 1300, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_text(file, "{\"main\":" + entry_json(c.w, c.h, c.x, c.y) + "}");
    Session run = start(0x37, {"quick"}, monitors);
    // Centred at 1100x720, the platform places the window at (410, 180) on the first monitor, and
    // the failed cases keep that place.
    run.open("main", 1100, 720, true);
    WindowGeometry g = run.geometry("main");
    // The size comes back either way; the platform's placement stays when the position does not.
    EXPECT_EQ(g.width, c.w);
    EXPECT_EQ(g.height, c.h);
    if (c.restored) {
      EXPECT_EQ(g.x, c.x);
      EXPECT_EQ(g.y, c.y);
    } else {
      EXPECT_EQ(g.x, 410);
      EXPECT_EQ(g.y, 180);
    }
    ASSERT_FALSE(run.calls_about("main").empty());
    // 53 is two less than the full restore's 55, the same value the flags test records for
    // kPosition alone.
    EXPECT_EQ(run.calls_about("main").front(),
              c.restored ? "set_window_geometry main 55" : "set_window_geometry main 53");
  }
}

TEST_F(WindowStateTest, MaximizedOrFullScreenWindowKeepsItsNormalGeometry) {
  struct Case {
    const char* what;
    bool maximized, fullscreen;
  };
  const Case cases[] = {{"maximized", true, false}, {"full screen", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_text(file, "{\"main\":" + entry_json(900, 700, 100, 50) + "}");
    {
      Session run = start();
      run.open("main");
      // The window fills the screen; the save must keep the entry's 900x700 at (100, 50) and add
      // only the maximized or full-screen state.
      run.place("main", {.x = 0, .y = 0, .width = 1920, .height = 1080, .maximized = c.maximized,
                         .fullscreen = c.fullscreen});
      run.exit();
    }
    auto e = saved("main");
    ASSERT_TRUE(e);
    const SavedWindow expected{900, 700, 100, 50, c.maximized, true, true, c.fullscreen};
    EXPECT_EQ(json::encode(*e), json::encode(expected));
    Session next = start();
    next.open("main");
    // The next run restores the normal geometry together with that state.
    expect_geometry(next.geometry("main"), 900, 700, 100, 50, c.maximized, true, c.fullscreen);
  }
}

TEST_F(WindowStateTest, MaximizedWindowWithoutAnEntryKeepsTheSizeItWasBuiltWith) {
  Session run = start();
  run.open("main", 1100, 720, true);
  // Without an entry, the size and centred place from open(), 1100x720 at (410, 180), are saved as
  // the normal geometry instead of the screen-filling one.
  run.place("main", {.x = 0, .y = 0, .width = 1920, .height = 1080, .maximized = true});
  run.exit();
  auto e = saved("main");
  ASSERT_TRUE(e);
  EXPECT_EQ(json::encode(*e),
            json::encode(SavedWindow{1100, 720, 410, 180, true, true, true, false}));
}

TEST_F(WindowStateTest, MaximizedWindowKeepsASavedPositionOffEveryMonitor) {
  // Placed by the platform this run, but the saved place returns once its monitor does.
  write_text(file, "{\"main\":" + entry_json(900, 700, 5000, 100) + "}");
  Session run = start();
  run.open("main", 1100, 720, true);
  // The saved (5000, 100) was not restored because it lies off every monitor, yet the save keeps
  // it instead of the centred place, because the window is maximized.
  run.place("main", {.x = 0, .y = 0, .width = 1920, .height = 1080, .maximized = true});
  run.exit();
  auto e = saved("main");
  ASSERT_TRUE(e);
  EXPECT_EQ(json::encode(*e),
            json::encode(SavedWindow{900, 700, 5000, 100, true, true, true, false}));
}

TEST_F(WindowStateTest, WindowWithoutAUsableSizeKeepsItsEntry) {
  const std::string main = entry_json(900, 700, 100, 50);
  write_text(file, "{\"main\":" + main + ",\"settings\":" + entry_json(500, 400, 30, 40) + "}");
  Session run = start();
  run.open("main");
  // A zero size is not saved: the old entry is written back unchanged, and the other entry stays.
  run.place("main", {.x = 1, .y = 2, .width = 0, .height = 0});
  run.exit();
  const json::Value whole = saved_file();
  ASSERT_NE(whole.find("main"), nullptr);
  EXPECT_EQ(json::write(*whole.find("main")), main);
  EXPECT_NE(whole.find("settings"), nullptr);
}

}  // namespace
