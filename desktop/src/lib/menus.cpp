/*
 * Describes the menu bar and the tray menu as data and hands them to the platform. Rows from the
 * menu tables become items whose ids are "cmd:" plus the row id, while the shell's actions use
 * their own "app:" ids. menu_bar and tray_menu assemble the entries, and build_menu_bar and
 * build_tray install them on the app. build_tray decodes the embedded icon first and stops at the
 * first failure.
 */
#include "lib/menus.hpp"

#include <string>
#include <utility>

#include "config/icons.hpp"
#include "lib/menu_dispatch.hpp"
#include "lib/windows.hpp"

namespace larkspin {

namespace {

using platform::MenuEntry;
using platform::PredefinedItem;
using platform::PredefinedKind;
using platform::Separator;
using platform::Submenu;

// A predefined item with its second member left empty, unlike About, which carries the product
// name.
PredefinedItem predefined(PredefinedKind kind) { return {kind, {}}; }

platform::MenuItem quick_capture_item() {
  // Shared by the File menu and the tray menu, so both carry the same id, label and shortcut.
  return platform::menu_item(kQuickCaptureId, "Quick Capture\u2026", true, kQuickCaptureShortcut);
}

Submenu submenu(std::string_view title, std::vector<MenuEntry> entries) {
  return Submenu{std::string(title), true, std::move(entries)};
}

// Appends `tail` to `head`: the tables come first in their menus.
std::vector<MenuEntry> then(std::vector<MenuEntry> head, std::vector<MenuEntry> tail) {
  for (auto& entry : tail) head.push_back(std::move(entry));
  return head;
}

}  // namespace

platform::MenuItem menu_item_from_row(const MenuTableRow& row) {
  // The prefix lets handle_menu_event tell forwarded commands from shell actions and strip it off
  // again before emitting.
  return platform::menu_item(std::string(kCommandPrefix) + std::string(row.id), std::string(row.label),
                             true, row.accelerator);
}

std::vector<MenuEntry> menu_items_from_table(std::span<const MenuTableRow> rows) {
  std::vector<MenuEntry> items;
  // One item per row, kept in table order.
  items.reserve(rows.size());
  for (const auto& row : rows) items.emplace_back(menu_item_from_row(row));
  return items;
}

// Services, Hide, Hide Others and Show All have no counterpart on this
// desktop, so the application menu goes without them.
platform::Menu menu_bar(std::string_view product_name) {
  // The submenus appear on the bar in this order; the table rows open File, View, Go and Help, and
  // the fixed entries follow them.
  return {
      submenu(product_name,
              {PredefinedItem{PredefinedKind::About, std::string(product_name)},
               platform::menu_item(kCheckUpdatesId, "Check for Updates\u2026", true, std::nullopt),
               Separator{},
               platform::menu_item("cmd:nav.settings", "Settings\u2026", true, "CmdOrCtrl+,"),
               Separator{},
               predefined(PredefinedKind::Quit)}),
      submenu("File", then(menu_items_from_table(file_menu_rows),
                           {Separator{}, quick_capture_item(), Separator{},
                            predefined(PredefinedKind::CloseWindow)})),
      submenu("Edit", {predefined(PredefinedKind::Undo), predefined(PredefinedKind::Redo), Separator{},
                       predefined(PredefinedKind::Cut), predefined(PredefinedKind::Copy),
                       predefined(PredefinedKind::Paste), predefined(PredefinedKind::SelectAll)}),
      submenu("View", then(menu_items_from_table(view_menu_rows),
                           {Separator{}, predefined(PredefinedKind::Fullscreen)})),
      submenu("Go", menu_items_from_table(go_menu_rows)),
      submenu("Window", {predefined(PredefinedKind::Minimize), predefined(PredefinedKind::Maximize)}),
      submenu("Help", menu_items_from_table(help_menu_rows)),
  };
}

platform::Menu tray_menu(std::string_view product_name) {
  const std::string name(product_name);
  // Every tray item is enabled and has no accelerator.
  auto item = [](std::string id, std::string label) {
    return platform::menu_item(std::move(id), std::move(label), true, std::nullopt);
  };
  return {
      item(kShowId, "Open " + name),
      quick_capture_item(),
      Separator{},
      item("cmd:nav.today", "Today"),
      item("cmd:nav.upcoming", "Upcoming"),
      item("cmd:pages.new", "New Page"),
      Separator{},
      item(kQuitId, "Quit " + name),
  };
}

platform::TrayIconOptions main_tray_builder() {
  platform::TrayIconOptions options;
  // Only the id is set here; build_tray fills in the rest.
  options.id = kMainTrayId;
  return options;
}

platform::Status build_menu_bar(const platform::App& app, std::string_view product_name) {
  return app.set_menu(menu_bar(product_name));
}

platform::Status build_tray(const platform::App& app, std::string_view product_name) {
  auto image = app.image_from_png(config::tray_icon_png());
  if (!image) return platform::error(image.error());
  platform::TrayIconOptions options = main_tray_builder();
  options.icon = std::move(*image);
  options.icon_as_template = true;
  options.tooltip = std::string(product_name);
  options.menu = tray_menu(product_name);
  // Left click opens the menu, so the click events passed to ignore_tray_event need no handling.
  options.menu_on_left_click = true;
  options.on_event = ignore_tray_event;
  auto tray = app.create_tray_icon(std::move(options));
  // The returned tray is not held here; it is found again by its id, as set_today_count does with
  // tray_by_id.
  if (!tray) return platform::error(tray.error());
  return {};
}

}  // namespace larkspin
