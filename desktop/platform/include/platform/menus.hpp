#pragma once
// Menus and the tray icon. The shell describes them as data once; the platform
// shows them (the application's menu as a bar in the windows that ask for one,
// the tray icon on the desktop's status area) and hands every activation of an
// own item, in whichever menu it sits, to the one application-wide listener.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/accelerator.hpp"
#include "platform/app.hpp"
#include "platform/config.hpp"
#include "platform/result.hpp"

namespace platform {

// An item of the application's own: its activation reaches the listener with its id.
struct MenuItem {
  std::string id;
  std::string label;
  bool enabled = true;
  std::optional<Accelerator> accelerator;
};

// The desktop's standard items: the platform gives their labels, keys and actions.
enum class PredefinedKind {
  About, Quit, CloseWindow, Undo, Redo, Cut, Copy, Paste, SelectAll, Fullscreen, Minimize, Maximize,
};

struct PredefinedItem {
  PredefinedKind kind = PredefinedKind::About;
  std::string about_name;  // About only: the application's name in the about panel
};

struct Separator {};

struct MenuEntry;

struct Submenu {
  std::string title;
  bool enabled = true;
  std::vector<MenuEntry> entries;
};

struct MenuEntry {
  MenuEntry(MenuItem item) : value(std::move(item)) {}
  MenuEntry(PredefinedItem item) : value(std::move(item)) {}
  MenuEntry(Separator separator) : value(separator) {}
  MenuEntry(Submenu submenu) : value(std::move(submenu)) {}
  std::variant<MenuItem, PredefinedItem, Separator, Submenu> value;
};


// An own item. An accelerator text that does not parse leaves the item without one.
MenuItem menu_item(std::string id, std::string label, bool enabled,
                   std::optional<std::string_view> accelerator);

struct MenuEvent {
  std::string id;
};

// What happens to the tray icon itself, as the desktop reports it.
struct TrayIconEvent {
  // A primary click, a secondary (middle) click, a request for the menu.
  enum class Kind { Activate, SecondaryActivate, ContextMenu };
  Kind kind = Kind::Activate;
  int x = 0;
  int y = 0;
};

using MenuEventHandler = std::function<void(const App&, const MenuEvent&)>;
using TrayIconEventHandler = std::function<void(const TrayIcon&, const TrayIconEvent&)>;

struct TrayIconOptions {
  std::string id;
  std::optional<Image> icon;
  // The desktop recolours the image to suit its panel: black with varying opacity.
  bool icon_as_template = false;
  std::optional<std::string> tooltip;
  std::optional<std::string> title;  // the text beside the icon
  Menu menu;
  // The menu opens on a left click too, not only on a right one.
  bool menu_on_left_click = false;
  TrayIconEventHandler on_event;
};

// The backend's side. Activations are delivered on the main thread.
class Menus {
 public:
  virtual ~Menus() = default;

  // Installs `menu` as the application's menu, in place of any installed before.
  virtual Status set_app_menu(const Menu& menu) = 0;
  // The listener of every own item's activation, in any menu.
  virtual void on_menu_event(MenuEventHandler handler) = 0;
  virtual Result<Image> decode_png(std::span<const std::uint8_t> bytes) = 0;
  // The platform keeps the icon under its id until the application ends.
  virtual Status create_tray(TrayIconOptions options) = 0;
  virtual bool tray_exists(std::string_view id) = 0;
  // None clears the title.
  virtual Status tray_set_title(std::string_view id, std::optional<std::string> title) = 0;
  virtual Status tray_set_tooltip(std::string_view id, std::string tooltip) = 0;
};

}  // namespace platform
