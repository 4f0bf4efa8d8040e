#pragma once
// The menu bar and the tray icon with its menu, described as data and handed
// to the platform once, during setup. Own items carry ids of two forms:
// "cmd:" and a client command id, forwarded to the page of "main", or "app:"
// and one of the shell's actions (see menu_dispatch.hpp).

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/app.hpp"
#include "platform/menus.hpp"

namespace larkspin {

inline constexpr const char* kMainTrayId = "main-tray";

// One row of a menu table: a client command id (without "cmd:"), its label
// and its accelerator.
struct MenuTableRow {
  std::string_view id;
  std::string_view label;
  std::optional<std::string_view> accelerator;
};

inline constexpr MenuTableRow file_menu_rows[] = {
    {"pages.new", "New Page", "CmdOrCtrl+N"},
    {"tasks.new", "New Task", "CmdOrCtrl+Shift+T"},
    {"page.print", "Print\u2026", "CmdOrCtrl+P"},
};

inline constexpr MenuTableRow view_menu_rows[] = {
    {"app.palette", "Search or Run a Command\u2026", "CmdOrCtrl+K"},
    {"app.sidebar", "Toggle Sidebar", "CmdOrCtrl+\\"},
    {"app.theme", "Switch Theme", std::nullopt},
};

// No row takes the digit 7.
inline constexpr MenuTableRow go_menu_rows[] = {
    {"nav.today", "Today", "CmdOrCtrl+1"},
    {"nav.upcoming", "Upcoming", "CmdOrCtrl+2"},
    {"nav.my", "My Tasks", "CmdOrCtrl+3"},
    {"nav.team", "Team", "CmdOrCtrl+4"},
    {"nav.all", "All tasks", "CmdOrCtrl+5"},
    {"nav.calendar", "Calendar", "CmdOrCtrl+6"},
    {"nav.notes", "Notes", "CmdOrCtrl+8"},
};

inline constexpr MenuTableRow help_menu_rows[] = {
    {"app.shortcuts", "Keyboard Shortcuts", "CmdOrCtrl+/"},
};

// The own item "cmd:" + row id.
platform::MenuItem menu_item_from_row(const MenuTableRow& row);
std::vector<platform::MenuEntry> menu_items_from_table(std::span<const MenuTableRow> rows);

// The seven menus: the application menu titled `product_name`, File, Edit,
// View, Go, Window and Help.
platform::Menu menu_bar(std::string_view product_name);
platform::Menu tray_menu(std::string_view product_name);
// The tray icon "main-tray" with the platform's defaults.
platform::TrayIconOptions main_tray_builder();

// Installs the menu bar as the application's menu.
platform::Status build_menu_bar(const platform::App& app, std::string_view product_name);
// Decodes the embedded image and builds the tray icon with its menu.
platform::Status build_tray(const platform::App& app, std::string_view product_name);

}  // namespace larkspin
