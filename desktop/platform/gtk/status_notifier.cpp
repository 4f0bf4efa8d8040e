// The tray icon on the session bus. Nothing here waits for the bus: the name,
// the watcher and the registration are all asynchronous, so the main thread
// never blocks on a desktop that is slow to answer.

#include "gtk/status_notifier.hpp"

#include <glib/gstdio.h>
#include <libdbusmenu-glib/server.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string_view>

namespace platform::gtk {

namespace {

// The object paths and bus names of the StatusNotifierItem protocol. The Menu property points at
// the menu path.
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";

// Describes the item's read-only properties, its four methods and its signals. Callers see it
// through introspection, and the registration checks calls against it.
constexpr const char* kIntrospection = R"XML(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <property name="XAyatanaLabel" type="s" access="read"/>
    <property name="XAyatanaLabelGuide" type="s" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
    <signal name="XAyatanaNewLabel"><arg name="label" type="s"/><arg name="guide" type="s"/></signal>
  </interface>
</node>)XML";

// Parsed once on first use and kept for the life of the process; the XML holds a single interface.
GDBusInterfaceInfo* interface_info() {
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return node->interfaces[0];
}

// Recovers the item registered as user data on the bus callbacks.
StatusNotifierItem& of(gpointer data) { return *static_cast<StatusNotifierItem*>(data); }

// Method calls and property reads go to the item. There is no setter, so every property is
// read-only.
const GDBusInterfaceVTable kVTable = {
    [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
      of(data).method(method, parameters, invocation);
    },
    [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
       gpointer data) { return of(data).property(name); },
    nullptr,
    {},
};

// An empty buffer gives an empty array, which tells the host there is no pixmap. Otherwise it
// holds one (width, height, bytes) entry.
GVariant* pixmaps(const std::vector<std::uint8_t>& argb, int width, int height) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  if (!argb.empty())
    g_variant_builder_add_value(
        &builder, g_variant_new("(ii@ay)", width, height,
                                g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1)));
  return g_variant_builder_end(&builder);
}

void on_registered(GObject* bus, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  if (GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error)) {
    g_variant_unref(reply);
    return;
  }
  // Cancellation comes from the destructor and is expected; only a real refusal is reported.
  if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
    std::fprintf(stderr, "tray icon: the desktop's tray did not take it: %s\n", error->message);
  g_error_free(error);
}

}  // namespace

StatusNotifierItem::StatusNotifierItem(Identity identity, const TrayIconOptions& options,
                                       EventCallback on_event)
    : identity_(std::move(identity)),
      id_(options.id),
      title_(options.title),
      tooltip_(options.tooltip.value_or("")),
      item_is_menu_(options.menu_on_left_click),
      on_event_(std::move(on_event)) {
  // Without an icon argb_ stays empty and IconPixmap is an empty array.
  if (!options.icon) return;
  const Image& image = *options.icon;
  icon_width_ = static_cast<int>(image.width);
  icon_height_ = static_cast<int>(image.height);
  // The protocol's pixels are ARGB32 in network byte order.
  argb_.reserve(image.rgba.size());
  // Each RGBA pixel is reordered as ARGB: (10, 20, 30, 255) becomes (255, 10, 20, 30). Trailing
  // bytes short of a whole pixel are ignored.
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4)
    argb_.insert(argb_.end(), {image.rgba[i + 3], image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]});
  // On success the host can load the icon by name; on failure it still has the pixels.
  if (options.icon_as_template) write_symbolic_icon(image);
}

StatusNotifierItem::~StatusNotifierItem() {
  // Cancelled first, so a pending registration finishes as cancelled instead of reaching a freed
  // item.
  if (cancellable_) {
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
  }
  if (watcher_id_) g_bus_unwatch_name(watcher_id_);
  if (owner_id_) g_bus_unown_name(owner_id_);
  if (object_id_) g_dbus_connection_unregister_object(bus_, object_id_);
  if (menu_server_) g_object_unref(menu_server_);
  if (bus_) g_object_unref(bus_);
  // Removes the symbolic SVG that write_symbolic_icon left for the host.
  if (!icon_file_.empty()) g_unlink(icon_file_.c_str());
}

