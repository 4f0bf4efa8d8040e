#pragma once
// A tray icon as the freedesktop StatusNotifierItem protocol has it: an object
// on the session bus that the desktop's tray host reads, with its menu
// exported through dbusmenu. The item registers with the watcher
// (org.kde.StatusNotifierWatcher) whenever one is on the bus, so a desktop
// that starts its tray after the application still shows the icon.

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/menus.hpp"

typedef struct _DbusmenuServer DbusmenuServer;
typedef struct _DbusmenuMenuitem DbusmenuMenuitem;

namespace platform::gtk {

class GtkMenus;

// The dbusmenu tree of `menu`; choosing an entry reaches `menus`.
DbusmenuMenuitem* dbusmenu_tree(const Menu& menu, GtkMenus& menus);

// A symbolic icon drawn from a template image: one path per opacity level, so
// that hosts recolour it as they do the desktop's own symbolic icons.
std::string symbolic_svg(const Image& image);

class StatusNotifierItem {
 public:
  struct Identity {
    std::string app_name;    // the item's title: what the host lists it as
    std::string app_id;      // the item's id: stable across sessions
    std::string icon_dir;    // where a symbolic icon file may go
  };
  using EventCallback = std::function<void(const TrayIconEvent&)>;

  StatusNotifierItem(Identity identity, const TrayIconOptions& options, EventCallback on_event);
  ~StatusNotifierItem();
  // Puts the item and its menu on `bus`. Without a bus the item keeps its
  // state and is shown nowhere.
  Status start(GDBusConnection* bus, const Menu& menu, GtkMenus& menus);
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  const std::string& id() const { return id_; }
  void set_title(std::optional<std::string> title);
  void set_tooltip(std::string tooltip);

  // --- for the bus callbacks -----------------------------------------------------
  GVariant* property(const char* name) const;
  void method(const char* name, GVariant* parameters, GDBusMethodInvocation* invocation);
  void watcher_changed(bool present);
  void name_acquired();

 private:
  void register_with_watcher();
  void emit(const char* signal, GVariant* parameters);
  void write_symbolic_icon(const Image& image);

  GDBusConnection* bus_ = nullptr;
  Identity identity_;
  std::string id_;
  std::string service_;
  std::vector<std::uint8_t> argb_;  // the icon as the protocol carries it
  int icon_width_ = 0;
  int icon_height_ = 0;
  std::string icon_name_;
  std::string icon_file_;
  std::optional<std::string> title_;
  std::string tooltip_;
  bool item_is_menu_ = false;
  EventCallback on_event_;

  DbusmenuServer* menu_server_ = nullptr;
  guint object_id_ = 0;
  guint owner_id_ = 0;
  guint watcher_id_ = 0;
  bool named_ = false;
  bool watched_ = false;
  GCancellable* cancellable_ = nullptr;
};

}  // namespace platform::gtk
