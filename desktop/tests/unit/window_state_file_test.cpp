/*
 * Exercises the window-state file at its edges: contents that cannot be used, unknown keys and the
 * array form of an entry, writes that fail, a configuration folder that does not exist yet, and a
 * backend with no configuration folder at all. Each test writes or removes the file directly
 * through the fixture's helpers, runs one or more sessions, and then reads back what the plug-in
 * left on disk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "window_state_fixture.hpp"

namespace {

using namespace window_state_testing;

// The file itself: what cannot be used is ignored, what cannot be written loses nothing.
class WindowStateFileTest : public WindowStateTest {};

TEST_F(WindowStateFileTest, UnusableFilesAreIgnoredAndReplaced) {
  const std::string good = entry_json(900, 700, 100, 50);
  // Each case must be rejected as a whole file. Besides broken JSON there are wrong types, missing
  // fields, and sizes of zero, below zero or too large. There is also a width past the 32-bit
  // range, a repeated key, a valid "other" entry beside an unusable "main", and embedded NULs that
  // the explicit length of 10 keeps in the string.
  const std::string cases[] = {
      "",
      "   ",
      "{",
      "not json",
      "[]",
      "null",
      "{\"main\":5}",
      "{\"main\":" + good + "} trailing",
      "{\"main\":{\"width\":900,\"height\":700}}",
      "{\"main\":{\"width\":\"900\",\"height\":700,\"x\":1,\"y\":2,\"maximized\":false,"
      "\"visible\":true,\"decorated\":true,\"fullscreen\":false}}",
      "{\"main\":" + entry_json(0, 700, 100, 50) + "}",
      "{\"main\":" + entry_json(-5, 700, 100, 50) + "}",
      "{\"main\":" + entry_json(100000, 700, 100, 50) + "}",
      "{\"main\":{\"width\":9000000000,\"height\":700,\"x\":1,\"y\":2,\"maximized\":false,"
      "\"visible\":true,\"decorated\":true,\"fullscreen\":false}}",
      "{\"main\":" + good + ",\"main\":" + good + "}",
      "{\"other\":" + good + ",\"main\":[1,2]}",
      std::string("{\"main\":\0\0", 10),
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    write_text(file, text);
    Session run = start();
    run.open("main");
    // Nothing is restored from a rejected file, so no call other than create_window names the
    // window.
    EXPECT_TRUE(run.calls_about("main").empty());
    run.exit();
    // The rewrite replaces the file instead of merging into it: only "main" remains, at 800 wide,
    // the default size open() builds with, so even the valid "other" entry is gone.
    EXPECT_EQ(saved_labels(), std::vector<std::string>{"main"});
    EXPECT_EQ(saved("main").value_or(SavedWindow{}).width, 800);
  }
}

TEST_F(WindowStateFileTest, UnknownKeysAndTheArrayFormAreRead) {
  // Keys come in reverse order along with an unknown "extra" key, and "second" uses the array
  // form, whose eight values follow entry_json's field order: width, height, x, y, maximized,
  // visible, decorated, fullscreen.
  write_text(file,
             "{\"main\":{\"extra\":[1],\"fullscreen\":false,\"decorated\":true,\"visible\":true,"
             "\"maximized\":false,\"y\":50,\"x\":100,\"height\":700,\"width\":900},"
             "\"second\":[640,480,10,20,false,true,true,false]}");
  Session run = start();
  run.open("main");
  run.open("second");
  expect_geometry(run.geometry("main"), 900, 700, 100, 50, false, true, false);
  expect_geometry(run.geometry("second"), 640, 480, 10, 20, false, true, false);
}

TEST_F(WindowStateFileTest, FailedWriteLeavesThePreviousFileIntact) {
  const std::string previous = "{\"main\":" + entry_json(900, 700, 100, 50) + "}";
  struct Case {
    const char* what;
    fs::path blocker;
  };
  // fs::path += appends to the file name itself, so the first blocker is ".window-state.json.tmp"
  // beside the file, not a folder inside it.
  const Case cases[] = {
      {"a folder where the temporary goes", fs::path(file) += ".tmp"},
      {"a folder in place of the file", file},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty application folder, so the previous case's blocker does not
    // carry over.
    fs::remove_all(app_dir);
    write_text(file, previous);
    // write_text has already created the folder; removing the file lets the blocker folder take
    // its name.
    if (c.blocker == file) fs::remove(file);
    // The "inside" subfolder makes the blocker non-empty, and the check below shows that it
    // survives the exit.
    fs::create_directories(c.blocker / "inside");
    Session run = start();
    run.open("main");
    run.place("main", {.x = 1, .y = 2, .width = 1000, .height = 800});
    ::testing::internal::CaptureStderr();
    run.exit();
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The failure is reported as exactly one stderr line carrying the plug-in's prefix.
    EXPECT_TRUE(err.starts_with("window-state: ")) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(fs::is_directory(c.blocker / "inside"));
    if (c.blocker != file) {
      // The previous bytes can be compared only when the file itself was not replaced by the
      // blocker.
      EXPECT_EQ(read_text(file), previous);
    }
    // Nothing half-written is left behind.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(app_dir)) names.push_back(e.path().filename());
    // The folder holds the file and the ".tmp" folder in the first case, and only the folder
    // standing in for the file in the second, so no temporary file is left.
    EXPECT_EQ(names.size(), c.blocker == file ? 1u : 2u);
  }
}

TEST_F(WindowStateFileTest, ConfigurationFolderIsCreatedPrivateWhenMissing) {
  // None of home, .config or the application folder exists yet, so the exit must create all three.
  config_dir = root / "home" / ".config";
  app_dir = config_dir / kIdentifier;
  file = app_dir / ".window-state.json";
  Session run = start();
  run.open("main");
  run.exit();
  EXPECT_TRUE(saved("main"));
  // Each created folder, root/home included, has exactly the owner's read, write and execute
  // permissions and none for group or others.
  for (const fs::path& dir : {root / "home", config_dir, app_dir})
    EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all) << dir;
}

TEST_F(WindowStateFileTest, NoConfigurationFolderSkipsQuietly) {
  write_text(file, "{\"main\":" + entry_json(900, 700, 100, 50) + "}");
  // The arguments before the last one repeat the defaults; only with_config_dir changes, so the
  // backend is given no configuration folder.
  Session run = start(0x37, {"quick"}, {{0, 0, 1920, 1080}}, /*with_config_dir=*/false);
  run.open("main");
  EXPECT_TRUE(run.calls_about("main").empty());
  ::testing::internal::CaptureStderr();
  run.exit();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // The file at the usual path is neither read nor rewritten: no restore call, nothing on stderr,
  // and the width stays 900.
  EXPECT_EQ(saved("main").value_or(SavedWindow{}).width, 900);
}

}  // namespace
