// A menu as dbusmenu items, the form in which the tray host reads the tray
// icon's menu and sends back what the user chose.

#include <libdbusmenu-glib/client.h>
#include <libdbusmenu-glib/menuitem.h>

#include "gtk/keys.hpp"
#include "gtk/menus.hpp"
#include "gtk/status_notifier.hpp"

namespace platform::gtk {

namespace {

// The host reads "_" as the mark of an access key; a doubled one is shown as itself.
std::string escaped(const std::string& label) {
  std::string out;
  for (char c : label) {
    if (c == '_') out += '_';
    out += c;
  }
  return out;
}

// One key combination: its modifiers by their dbusmenu names, then the key.
GVariant* shortcut(const Accelerator& accelerator) {
  guint key = keyval_for(accelerator.key);
  // A key with no keyval yields no shortcut, and the caller then leaves the item without the
  // property.
  if (key == 0) return nullptr;
  GVariantBuilder keys;
  g_variant_builder_init(&keys, G_VARIANT_TYPE("as"));
  // Modifiers go in this fixed order whatever order the accelerator gave, and the key name always
  // comes last, so Shift+Control+A lists the Control name, then Shift, then the key.
  constexpr std::pair<std::uint32_t, const char*> kNames[] = {
      {modifier::kControl, DBUSMENU_MENUITEM_SHORTCUT_CONTROL},
      {modifier::kAlt, DBUSMENU_MENUITEM_SHORTCUT_ALT},
      {modifier::kShift, DBUSMENU_MENUITEM_SHORTCUT_SHIFT},
      {modifier::kSuper, DBUSMENU_MENUITEM_SHORTCUT_SUPER},
  };
  for (const auto& [bit, name] : kNames)
    if (accelerator.modifiers & bit) g_variant_builder_add(&keys, "s", name);
  g_variant_builder_add(&keys, "s", gdk_keyval_name(key));
  GVariantBuilder combinations;
  // The property is a list of combinations, but only one combination is ever put in it.
  g_variant_builder_init(&combinations, G_VARIANT_TYPE("aas"));
  g_variant_builder_add_value(&combinations, g_variant_builder_end(&keys));
  return g_variant_builder_end(&combinations);
}

void on_activated(DbusmenuMenuitem*, guint, gpointer data) {
  // The host's timestamp is ignored, and the action runs with a null argument.
  static_cast<MenuAction*>(data)->run(nullptr);
}

void labelled(DbusmenuMenuitem* item, const std::string& label, bool enabled) {
  dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, escaped(label).c_str());
  dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_ENABLED, enabled);
}

void chosen(DbusmenuMenuitem* item, MenuAction action) {
  // The action is moved to the heap and owned by the signal connection, whose destroy notify
  // deletes it when the item is finalized.
  g_signal_connect_data(item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(on_activated),
                        new MenuAction(std::move(action)),
                        [](gpointer data, GClosure*) { delete static_cast<MenuAction*>(data); },
                        GConnectFlags{});
}

void fill(DbusmenuMenuitem* parent, const std::vector<MenuEntry>& entries, GtkMenus& menus) {
  for (const auto& entry : entries) {
    DbusmenuMenuitem* item = dbusmenu_menuitem_new();
    if (auto* own = std::get_if<MenuItem>(&entry.value)) {
      labelled(item, own->label, own->enabled);
      if (own->accelerator)
        if (GVariant* keys = shortcut(*own->accelerator))
          dbusmenu_menuitem_property_set_variant(item, DBUSMENU_MENUITEM_PROP_SHORTCUT, keys);
      chosen(item, {&menus, own->id});
    } else if (auto* predefined = std::get_if<PredefinedItem>(&entry.value)) {
      labelled(item, predefined_label(*predefined), true);
      chosen(item, {&menus, *predefined});
    } else if (auto* submenu = std::get_if<Submenu>(&entry.value)) {
      labelled(item, submenu->title, submenu->enabled);
      // A submenu recurses and gets no activation handler, so choosing it only opens it.
      fill(item, submenu->entries, menus);
    } else {
      // Any other entry kind becomes a separator with no label and no handler.
      dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_TYPE, DBUSMENU_CLIENT_TYPES_SEPARATOR);
    }
    dbusmenu_menuitem_child_append(parent, item);
    // Appending gives the parent its own reference, so dropping ours leaves the parent as the
    // item's owner.
    g_object_unref(item);
  }
}

}  // namespace

// The caller owns the returned root. The root carries no properties of its own, only the children.
DbusmenuMenuitem* dbusmenu_tree(const Menu& menu, GtkMenus& menus) {
  DbusmenuMenuitem* root = dbusmenu_menuitem_new();
  fill(root, menu, menus);
  return root;
}

}  // namespace platform::gtk
