/*
 * Passes tray icon, app menu and image requests from App and TrayIcon handles to the backend's
 * menu service. A TrayIcon holds only the core and an id, so each of its calls names the icon to
 * the backend by that id.
 */
#include "platform/menus.hpp"

#include <utility>

#include "platform/backend.hpp"
#include "platform/core.hpp"

namespace platform {

MenuItem menu_item(std::string id, std::string label, bool enabled,
                   std::optional<std::string_view> accelerator) {
  MenuItem item{std::move(id), std::move(label), enabled, std::nullopt};
  // An accelerator that fails to parse is dropped, and the item is still made without one.
  if (accelerator)
    if (auto parsed = parse_accelerator(*accelerator)) item.accelerator = std::move(*parsed);
  return item;
}

Status TrayIcon::set_title(std::optional<std::string> title) const {
  return core_->backend().menus().tray_set_title(id_, std::move(title));
}

Status TrayIcon::set_tooltip(std::string tooltip) const {
  return core_->backend().menus().tray_set_tooltip(id_, std::move(tooltip));
}

std::optional<TrayIcon> App::tray_by_id(std::string_view id) const {
  // A handle is returned only for an id the backend reports as existing.
  if (!core_->backend().menus().tray_exists(id)) return std::nullopt;
  return TrayIcon(core_, std::string(id));
}

Status App::set_menu(const Menu& menu) const { return core_->backend().menus().set_app_menu(menu); }

void App::on_menu_event(std::function<void(const App&, const MenuEvent&)> handler) const {
  core_->backend().menus().on_menu_event(std::move(handler));
}

Result<Image> App::image_from_png(std::span<const std::uint8_t> png) const {
  return core_->backend().menus().decode_png(png);
}

Result<TrayIcon> App::create_tray_icon(TrayIconOptions options) const {
  // The id is copied first because options is moved into the backend and the handle still needs
  // the id.
  std::string id = options.id;
  if (id.empty()) return error("a tray icon id cannot be empty");
  if (auto s = core_->backend().menus().create_tray(std::move(options)); !s) return Error{s.error()};
  return TrayIcon(core_, std::move(id));
}

}  // namespace platform
