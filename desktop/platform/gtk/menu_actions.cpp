// The standard items: their labels, keys and what they do. Each acts on the
// window where its keys were pressed or, chosen from a menu, on the window the
// application last had the focus in.

#include <array>

#include "gtk/gtk_backend.hpp"
#include "gtk/menus.hpp"

namespace platform::gtk {

namespace {

constexpr std::array<PredefinedSpec, 12> kSpecs{{
    {"About", nullptr},
    {"Quit", "Ctrl+Q"},
    {"Close Window", "Ctrl+W"},
    {"Undo", "Ctrl+Z"},
    {"Redo", "Ctrl+Shift+Z"},
    {"Cut", "Ctrl+X"},
    {"Copy", "Ctrl+C"},
    {"Paste", "Ctrl+V"},
    {"Select All", "Ctrl+A"},
    {"Fullscreen", "F11"},
    {"Minimize", nullptr},
    {"Maximize", nullptr},
}};

// The page's own editing, through the commands WebKit offers for it.
const char* editing_command(PredefinedKind kind) {
  switch (kind) {
    case PredefinedKind::Undo: return WEBKIT_EDITING_COMMAND_UNDO;
    case PredefinedKind::Redo: return WEBKIT_EDITING_COMMAND_REDO;
    case PredefinedKind::Cut: return WEBKIT_EDITING_COMMAND_CUT;
    case PredefinedKind::Copy: return WEBKIT_EDITING_COMMAND_COPY;
    case PredefinedKind::Paste: return WEBKIT_EDITING_COMMAND_PASTE;
    case PredefinedKind::SelectAll: return WEBKIT_EDITING_COMMAND_SELECT_ALL;
    default: return nullptr;
  }
}

bool has_state(GtkWindow* window, GdkWindowState state) {
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  return native && (gdk_window_get_state(native) & state);
}

}  // namespace

const PredefinedSpec& predefined_spec(PredefinedKind kind) { return kSpecs.at(static_cast<std::size_t>(kind)); }

std::string predefined_label(const PredefinedItem& item) {
  if (item.kind == PredefinedKind::About && !item.about_name.empty()) return "About " + item.about_name;
  return predefined_spec(item.kind).label;
}

void GtkMenus::perform(const PredefinedItem& item, GtkWindow* window) {
  if (!window) window = gtk_application_get_active_window(backend_.application());
  switch (item.kind) {
    case PredefinedKind::About: {
      const ShellConfig& config = backend_.core().config();
      const std::string& name = item.about_name.empty() ? config.product_name : item.about_name;
      gtk_show_about_dialog(window, "program-name", name.c_str(), "version", config.version.c_str(),
                            nullptr);
      return;
    }
    // An exit request with a code: the application lets it through.
    case PredefinedKind::Quit: backend_.request_exit(0); return;
    default: break;
  }
  if (!window) return;
  if (const char* command = editing_command(item.kind)) {
    if (auto* view = static_cast<WebKitWebView*>(g_object_get_data(G_OBJECT(window), kWindowViewKey)))
      webkit_web_view_execute_editing_command(view, command);
    return;
  }
  switch (item.kind) {
    // As the user's close: the application decides what closing means.
    case PredefinedKind::CloseWindow: gtk_window_close(window); break;
    case PredefinedKind::Fullscreen:
      if (has_state(window, GDK_WINDOW_STATE_FULLSCREEN)) gtk_window_unfullscreen(window);
      else gtk_window_fullscreen(window);
      break;
    case PredefinedKind::Minimize: gtk_window_iconify(window); break;
    case PredefinedKind::Maximize:
      if (has_state(window, GDK_WINDOW_STATE_MAXIMIZED)) gtk_window_unmaximize(window);
      else gtk_window_maximize(window);
      break;
    default: break;
  }
}

}  // namespace platform::gtk
