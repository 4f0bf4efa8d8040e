// Building a window: a GtkWindow holding one web view on an application page,
// and the signals through which the core hears what happens to it.

#include <cmath>

#include "gtk/gtk_backend.hpp"
#include "gtk/ipc.hpp"
#include "platform/navigation.hpp"
#include "platform/protocols.hpp"

namespace platform::gtk {

namespace {

// Platform scripts go into the application's own pages only, never into a
// remote page that a window might end up showing.
const std::string kAppPages = std::string(kAppOrigin) + "/*";

WebKitUserContentManager* page_scripts(const Core& core, const WindowOptions& options) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const gchar* const allow[] = {kAppPages.c_str(), nullptr};
  auto add = [&](const std::string& source) {
    if (source.empty()) return;
    WebKitUserScript* script = webkit_user_script_new(
        source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  };
  add(ipc_bridge_script(options.label));
  for (const auto& script : options.init_scripts) add(script);
  for (const auto& plugin : core.plugins()) add(plugin.page_script);
  return content;
}

std::string page_address(std::string_view url) {
  while (url.starts_with('/')) url.remove_prefix(1);
  return std::string(kAppOrigin) + "/" + std::string(url);
}

int logical(double size) { return static_cast<int>(std::lround(size)); }

// The window-manager functions on offer, listed one by one: some window
// managers read GDK_FUNC_ALL as "everything" and skip its exclusions.
GdkWMFunction wm_functions(const WindowOptions& o) {
  int on = GDK_FUNC_MOVE | (o.resizable ? GDK_FUNC_RESIZE : 0) |
           (o.minimizable ? GDK_FUNC_MINIMIZE : 0) | (o.maximizable ? GDK_FUNC_MAXIMIZE : 0) |
           (o.closable ? GDK_FUNC_CLOSE : 0);
  return static_cast<GdkWMFunction>(on);
}

NativeWindow& of(gpointer data) { return *static_cast<NativeWindow*>(data); }

// Remembers where the window is and tells the core what changed, in the
// units the window-state geometry uses.
gboolean on_configure(GtkWidget* widget, GdkEvent*, gpointer data) {
  if (!gtk_widget_get_mapped(widget)) return FALSE;
  NativeWindow& w = of(data);
  std::pair<int, int> position, size;
  gtk_window_get_position(GTK_WINDOW(widget), &position.first, &position.second);
  gtk_window_get_size(GTK_WINDOW(widget), &size.first, &size.second);
  w.last_position = position;
  const std::string label = w.label;
  Core& core = w.backend->core();
  const bool moved = w.reported_position != position;
  const bool resized = w.reported_size != size;
  w.reported_position = position;
  w.reported_size = size;
  // The core's handlers may end the window; nothing of it is read after them.
  if (moved) core.window_moved(label, position.first, position.second);
  if (resized) core.window_resized(label, size.first, size.second);
  return FALSE;
}

gboolean center_if_asked(GtkWidget* widget, GdkEvent*, gpointer data) {
  NativeWindow& w = of(data);
  if (w.center_when_mapped) {
    w.center_when_mapped = false;
    (void)center_window(GTK_WINDOW(widget));
  }
  return FALSE;
}

void connect_window_signals(NativeWindow& w) {
  g_signal_connect(w.window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer d) {
    of(d).backend->close_window(of(d));
    return TRUE;
  }), &w);
  g_signal_connect(w.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer d) {
    of(d).backend->on_window_destroyed(of(d));
  }), &w);
  g_signal_connect(w.window, "focus-in-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer d) {
    of(d).backend->core().window_focus_changed(of(d).label, true);
    return FALSE;
  }), &w);
  g_signal_connect(w.window, "focus-out-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer d) {
    of(d).backend->core().window_focus_changed(of(d).label, false);
    return FALSE;
  }), &w);
  g_signal_connect(w.window, "configure-event", G_CALLBACK(on_configure), &w);
  g_signal_connect(w.window, "map-event", G_CALLBACK(center_if_asked), &w);
  g_signal_connect(w.window, "window-state-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* e, gpointer d) {
                     NativeWindow& w = of(d);
                     w.minimized = e->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
                     w.maximized = e->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
                     w.fullscreen = e->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
                     return FALSE;
                   }),
                   &w);
}

// The window stays on the application: a navigation elsewhere, and any
// page's request for a window of its own, goes to the opener or nowhere.
// WebKit does not say which frame a navigation is for; the application's
// pages let their frames load nothing but about:blank (their content policy
// stops the rest before it gets here), so one rule serves every frame.
gboolean decide_navigation(WebKitWebView*, WebKitPolicyDecision* decision,
                           WebKitPolicyDecisionType type, gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  if (uri && window_navigation(of(data).backend->core(), of(data).label, uri, new_window))
    webkit_policy_decision_use(decision);
  else
    webkit_policy_decision_ignore(decision);
  return TRUE;
}

