// Kept apart: Xlib's headers define macros (Status, Bool) that clash with the
// platform's names.

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace platform::gtk {

guint32 x11_server_time(GtkWidget* widget) {
  GdkWindow* native = gtk_widget_get_window(widget);
  return native && GDK_IS_X11_WINDOW(native) ? gdk_x11_get_server_time(native) : 0;
}

}  // namespace platform::gtk
