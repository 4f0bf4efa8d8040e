#pragma once
// What choosing an item of the menu bar or the tray menu does. The platform
// calls forward_menu_event, the one application-wide listener, on the main
// thread, once per activation; nothing is kept between activations.

#include <string>
#include <string_view>

#include "platform/app.hpp"
#include "platform/json.hpp"
#include "platform/menus.hpp"

namespace larkspin {

// Item ids: the prefix of forwarded client commands and the shell's actions.
inline constexpr std::string_view kCommandPrefix = "cmd:";
inline constexpr const char* kShowId = "app:show";
inline constexpr const char* kQuitId = "app:quit";
inline constexpr const char* kQuickCaptureId = "app:quick-capture";
inline constexpr const char* kCheckUpdatesId = "app:check-updates";

// Events to the page of "main".
inline constexpr std::string_view kMenuCommandEvent = "menu-command";
inline constexpr std::string_view kCheckUpdatesEvent = "check-updates";

struct EmitArgs {
  std::string event;
  platform::json::Value payload;
};

void forward_menu_event(const platform::App& app, const platform::MenuEvent& event);
void handle_menu_event(const platform::App& app, std::string_view id);
// The event and its payload: the command id as a JSON string.
EmitArgs menu_command_emit_args(std::string_view event, std::string_view command_id);
platform::Status emit_check_updates(const platform::App& app);
// Clicks on the icon itself: the platform opens the tray menu on its own.
void ignore_tray_event(const platform::TrayIcon& tray, const platform::TrayIconEvent& event);

}  // namespace larkspin
