// Services of the desktop around the windows: folders, the command line, the
// launcher badge and the global shortcut.

#include "gtk/gtk_backend.hpp"

namespace platform::gtk {

namespace {

std::string take_message(GError* error) {
  std::string message = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return message;
}

}  // namespace

GDBusConnection* GtkBackend::session_bus() { return bus_; }

Result<std::filesystem::path> GtkBackend::user_config_dir() {
  return std::filesystem::path(g_get_user_config_dir());
}

std::vector<std::string> GtkBackend::launch_args() {
  if (argv_.empty()) return {};
  return {argv_.begin() + 1, argv_.end()};
}

// The launcher reads the count from a signal keyed by the application's desktop entry.
Status GtkBackend::set_badge_count(std::string_view label, std::optional<std::int64_t> count) {
  if (!window_exists(label)) return error("window `" + std::string(label) + "` not found");
  GDBusConnection* bus = session_bus();
  if (!bus) return error("no session bus to show the badge on");
  const std::string entry = "application://" + core_->config().identifier + ".desktop";
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(count.value_or(0)));
  // A count of nothing is no badge at all.
  g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(count.value_or(0) > 0));
  const gchar* path = g_application_get_dbus_object_path(G_APPLICATION(app_));
  GError* error = nullptr;
  if (!g_dbus_connection_emit_signal(bus, nullptr, path ? path : "/",
                                     "com.canonical.Unity.LauncherEntry", "Update",
                                     g_variant_new("(sa{sv})", entry.c_str(), &properties), &error))
    return platform::error("failed to set the badge: " + take_message(error));
  return {};
}

Status GtkBackend::register_global_shortcut(const std::string& text,
                                            const Accelerator& accelerator) {
  return on_main<Status>([&]() -> Status {
    if (!shortcuts_)
      shortcuts_ = std::make_unique<GlobalShortcuts>(
          [this](const std::string& shortcut, ShortcutState state) {
            core_->global_shortcut(shortcut, state);
          });
    return shortcuts_->grab(text, accelerator);
  });
}

}  // namespace platform::gtk
