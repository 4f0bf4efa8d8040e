/*
 * Shared fixture for the window-state tests: each test gets its own temporary folder, and start()
 * builds a fresh App on a MockBackend with the window_state plug-in. It returns a Session through
 * which the test opens, moves and exits windows. The file helpers read and write the state file
 * byte for byte. saved_file, saved and saved_labels parse what the plug-in wrote, and add a test
 * failure when it does not parse or decode. Tests may reassign the path fields between SetUp and
 * start(), because start() and the readers use them at call time.
 */
#pragma once
// One application run after another over the same configuration folder, on the
// recording backend, with the window-state plug-in added.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "mock/mock_backend.hpp"
#include "platform/builder.hpp"
#include "platform/plugins.hpp"
#include "plugins/window_state_file.hpp"

namespace window_state_testing {

namespace fs = std::filesystem;
namespace json = platform::json;
namespace flags = platform::plugins::window_state_flags;
using platform::MonitorRect;
using platform::WindowGeometry;
using platform::mock::MockBackend;
using platform::plugins::SavedWindow;

// The application identifier; the paths built in SetUp expect the plug-in's folder to be the
// configuration folder joined with it.
inline constexpr const char* kIdentifier = "app.larkspin.test";

// Returns an empty string when the file cannot be opened.
inline std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Creates missing parent folders first; binary mode writes the text unchanged, embedded NULs
// included.
inline void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Builds an entry in the object form with keys in this fixed order and no spaces; tests compare
// json::write output against it byte for byte, so both matter.
inline std::string entry_json(int width, int height, int x, int y, bool maximized = false,
                              bool visible = true, bool decorated = true,
                              bool fullscreen = false) {
  auto b = [](bool v) { return v ? "true" : "false"; };
  return "{\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) +
         ",\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) +
         ",\"maximized\":" + b(maximized) + ",\"visible\":" + b(visible) +
         ",\"decorated\":" + b(decorated) + ",\"fullscreen\":" + b(fullscreen) + "}";
}

// One run of an application: a fresh backend and core over the same folder,
// as a restart of the process would have.
struct Session {
  // Not owned by the Session: the Builder received the backend itself, and this pointer was taken
  // before that move.
  MockBackend* mock = nullptr;
  // Left empty when building failed.
  std::optional<platform::App> app;

  // The defaults give the 800x600 size that tests expect when nothing is restored; the ASSERT_TRUE
  // inside this void helper ends only this call, not the test.
  void open(const std::string& label, int width = 800, int height = 600, bool center = false) {
    platform::WindowOptions options;
    options.label = label;
    options.url = "index.html";
    options.inner_size = {static_cast<double>(width), static_cast<double>(height)};
    options.center = center;
    ASSERT_TRUE(app->create_window(options).ok());
  }
  // What the user does to a window between start and exit.
  void place(const std::string& label, const WindowGeometry& g) {
    // Stands for a change the user makes, recorded in the mock so that later geometry reads and
    // the save at exit see it.
    ASSERT_TRUE(mock->set_window_geometry(label, g, 0x3f).ok());
  }
  // Runs the core's before_exit, which the tests rely on for the save at exit; the Session object
  // itself stays alive.
  void exit() { app->core().before_exit(); }
  WindowGeometry geometry(const std::string& label) {
    auto w = mock->window(label);
    EXPECT_TRUE(w.has_value()) << label;
    return w ? mock->window_geometry(label).value() : WindowGeometry{};
  }
  // Keeps calls that name the label as a whole word at the end or in the middle, so
  // "set_window_geometry main 55" and "hide main" match "main". create_window calls, which every
  // open makes, are left out.
  std::vector<std::string> calls_about(const std::string& label) {
    std::vector<std::string> out;
    for (const auto& c : mock->calls())
      if (c.ends_with(" " + label) || c.find(" " + label + " ") != std::string::npos)
        if (!c.starts_with("create_window")) out.push_back(c);
    return out;
  }
};

class WindowStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so pattern then holds the path of the created folder.
    char pattern[] = "/tmp/window-state-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    config_dir = root / "config";
    app_dir = config_dir / kIdentifier;
    file = app_dir / ".window-state.json";
  }
  void TearDown() override {
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // Defaults: flags 0x37, "quick" on the denylist, and a single 1920x1080 monitor at the origin.
  Session start(std::uint32_t state_flags = 0x37, std::vector<std::string> denylist = {"quick"},
            std::vector<MonitorRect> monitors = {{0, 0, 1920, 1080}},
            bool with_config_dir = true) {
    auto backend = std::make_unique<MockBackend>();
    Session run;
    run.mock = backend.get();
    // Without this call the backend has no configuration folder at all.
    if (with_config_dir) backend->set_config_dir(config_dir);
    backend->set_monitors(std::move(monitors));
    platform::Builder builder(std::move(backend));
    builder.plugin(platform::plugins::window_state(
        {.denylist = std::move(denylist), .flags = state_flags, .filename = ".window-state.json"}));
    platform::ShellConfig config;
    config.identifier = kIdentifier;
    auto built = builder.build(std::move(config));
    EXPECT_TRUE(built.ok());
    if (built) run.app.emplace(*built);
    return run;
  }

  json::Value saved_file() {
    auto parsed = json::parse(read_text(file));
    EXPECT_TRUE(parsed.ok()) << read_text(file);
    return parsed ? *parsed : json::Value();
  }
  // Returns nullopt when the label is absent or its entry does not decode; the second case also
  // fails the test.
  std::optional<SavedWindow> saved(const std::string& label) {
    const json::Value whole = saved_file();
    const json::Value* v = whole.find(label);
    if (!v) return std::nullopt;
    auto decoded = json::decode<SavedWindow>(*v);
    EXPECT_TRUE(decoded.ok()) << decoded.error();
    return decoded ? std::optional(*decoded) : std::nullopt;
  }
  // Labels come in the object's order; tests whose result must not depend on that order sort them
  // first.
  std::vector<std::string> saved_labels() {
    std::vector<std::string> labels;
    json::Value v = saved_file();
    if (v.is_object())
      for (const auto& [k, _] : v.as_object()) labels.push_back(k);
    return labels;
  }

  fs::path root, config_dir, app_dir, file;
};

// Visibility is not compared here; tests check it through the mock's window record instead.
inline void expect_geometry(const WindowGeometry& g, int w, int h, int x, int y, bool maximized,
                            bool decorated, bool fullscreen) {
  EXPECT_EQ(g.width, w);
  EXPECT_EQ(g.height, h);
  EXPECT_EQ(g.x, x);
  EXPECT_EQ(g.y, y);
  EXPECT_EQ(g.maximized, maximized);
  EXPECT_EQ(g.decorated, decorated);
  EXPECT_EQ(g.fullscreen, fullscreen);
}

}  // namespace window_state_testing
