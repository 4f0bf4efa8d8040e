#include "lib/setup.hpp"

#include <string>

#include "lib/menu_dispatch.hpp"
#include "lib/menus.hpp"
#include "lib/windows.hpp"
#include "platform/plugins.hpp"

namespace larkspin {

platform::Status setup_app(const platform::App& app) {
  const std::string product_name = app.package_info().name;
  if (auto s = build_menu_bar(app, product_name); !s) return s;
  // Installed before the tray exists, so that no activation can go unheard.
  app.on_menu_event(forward_menu_event);
  if (auto s = build_tray(app, product_name); !s) return s;
  if (auto s = app.add_plugin(platform::plugins::global_shortcut(on_quick_capture_shortcut)); !s)
    return s;
  // Another application may hold the combination; the menus still open quick capture.
  if (auto s = platform::plugins::register_global_shortcut(app, kQuickCaptureShortcut); !s)
    write_error_line(std::string("quick capture: couldn't register ") + kQuickCaptureShortcut +
                     ": " + s.error());
  return create_main_window(app);
}

}  // namespace larkspin
