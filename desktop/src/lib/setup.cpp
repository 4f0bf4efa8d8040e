#include "lib/setup.hpp"

#include <cstdio>
#include <string>

#include "lib/windows.hpp"
#include "platform/plugins.hpp"

namespace larkspin {

namespace {
constexpr const char* kQuickCaptureShortcut = "Alt+CmdOrCtrl+N";
}

platform::Status setup_app(const platform::App& app) {
  if (auto s = app.add_plugin(platform::plugins::global_shortcut(on_quick_capture_shortcut)); !s)
    return s;
  // Another application may hold the combination; the menus still open quick capture.
  if (auto s = platform::plugins::register_global_shortcut(app, kQuickCaptureShortcut); !s) {
    std::string line = std::string("quick capture: couldn't register ") + kQuickCaptureShortcut +
                       ": " + s.error() + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
  return create_main_window(app);
}

}  // namespace larkspin
