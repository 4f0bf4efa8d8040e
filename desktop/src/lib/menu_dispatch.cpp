#include "lib/menu_dispatch.hpp"

#include "lib/windows.hpp"

namespace larkspin {

void forward_menu_event(const platform::App& app, const platform::MenuEvent& event) {
  handle_menu_event(app, event.id);
}

void handle_menu_event(const platform::App& app, std::string_view id) {
  if (id.starts_with(kCommandPrefix)) {
    // The window comes forward first, so a command chosen from the tray is
    // carried out where the user sees it.
    show_main_window(app);
    auto [event, payload] = menu_command_emit_args(kMenuCommandEvent, id.substr(kCommandPrefix.size()));
    (void)app.emit_to(kMainLabel, event, payload);
  } else if (id == kShowId) {
    show_main_window(app);
  } else if (id == kQuitId) {
    app.exit(0);
  } else if (id == kQuickCaptureId) {
    toggle_quick_capture(app);
  } else if (id == kCheckUpdatesId) {
    show_main_window(app);
    (void)emit_check_updates(app);
  }
}

EmitArgs menu_command_emit_args(std::string_view event, std::string_view command_id) {
  return {std::string(event), platform::json::Value(std::string(command_id))};
}

platform::Status emit_check_updates(const platform::App& app) {
  return app.emit_to(kMainLabel, kCheckUpdatesEvent, nullptr);
}

void ignore_tray_event(const platform::TrayIcon& /*tray*/, const platform::TrayIconEvent& /*event*/) {}

}  // namespace larkspin
