// What the core asks of existing windows: operations, state, geometry, events.

#include <tuple>

#include "gtk/gtk_backend.hpp"
#include "gtk/ipc.hpp"
#include "platform/plugins.hpp"

namespace platform::gtk {

namespace {

Status missing_window(std::string_view label) {
  return error("window `" + std::string(label) + "` not found");
}

// The monitor holding the native window is tried first, then the primary monitor, then the first
// one. The result is null only when all three fail, for example before realisation on a display
// with no monitors.
GdkMonitor* monitor_of(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  GdkMonitor* monitor = native ? gdk_display_get_monitor_at_window(display, native) : nullptr;
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  return monitor;
}

}  // namespace

// The window is centred within the work area, not the full monitor. For example, with a work area
// at x 0 and 1920 wide and a window 800 wide, x becomes 0 + (1920 - 800) / 2 = 560.
Status center_window(GtkWindow* window) {
  GdkMonitor* monitor = monitor_of(window);
  if (!monitor) return error("no monitor to centre the window on");
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  int width = 0;
  int height = 0;
  gtk_window_get_size(window, &width, &height);
  // The frame counts too, once the window manager has put one around the window.
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  if (native && gtk_widget_get_mapped(GTK_WIDGET(window))) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(native, &frame);
    width = frame.width;
    height = frame.height;
  }
  // Integer division rounds an odd leftover down; a window larger than the work area gets a
  // position before the area's origin.
  gtk_window_move(window, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
  return {};
}

namespace {

void print(NativeWindow& w) {
  WebKitPrintOperation* operation = webkit_print_operation_new(w.view);
  webkit_print_operation_run_dialog(operation, w.window);
  g_object_unref(operation);
}

// The page asks after its mouse-down has been delivered, so the press is
// read back from the pointer: released meanwhile, there is nothing to follow,
// and a move begun then would chase a pointer with no button down.
Status begin_move_drag(NativeWindow& w) {
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(w.window));
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(w.window)));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  // Without a native window or a pointer device there is no drag to start, which is an error. A
  // released button, by contrast, is a quiet success.
  if (!native || !pointer) return error("the window cannot be dragged: no pointer");
  GdkModifierType state{};
  gdk_window_get_device_position(native, pointer, nullptr, nullptr, &state);
  if (!(state & GDK_BUTTON1_MASK)) return {};
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  guint32 now = x11_server_time(GTK_WIDGET(w.window));
  // A server time of 0 means none could be read, so GDK's current-time marker is used instead.
  gtk_window_begin_move_drag(w.window, GDK_BUTTON_PRIMARY, x, y, now ? now : GDK_CURRENT_TIME);
  return {};
}

}  // namespace

void present_window(NativeWindow& w) {
  // Focus on map is set back to TRUE here, because Show clears it. A window first shown hidden and
  // then focused does take focus when mapped.
  gtk_window_set_focus_on_map(w.window, TRUE);
  // A request without a fresh timestamp is one the window manager may ignore
  // as focus stealing; the window has no input event of its own to take one from.
  if (guint32 now = x11_server_time(GTK_WIDGET(w.window))) gtk_window_present_with_time(w.window, now);
  else gtk_window_present(w.window);
}

// Every shown caller runs this inside a main-thread lambda, so windows_ is only read from the main
// thread.
NativeWindow* GtkBackend::find(std::string_view label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

bool GtkBackend::window_exists(std::string_view label) {
  bool exists = false;
  run_on_main([&] { exists = find(label) != nullptr; });
  return exists;
}

std::vector<std::string> GtkBackend::window_labels() {
  std::vector<std::string> labels;
  run_on_main([&] {
    for (const auto& [label, w] : windows_) labels.push_back(label);
  });
  return labels;
}

Status GtkBackend::window_do(std::string_view label, WindowOp op) {
  return on_main<Status>([&]() -> Status {
    NativeWindow* w = find(label);
    if (!w) return missing_window(label);
    return do_op(*w, op);
  });
}

Status GtkBackend::do_op(NativeWindow& w, WindowOp op) {
  switch (op) {
    case WindowOp::Unminimize: gtk_window_deiconify(w.window); break;
    case WindowOp::Show:
      // Show acts only on a hidden window, and clears focus on map so that appearing does not
      // steal focus. An already visible window is left as it is.
      if (!gtk_widget_get_visible(GTK_WIDGET(w.window))) {
        gtk_window_set_focus_on_map(w.window, FALSE);
        gtk_widget_show(GTK_WIDGET(w.window));
      }
      break;
    case WindowOp::Hide: gtk_widget_hide(GTK_WIDGET(w.window)); break;
    case WindowOp::Focus: present_window(w); break;
    case WindowOp::Center:
      // An unmapped window has no settled size or frame, so centring is deferred by flag until it
      // is mapped, and reported as success now.
      if (!gtk_widget_get_mapped(GTK_WIDGET(w.window))) {
        w.center_when_mapped = true;
        return {};
      }
      return center_window(w.window);
    case WindowOp::Close: close_window(w); break;
    case WindowOp::EnterFullscreen: gtk_window_fullscreen(w.window); break;
    case WindowOp::LeaveFullscreen: gtk_window_unfullscreen(w.window); break;
    case WindowOp::Print: print(w); break;
    case WindowOp::StartDragging: return begin_move_drag(w);
  }
  return {};
}

namespace {
// The window manager's active window, where it says: GTK's own notion drops
// while a global shortcut's key grab is active, which is exactly when the
// quick-capture toggle asks.
bool has_focus(const NativeWindow& w) {
  GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(w.window));
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GdkWindow* active = gdk_screen_get_active_window(gtk_window_get_screen(w.window));
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (!active) return gtk_window_is_active(w.window) != FALSE;
  bool focused = own && active == own;
  g_object_unref(active);
  return focused;
}
}  // namespace