Status StatusNotifierItem::start(GDBusConnection* bus, const Menu& menu, GtkMenus& menus) {
  // Without a bus the item still exists and keeps its state, but nothing is published.
  if (!bus) return {};
  GError* error = nullptr;
  object_id_ = g_dbus_connection_register_object(bus, kItemPath, interface_info(), &kVTable, this,
                                                 nullptr, &error);
  // On failure nothing else has been set up, so the destructor has nothing to undo.
  if (!object_id_) {
    std::string message = error->message;
    g_error_free(error);
    return platform::error("failed to put the tray icon on the bus: " + message);
  }
  bus_ = G_DBUS_CONNECTION(g_object_ref(bus));
  cancellable_ = g_cancellable_new();

  // Exports the tray's menu at the path that the Menu property reports.
  menu_server_ = dbusmenu_server_new(kMenuPath);
  DbusmenuMenuitem* root = dbusmenu_tree(menu, menus);
  dbusmenu_server_set_root(menu_server_, root);
  g_object_unref(root);

  // With process 4242 this gives "org.kde.StatusNotifierItem-4242-1".
  service_ = std::string(kItemInterface) + "-" + std::to_string(getpid()) + "-1";
  // Both the name and the watcher answer asynchronously and in either order. Each callback sets
  // its own flag, and registration waits for both.
  owner_id_ = g_bus_own_name_on_connection(
      bus, service_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, gpointer data) { of(data).name_acquired(); }, nullptr, this,
      nullptr);
  watcher_id_ = g_bus_watch_name_on_connection(
      bus, kWatcher, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, gpointer data) { of(data).watcher_changed(true); },
      [](GDBusConnection*, const gchar*, gpointer data) { of(data).watcher_changed(false); }, this,
      nullptr);
  return {};
}

void StatusNotifierItem::name_acquired() {
  named_ = true;
  register_with_watcher();
}

// A watcher that appears, first or again, has no item yet: each one is told.
void StatusNotifierItem::watcher_changed(bool present) {
  watched_ = present;
  register_with_watcher();
}

