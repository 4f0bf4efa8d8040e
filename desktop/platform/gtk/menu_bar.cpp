// The application's menu as a GtkMenuBar at the top of the windows that ask
// for one. Its accelerators live in one group that every window of the
// application carries, so they work whichever window has the focus, the
// window without a bar and a hidden main window included: an accelerator bound
// to a menu item would only fire while that item's window is on screen.

#include <utility>

#include "gtk/gtk_backend.hpp"
#include "gtk/keys.hpp"
#include "gtk/menus.hpp"
#include "gtk/status_notifier.hpp"

namespace platform::gtk {

namespace {

// Per-window data: the box a bar goes into, set only for windows that asked for a bar, and the bar
// currently in it.
constexpr const char* kBarBoxKey = "platform-menu-box";
constexpr const char* kBarKey = "platform-menu-bar";

// Destroy notify for the closures and signal handlers: each owns its heap MenuAction, and it is
// deleted when the closure is finalized.
void free_action(gpointer data, GClosure*) { delete static_cast<MenuAction*>(data); }

gboolean on_accelerator(GtkAccelGroup*, GObject* acceleratable, guint, GdkModifierType, gpointer data) {
  // The acceleratable is the window carrying the group; null lets perform fall back to the active
  // window. TRUE stops the key from reaching the page.
  static_cast<MenuAction*>(data)->run(GTK_IS_WINDOW(acceleratable) ? GTK_WINDOW(acceleratable) : nullptr);
  return TRUE;
}

std::optional<Accelerator> accelerator_of(const MenuEntry& entry) {
  // An own item's accelerator is already parsed; a standard item's comes from its spec text, such
  // as "Ctrl+Q", parsed here.
  if (auto* item = std::get_if<MenuItem>(&entry.value)) return item->accelerator;
  if (auto* item = std::get_if<PredefinedItem>(&entry.value)) {
    const char* text = predefined_spec(item->kind).accelerator;
    if (!text) return std::nullopt;
    auto parsed = parse_accelerator(text);
    return parsed ? std::optional<Accelerator>(*parsed) : std::nullopt;
  }
  return std::nullopt;
}

MenuAction action_of(GtkMenus& menus, const MenuEntry& entry) {
  if (auto* item = std::get_if<MenuItem>(&entry.value)) return {&menus, item->id};
  // Reached only for entries that are not submenus or separators, so the get does not throw.
  return {&menus, std::get<PredefinedItem>(entry.value)};
}

// Enabled entries only: a disabled submenu disables what it holds.
void connect_accelerators(GtkAccelGroup* group, GtkMenus& menus, const std::vector<MenuEntry>& entries) {
  for (const auto& entry : entries) {
    if (auto* submenu = std::get_if<Submenu>(&entry.value)) {
      if (submenu->enabled) connect_accelerators(group, menus, submenu->entries);
      continue;
    }
    // Disabled own items get no key. Standard items are always enabled, as fill shows by passing
    // true.
    if (auto* item = std::get_if<MenuItem>(&entry.value); item && !item->enabled) continue;
    auto accelerator = accelerator_of(entry);
    if (!accelerator) continue;
    guint key = keyval_for(accelerator->key);
    // A key name keyval_for does not know is dropped without a binding.
    if (key == 0) continue;
    // The closure owns a fresh MenuAction, which free_action deletes once the group lets go of the
    // closure.
    GClosure* closure = g_cclosure_new(G_CALLBACK(on_accelerator), new MenuAction(action_of(menus, entry)),
                                       free_action);
    gtk_accel_group_connect(group, key, gdk_modifiers(accelerator->modifiers), GTK_ACCEL_VISIBLE, closure);
  }
}

GtkWidget* labelled_item(const std::string& label, bool enabled, const std::optional<Accelerator>& accelerator) {
  GtkWidget* item = gtk_menu_item_new_with_label(label.c_str());
  gtk_widget_set_sensitive(item, enabled);
  // This only shows the keys beside the label; they fire through the shared group, not through the
  // item.
  if (accelerator)
    if (guint key = keyval_for(accelerator->key))
      gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(item))), key,
                                gdk_modifiers(accelerator->modifiers));
  return item;
}