Result<bool> GtkBackend::window_query(std::string_view label, WindowQuery query) {
  return on_main<Result<bool>>([&]() -> Result<bool> {
    NativeWindow* w = find(label);
    // Only the message of the not-found Status is carried into the Result's error.
    if (!w) return Error{missing_window(label).error()};
    switch (query) {
      case WindowQuery::Visible: return gtk_widget_get_visible(GTK_WIDGET(w->window)) != FALSE;
      case WindowQuery::Focused: return has_focus(*w);
      // Minimized, maximized and fullscreen come from flags kept on the window, not from a fresh
      // query.
      case WindowQuery::Minimized: return w->minimized;
      case WindowQuery::Maximized: return w->maximized;
      case WindowQuery::Fullscreen: return w->fullscreen;
    }
    return false;
  });
}

Result<WindowGeometry> GtkBackend::window_geometry(std::string_view label) {
  return on_main<Result<WindowGeometry>>([&]() -> Result<WindowGeometry> {
    NativeWindow* w = find(label);
    if (!w) return Error{missing_window(label).error()};
    WindowGeometry g;
    // A mapped window, or one with no recorded position, is asked for its position. An unmapped
    // window with a recorded position reports that position instead.
    if (gtk_widget_get_mapped(GTK_WIDGET(w->window)) || !w->last_position)
      gtk_window_get_position(w->window, &g.x, &g.y);
    else
      std::tie(g.x, g.y) = *w->last_position;
    gtk_window_get_size(w->window, &g.width, &g.height);
    g.maximized = w->maximized;
    g.fullscreen = w->fullscreen;
    g.decorated = gtk_window_get_decorated(w->window);
    return g;
  });
}

Status GtkBackend::set_window_geometry(std::string_view label, const WindowGeometry& geometry,
                                       std::uint32_t flags) {
  return on_main<Status>([&]() -> Status {
    NativeWindow* w = find(label);
    if (!w) return missing_window(label);
    return apply_geometry(*w, geometry, flags);
  });
}

Status GtkBackend::apply_geometry(NativeWindow& w, const WindowGeometry& g, std::uint32_t flags) {
  namespace flag = plugins::window_state_flags;
  // The size is checked before anything is applied, so a zero or negative size leaves every other
  // flagged field unchanged too.
  if ((flags & flag::kSize) && (g.width <= 0 || g.height <= 0))
    return error("invalid window size " + std::to_string(g.width) + "x" + std::to_string(g.height));
  if (flags & flag::kDecorations) gtk_window_set_decorated(w.window, g.decorated);
  if (flags & flag::kSize) {
    // A window that cannot be resized gets a size request on its web view instead, which sets the
    // content's minimum size.
    if (w.resizable) gtk_window_resize(w.window, g.width, g.height);
    else gtk_widget_set_size_request(GTK_WIDGET(w.view), g.width, g.height);
  }
  if (flags & flag::kPosition) gtk_window_move(w.window, g.x, g.y);
  // Each state is touched only when its flag is set, so a caller can change one field without
  // resetting the others.
  if (flags & flag::kMaximized) {
    if (g.maximized) gtk_window_maximize(w.window);
    else gtk_window_unmaximize(w.window);
  }
  if (flags & flag::kFullscreen) {
    if (g.fullscreen) gtk_window_fullscreen(w.window);
    else gtk_window_unfullscreen(w.window);
  }
  return {};
}

// Full monitor geometry is reported, not the work area. The list is empty when there is no default
// display.
std::vector<MonitorRect> GtkBackend::monitors() {
  std::vector<MonitorRect> rects;
  run_on_main([&] {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return;
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
      GdkRectangle r;
      gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &r);
      rects.push_back({r.x, r.y, r.width, r.height});
    }
  });
  return rects;
}

// The webview label is looked up among the same windows as window labels; the event then goes to
// that window's view.
Status GtkBackend::deliver_event(std::string_view webview_label, const EventDelivery& delivery) {
  return on_main<Status>([&]() -> Status {
    NativeWindow* w = find(webview_label);
    if (!w) return missing_window(webview_label);
    return ipc_deliver_event(w->view, delivery);
  });
}

}  // namespace platform::gtk
