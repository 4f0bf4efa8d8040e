/*
 * Implements the desktop services over GIO and the session bus. Each public call posts its work to
 * the main thread, where bus_ is asked for the connection at that moment. The call then finishes
 * asynchronously by running done from a GIO callback. Heap state for that callback travels as the
 * user data and is freed by the callback itself. The program file is resolved once, at
 * construction, and kept in executable_.
 */
#include "gtk/desktop_services.hpp"

#include <gdk/gdk.h>

#include <memory>
#include <system_error>

#include "gtk/timers.hpp"

namespace platform::gtk {

namespace {

// The notification service's bus name and interface name are the same string; only the object path
// differs.
constexpr const char* kNotifications = "org.freedesktop.Notifications";
constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";

// Frees the error it is given, so the caller must not touch it afterwards. A null error reads as
// "unknown error".
std::string take_message(GError* error) {
  std::string message = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return message;
}

// The program file as it is named now, before an update can replace it (the
// kernel's link then points at the old, deleted file).
Result<std::filesystem::path> program_file() {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return error("cannot tell which program file runs: " + ec.message());
  return path;
}

using BusReply = std::function<void(GVariant* reply, GError* error)>;

// One asynchronous method call; `done` runs on the main thread with the reply
// (owned by the caller of done for the call's duration) or the error.
void call_bus(GDBusConnection* bus, const char* name, const char* path, const char* interface,
              const char* method, GVariant* parameters, const char* reply_type, BusReply done) {
  // A timeout of -1 means the bus default, and no cancellable is given, so the callback always
  // runs.
  g_dbus_connection_call(
      bus, name, path, interface, method, parameters, G_VARIANT_TYPE(reply_type),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Taking ownership first frees the callback state however done returns.
        std::unique_ptr<BusReply> done(static_cast<BusReply*>(data));
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        (*done)(reply, error);
        // Reply and error are freed as soon as done returns, so done must copy anything it keeps.
        if (reply) g_variant_unref(reply);
        if (error) g_error_free(error);
      },
      new BusReply(std::move(done)));
}

void call_bus_daemon(GDBusConnection* bus, const char* method, GVariant* parameters,
                     const char* reply_type, BusReply done) {
  call_bus(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
           parameters, reply_type, std::move(done));
}

// Expects a reply whose first child is a string array, as ListActivatableNames returns. The
// autoptr and autofree release the child and the array, while the strings stay owned by the
// variant.
bool lists_name(GVariant* reply, const char* name) {
  g_autoptr(GVariant) names = g_variant_get_child_value(reply, 0);
  gsize count = 0;
  g_autofree const gchar** list = g_variant_get_strv(names, &count);
  for (gsize i = 0; i < count; ++i)
    if (g_strcmp0(list[i], name) == 0) return true;
  return false;
}

}  // namespace

GtkDesktopServices::GtkDesktopServices(std::function<GDBusConnection*()> bus,
                                       std::function<Identity()> identity)
    : bus_(std::move(bus)), identity_(std::move(identity)), executable_(program_file()) {}

void GtkDesktopServices::notifications_available(std::function<void(bool)> done) {
  post_to_main([this, done = std::move(done)]() mutable {
    GDBusConnection* bus = bus_();
    // Without a bus the answer is false at once, still on the main thread.
    if (!bus) return done(false);
    // Running now, or started by the bus on the first notification.
    call_bus_daemon(bus, "NameHasOwner", g_variant_new("(s)", kNotifications), "(b)",
                    [bus, done = std::move(done)](GVariant* reply, GError*) mutable {
                      // A failed NameHasOwner call gives a null reply, so owned stays FALSE and
                      // the activatable names are checked next instead of failing.
                      gboolean owned = FALSE;
                      if (reply) g_variant_get(reply, "(b)", &owned);
                      if (owned) return done(true);
                      call_bus_daemon(bus, "ListActivatableNames", nullptr, "(as)",
                                      [done = std::move(done)](GVariant* names, GError*) {
                                        // A failed listing also gives a null reply and so counts
                                        // as no service.
                                        done(names && lists_name(names, kNotifications));
                                      });
                    });
  });
}

void GtkDesktopServices::notify(Notification notification, std::function<void(Status)> done) {
  post_to_main([this, n = std::move(notification), done = std::move(done)]() mutable {
    GDBusConnection* bus = bus_();
    if (!bus) return done(error("no session bus to show notifications on"));
    const Identity id = identity_();
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // Lets the server show the application's own name and icon.
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(id.desktop_id.c_str()));
    // Notify's arguments in order: the application name, 0 to replace nothing, the desktop id as
    // icon, title, body, an empty action list, the hints, and -1 for the server's default timeout.
    GVariant* parameters =
        g_variant_new("(susss@as@a{sv}i)", id.app_name.c_str(), 0u, id.desktop_id.c_str(),
                      n.title.c_str(), n.body.c_str(), g_variant_new_strv(nullptr, 0),
                      g_variant_builder_end(&hints), -1);
    call_bus(bus, kNotifications, kNotificationsPath, kNotifications, "Notify", parameters, "(u)",
             [done = std::move(done)](GVariant* reply, GError* error) {
               // Only success is reported. The returned notification id is not kept.
               if (reply) return done({});
               done(platform::error(std::string("failed to show a notification: ") +
                                    (error ? error->message : "no answer")));
             });
  });
}

void GtkDesktopServices::open_url(std::string url, std::function<void(Status)> done) {
  post_to_main([url = std::move(url), done = std::move(done)]() mutable {
    GdkDisplay* display = gdk_display_get_default();
    GAppLaunchContext* launch =
        display ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)) : nullptr;
    // Carries the URL for the error message, and done, across the asynchronous launch. The
    // callback takes ownership and frees it.
    struct Pending {
      std::string url;
      std::function<void(Status)> done;
    };
    g_app_info_launch_default_for_uri_async(
        url.c_str(), launch, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
          GError* error = nullptr;
          if (g_app_info_launch_default_for_uri_finish(result, &error)) return pending->done({});
          pending->done(platform::error("failed to open `" + pending->url + "`: " + take_message(error)));
        },
        new Pending{url, std::move(done)});
    // Our reference is dropped once the launch has started, and the callback never uses the
    // context.
    if (launch) g_object_unref(launch);
  });
}

}  // namespace platform::gtk