void StatusNotifierItem::register_with_watcher() {
  // The call is made only once the item owns its name and a watcher is on the bus; otherwise the
  // watcher could not reach the item.
  if (!named_ || !watched_) return;
  // Asynchronous with the default timeout, and cancellable by the destructor.
  g_dbus_connection_call(bus_, kWatcher, "/StatusNotifierWatcher", kWatcher, "RegisterStatusNotifierItem",
                         g_variant_new("(s)", service_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                         cancellable_, on_registered, nullptr);
}

GVariant* StatusNotifierItem::property(const char* name) const {
  const std::string_view p(name);
  if (p == "Category") return g_variant_new_string("ApplicationStatus");
  if (p == "Id") return g_variant_new_string(identity_.app_id.c_str());
  // Title is the application's name; the tray's own title travels as XAyatanaLabel.
  if (p == "Title") return g_variant_new_string(identity_.app_name.c_str());
  if (p == "Status") return g_variant_new_string("Active");
  if (p == "WindowId") return g_variant_new_int32(0);
  // The theme path is given only when a symbolic icon file was written, so IconName resolves in
  // the icon directory.
  if (p == "IconThemePath") return g_variant_new_string(icon_name_.empty() ? "" : identity_.icon_dir.c_str());
  if (p == "IconName") return g_variant_new_string(icon_name_.c_str());
  if (p == "IconPixmap") return pixmaps(argb_, icon_width_, icon_height_);
  if (p == "OverlayIconPixmap" || p == "AttentionIconPixmap") return pixmaps({}, 0, 0);
  if (p == "ToolTip")
    return g_variant_new("(s@a(iiay)ss)", "", pixmaps({}, 0, 0), tooltip_.c_str(), "");
  if (p == "ItemIsMenu") return g_variant_new_boolean(item_is_menu_);
  if (p == "Menu") return g_variant_new_object_path(kMenuPath);
  if (p == "XAyatanaLabel") return g_variant_new_string(title_.value_or("").c_str());
  // The names of icons the item does not have, and the label's width guide.
  return g_variant_new_string("");
}

// The call is answered at once, before any handler runs, so the caller never waits on the
// application. Scroll is answered too but raises no event.
void StatusNotifierItem::method(const char* name, GVariant* parameters, GDBusMethodInvocation* invocation) {
  const std::string_view m(name);
  g_dbus_method_invocation_return_value(invocation, nullptr);
  TrayIconEvent event;
  if (m == "Activate") event.kind = TrayIconEvent::Kind::Activate;
  else if (m == "SecondaryActivate") event.kind = TrayIconEvent::Kind::SecondaryActivate;
  else if (m == "ContextMenu") event.kind = TrayIconEvent::Kind::ContextMenu;
  else return;  // scrolling over the icon means nothing here
  // All three accepted methods take (ii), the position the host reports.
  g_variant_get(parameters, "(ii)", &event.x, &event.y);
  if (on_event_) on_event_(event);
}

void StatusNotifierItem::emit(const char* signal, GVariant* parameters) {
  // Without a bus the floating parameters are sunk and released, so they do not leak.
  if (!bus_) {
    if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
    return;
  }
  g_dbus_connection_emit_signal(bus_, nullptr, kItemPath, kItemInterface, signal, parameters, nullptr);
}

void StatusNotifierItem::set_title(std::optional<std::string> title) {
  title_ = std::move(title);
  // The label signal carries the new label and an empty width guide.
  emit("XAyatanaNewLabel", g_variant_new("(ss)", title_.value_or("").c_str(), ""));
}

void StatusNotifierItem::set_tooltip(std::string tooltip) {
  tooltip_ = std::move(tooltip);
  // NewToolTip has no arguments; hosts read the ToolTip property again.
  emit("NewToolTip", nullptr);
}

void StatusNotifierItem::write_symbolic_icon(const Image& image) {
  // The icon directory is made private to the user; if it cannot be made, no file is written.
  if (g_mkdir_with_parents(identity_.icon_dir.c_str(), 0700) != 0) return;
  // App id "app" and tray id "main" give "app-main-symbolic.svg".
  const std::string name = identity_.app_id + "-" + id_ + "-symbolic";
  const std::string file = identity_.icon_dir + "/" + name + ".svg";
  const std::string svg = symbolic_svg(image);
  // Without the file the host still has the pixels.
  if (!g_file_set_contents(file.c_str(), svg.data(), static_cast<gssize>(svg.size()), nullptr)) return;
  icon_name_ = name;
  icon_file_ = file;
}

// Only opacity is kept: each run of equal, non-zero alpha along a row becomes a rectangle one
// pixel high. The runs are grouped into one path for each alpha value.
std::string symbolic_svg(const Image& image) {
  // Runs of equal opacity along each row, one path per opacity.
  std::map<std::uint8_t, std::string> paths;
  const auto alpha = [&](std::uint32_t x, std::uint32_t y) {
    // Byte 3 of each RGBA pixel. The index is computed in size_t, so large images do not wrap
    // 32-bit arithmetic.
    return image.rgba[(std::size_t{y} * image.width + x) * 4 + 3];
  };
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width;) {
      const std::uint8_t a = alpha(x, y);
      std::uint32_t end = x + 1;
      while (end < image.width && alpha(end, y) == a) ++end;
      // Transparent runs draw nothing. A run of alpha 255 over x 1 to 2 on row 2 adds "M1
      // 2h2v1h-2z".
      if (a != 0) {
        const std::string run = std::to_string(end - x);
        paths[a] += "M" + std::to_string(x) + " " + std::to_string(y) + "h" + run + "v1h-" + run + "z";
      }
      x = end;
    }
  }
  const std::string w = std::to_string(image.width), h = std::to_string(image.height);
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
                    "\" viewBox=\"0 0 " + w + " " + h + "\">\n";
  for (const auto& [a, d] : paths) {
    char opacity[16];
    // Three significant digits: alpha 128 gives "0.502" and alpha 255 gives "1".
    std::snprintf(opacity, sizeof opacity, "%.3g", a / 255.0);
    svg += "<path fill-opacity=\"" + std::string(opacity) + "\" d=\"" + d + "\"/>\n";
  }
  return svg + "</svg>\n";
}

}  // namespace platform::gtk
