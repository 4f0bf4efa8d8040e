#include "lib/setup.hpp"

#include <string>

#include "lib/commands.hpp"
#include "lib/legacy_server.hpp"
#include "lib/menu_dispatch.hpp"
#include "lib/menus.hpp"
#include "lib/windows.hpp"
#include "platform/plugins.hpp"

namespace larkspin {

namespace {

// Another application may hold the combination, or the desktop may offer no
// way to grab it: the shell starts without it and the menus still open quick
// capture.
void register_quick_capture_shortcut(const platform::App& app) {
  if (auto s = platform::plugins::register_global_shortcut(app, kQuickCaptureShortcut); !s)
    write_error_line(std::string("quick capture: couldn't register ") + kQuickCaptureShortcut +
                     ": " + s.error());
}

}  // namespace

platform::Status setup_app(const platform::App& app) {
  // Before any window exists, so no page ever sees a token about to move.
  migrate_legacy_server(app);
  const std::string product_name = app.package_info().name;
  if (updater_enabled(app.config()))
    if (auto s = app.add_plugin(platform::plugins::updater()); !s) return s;
  if (auto s = build_menu_bar(app, product_name); !s) return s;
  // Installed before the tray exists, so that no activation can go unheard.
  app.on_menu_event(forward_menu_event);
  if (auto s = build_tray(app, product_name); !s) return s;
  if (auto s = app.add_plugin(platform::plugins::global_shortcut(on_quick_capture_shortcut)); !s)
    return s;
  register_quick_capture_shortcut(app);
  return create_main_window(app);
}

}  // namespace larkspin
