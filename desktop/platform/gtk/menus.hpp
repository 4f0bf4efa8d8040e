#pragma once
// The platform's menus on this desktop: the application's menu as a bar at the
// top of the windows that ask for one, its accelerators in every window of the
// application, and the tray icon on the session bus (status_notifier.hpp).

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/menus.hpp"

namespace platform::gtk {

class GtkBackend;
class GtkMenus;
class StatusNotifierItem;

// What choosing an entry does, whichever menu or key chose it.
struct MenuAction {
  GtkMenus* menus;
  std::variant<std::string, PredefinedItem> what;  // an own item's id, or a standard item
  void run(GtkWindow* window) const;
};

// The web view of an application window, kept on the GtkWindow.
inline constexpr const char* kWindowViewKey = "platform-view";

// What the platform gives a standard item: its label and its key.
struct PredefinedSpec {
  const char* label;
  const char* accelerator;  // null: none
};
const PredefinedSpec& predefined_spec(PredefinedKind kind);
std::string predefined_label(const PredefinedItem& item);

class GtkMenus final : public Menus {
 public:
  explicit GtkMenus(GtkBackend& backend);
  ~GtkMenus() override;
  GtkMenus(const GtkMenus&) = delete;
  GtkMenus& operator=(const GtkMenus&) = delete;

  Status set_app_menu(const Menu& menu) override;
  void on_menu_event(MenuEventHandler handler) override;
  Result<Image> decode_png(std::span<const std::uint8_t> bytes) override;
  Status create_tray(TrayIconOptions options) override;
  bool tray_exists(std::string_view id) override;
  Status tray_set_title(std::string_view id, std::optional<std::string> title) override;
  Status tray_set_tooltip(std::string_view id, std::string tooltip) override;

  // --- for this folder, on the main thread -----------------------------------
  // A new window takes the application's accelerators and, when it asks for
  // one, the menu bar at the top of `box`. Returns the height the bar adds.
  int attach_window(GtkWindow* window, GtkBox* box, WebKitWebView* view, bool menu_bar);
  // An own item was chosen, from any menu or by its accelerator.
  void activated(const std::string& id);
  // A standard item was chosen; `window` is where its keys were pressed, if known.
  void perform(const PredefinedItem& item, GtkWindow* window);
  // The loop has ended: the tray icon leaves the desktop.
  void shutdown();

 private:
  void install_bar(GtkWindow* window);
  void forget_window(GtkWindow* window);

  GtkBackend& backend_;
  std::optional<Menu> app_menu_;
  // The application's accelerators, shared by all its windows.
  GtkAccelGroup* accelerators_ = nullptr;
  std::vector<GtkWindow*> windows_;
  MenuEventHandler handler_;
  std::unique_ptr<StatusNotifierItem> tray_;
};

}  // namespace platform::gtk