void fill(GtkMenuShell* shell, GtkMenus& menus, const std::vector<MenuEntry>& entries) {
  for (const auto& entry : entries) {
    GtkWidget* widget = nullptr;
    if (auto* submenu = std::get_if<Submenu>(&entry.value)) {
      widget = labelled_item(submenu->title, submenu->enabled, std::nullopt);
      GtkWidget* menu = gtk_menu_new();
      fill(GTK_MENU_SHELL(menu), menus, submenu->entries);
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), menu);
    } else if (std::holds_alternative<Separator>(entry.value)) {
      widget = gtk_separator_menu_item_new();
    } else {
      auto* item = std::get_if<MenuItem>(&entry.value);
      widget = item ? labelled_item(item->label, item->enabled, item->accelerator)
                    : labelled_item(predefined_label(std::get<PredefinedItem>(entry.value)), true,
                                    accelerator_of(entry));
      // A click passes no window, so a standard item acts on the application's active window.
      g_signal_connect_data(widget, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                              static_cast<MenuAction*>(data)->run(nullptr);
                            }),
                            new MenuAction(action_of(menus, entry)), free_action, GConnectFlags{});
    }
    gtk_menu_shell_append(shell, widget);
  }
}

}  // namespace

void MenuAction::run(GtkWindow* window) const {
  // Own items go to the application's handler by id; standard items are performed here.
  if (auto* id = std::get_if<std::string>(&what)) menus->activated(*id);
  else menus->perform(std::get<PredefinedItem>(what), window);
}

GtkMenus::GtkMenus(GtkBackend& backend) : backend_(backend) {}

GtkMenus::~GtkMenus() {
  // Drops the destroy handlers attach_window connected with this as data, so a later window
  // destroy cannot call back into a dead object.
  for (GtkWindow* window : windows_) g_signal_handlers_disconnect_by_data(window, this);
  if (accelerators_) g_object_unref(accelerators_);
}

void GtkMenus::on_menu_event(MenuEventHandler handler) {
  backend_.run_on_main([&] { handler_ = std::move(handler); });
}

void GtkMenus::activated(const std::string& id) {
  // With no handler set, choosing an own item does nothing.
  if (handler_) handler_(backend_.core().app(), MenuEvent{id});
}

Status GtkMenus::set_app_menu(const Menu& menu) {
  // Checked before the hop to the main thread, so a bad menu changes nothing.
  for (const auto& entry : menu)
    if (!std::holds_alternative<Submenu>(entry.value))
      return error("the application's menu holds submenus only");
  return backend_.on_main<Status>([&]() -> Status {
    // The new group is built in full before any window sees it. Each window then swaps the old
    // group for the new one and gets a rebuilt bar.
    GtkAccelGroup* previous = accelerators_;
    accelerators_ = gtk_accel_group_new();
    connect_accelerators(accelerators_, *this, menu);
    // Set before install_bar, which does nothing without a menu.
    app_menu_ = menu;
    for (GtkWindow* window : windows_) {
      if (previous) gtk_window_remove_accel_group(window, previous);
      gtk_window_add_accel_group(window, accelerators_);
      install_bar(window);
    }
    // Dropping the last reference to the old group frees its closures and their MenuActions.
    if (previous) g_object_unref(previous);
    return {};
  });
}

int GtkMenus::attach_window(GtkWindow* window, GtkBox* box, WebKitWebView* view, bool menu_bar) {
  windows_.push_back(window);
  // Swapped, so this arrives first and the dying window second.
  g_signal_connect_swapped(window, "destroy", G_CALLBACK(+[](GtkMenus* self, GtkWindow* w) {
    self->forget_window(w);
  }), this);
  // perform reads this to send editing commands to the window's page.
  g_object_set_data(G_OBJECT(window), kWindowViewKey, view);
  if (accelerators_) gtk_window_add_accel_group(window, accelerators_);
  if (!menu_bar) return 0;
  // Kept so that install_bar can rebuild the bar whenever the menu changes.
  g_object_set_data(G_OBJECT(window), kBarBoxKey, box);
  install_bar(window);
  auto* bar = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), kBarKey));
  // No menu has been set yet, so there is no bar and it adds no height.
  if (!bar) return 0;
  int natural = 0;
  gtk_widget_get_preferred_height(bar, nullptr, &natural);
  return natural;
}

void GtkMenus::install_bar(GtkWindow* window) {
  auto* box = static_cast<GtkBox*>(g_object_get_data(G_OBJECT(window), kBarBoxKey));
  // Windows without a bar, and any window before the first menu, are left alone.
  if (!box || !app_menu_) return;
  if (auto* old = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), kBarKey)))
    gtk_widget_destroy(old);
  GtkWidget* bar = gtk_menu_bar_new();
  fill(GTK_MENU_SHELL(bar), *this, *app_menu_);
  gtk_box_pack_start(box, bar, FALSE, FALSE, 0);
  // Moved to the front so the bar sits above whatever the box already holds.
  gtk_box_reorder_child(box, bar, 0);
  gtk_widget_show_all(bar);
  g_object_set_data(G_OBJECT(window), kBarKey, bar);
}

void GtkMenus::forget_window(GtkWindow* window) {
  // Leaves the accelerator group and bar to the dying window; only this list forgets it.
  std::erase(windows_, window);
}

}  // namespace platform::gtk