// A script's window.open (with the user's click: WebKit blocks it otherwise)
// asks for a view of its own here rather than through decide-policy.
GtkWidget* refuse_new_view(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (uri) window_navigation(of(data).backend->core(), of(data).label, uri, true);
  return nullptr;
}

void connect_view_signals(NativeWindow& w) {
  // A committed load means the previous page is gone, and its listeners with it.
  g_signal_connect(w.view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer d) {
                     if (event == WEBKIT_LOAD_COMMITTED)
                       of(d).backend->core().page_unloaded(of(d).label);
                   }),
                   &w);
  g_signal_connect(w.view, "decide-policy", G_CALLBACK(decide_navigation), &w);
  g_signal_connect(w.view, "create", G_CALLBACK(refuse_new_view), &w);
}

// `bar` is the height of the menu bar above the view: the view keeps the size asked for.
void apply_options(NativeWindow& w, const WindowOptions& o, int bar) {
  GtkWindow* window = w.window;
  gtk_window_set_title(window, o.title.c_str());
  const int width = logical(o.inner_size.width);
  const int height = logical(o.inner_size.height);
  gtk_window_set_default_size(window, width, height + bar);
  // A window that cannot be resized takes its size from what it holds.
  if (!o.resizable) gtk_widget_set_size_request(GTK_WIDGET(w.view), width, height);
  gtk_window_set_resizable(window, o.resizable);
  if (o.min_inner_size) {
    GdkGeometry hints{};
    hints.min_width = logical(o.min_inner_size->width);
    hints.min_height = logical(o.min_inner_size->height) + bar;
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_decorated(window, o.decorations);
  gtk_window_set_deletable(window, o.closable);
  gtk_window_set_keep_above(window, o.always_on_top);
  if (o.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_widget_realize(GTK_WIDGET(window));
  if (!o.resizable || !o.minimizable || !o.maximizable || !o.closable)
    gdk_window_set_functions(gtk_widget_get_window(GTK_WIDGET(window)), wm_functions(o));
}

}  // namespace

Status GtkBackend::create_window(const WindowOptions& options) {
  return on_main<Status>([&] { return build_window(options); });
}

Status GtkBackend::build_window(const WindowOptions& o) {
  if (windows_.count(o.label)) return error("a window with label `" + o.label + "` already exists");
  if (!context_) return error("the application is not running");

  auto owned = std::make_unique<NativeWindow>();
  NativeWindow& w = *owned;
  w.backend = this;
  w.label = o.label;
  w.resizable = o.resizable;

  WebKitUserContentManager* content = page_scripts(*core_, o);
  w.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                        "user-content-manager", content, nullptr));
  g_object_unref(content);
  // A page restored from the back-forward cache would keep its page-side
  // listeners while the core has dropped them with the committed load, and
  // it never announces itself again, so its calls would count as remote.
  webkit_settings_set_enable_page_cache(webkit_web_view_get_settings(w.view), FALSE);
  w.window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_application(w.window, app_);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_end(GTK_BOX(box), GTK_WIDGET(w.view), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(w.window), box);
  gtk_widget_show_all(box);
  const int bar = menus_->attach_window(w.window, GTK_BOX(box), w.view, o.menu_bar);
  gtk_widget_grab_focus(GTK_WIDGET(w.view));
  apply_options(w, o, bar);
  connect_window_signals(w);
  connect_view_signals(w);
  ipc_attach_view(w.view, *core_, w.label);
  windows_.emplace(o.label, std::move(owned));

  webkit_web_view_load_uri(w.view, page_address(o.url).c_str());
  // Before the first show, so that restored geometry is what appears.
  core_->window_created(o.label);

  NativeWindow* built = find(o.label);
  if (!built || !o.visible) return {};
  if (o.focused) {
    present_window(*built);
  } else {
    gtk_window_set_focus_on_map(built->window, FALSE);
    gtk_widget_show(GTK_WIDGET(built->window));
  }
  return {};
}

void GtkBackend::close_window(NativeWindow& w) {
  const std::string label = w.label;
  if (core_->window_close_requested(label)) return;
  // The close handler may have done anything, the window's end included.
  if (NativeWindow* still = find(label)) gtk_widget_destroy(GTK_WIDGET(still->window));
}

void GtkBackend::on_window_destroyed(NativeWindow& w) {
  const std::string label = w.label;
  // The view outlives this signal by a little; nothing may reach the record after it goes.
  g_signal_handlers_disconnect_by_data(w.view, &w);
  g_signal_handlers_disconnect_by_data(w.window, &w);
  windows_.erase(label);
  core_->window_destroyed(label);
  if (windows_.empty()) raise_exit_request(std::nullopt);
}

}  // namespace platform::gtk
