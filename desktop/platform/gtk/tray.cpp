// The tray icon's side of the platform's menus: one icon per application, kept
// under its id until the loop ends.

#include "gtk/gtk_backend.hpp"
#include "gtk/menus.hpp"
#include "gtk/status_notifier.hpp"

namespace platform::gtk {

namespace {

Status missing_tray(std::string_view id) {
  return error("tray icon `" + std::string(id) + "` not found");
}

// The pixbuf is reduced to a tightly packed RGBA image. One without alpha gets an added alpha
// channel; with FALSE, no colour is made transparent, so every pixel is opaque. One with alpha is
// referenced instead, so either branch leaves exactly one reference to release at the end.
Result<Image> image_from(GdkPixbuf* pixbuf) {
  GdkPixbuf* rgba = gdk_pixbuf_get_has_alpha(pixbuf) ? GDK_PIXBUF(g_object_ref(pixbuf))
                                                     : gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
  if (!rgba || gdk_pixbuf_get_bits_per_sample(rgba) != 8 || gdk_pixbuf_get_n_channels(rgba) != 4) {
    if (rgba) g_object_unref(rgba);
    return error("the image has no 8-bit RGBA form");
  }
  Image image{static_cast<std::uint32_t>(gdk_pixbuf_get_width(rgba)),
              static_cast<std::uint32_t>(gdk_pixbuf_get_height(rgba)), {}};
  const int stride = gdk_pixbuf_get_rowstride(rgba);
  const guchar* pixels = gdk_pixbuf_read_pixels(rgba);
  image.rgba.reserve(std::size_t{image.width} * image.height * 4);
  // Rows are copied one by one because the rowstride can exceed width times four. For example, a
  // 3-pixel row holds 12 bytes of pixels but may sit in a 16-byte stride; only the first 12 bytes
  // are kept.
  for (std::uint32_t y = 0; y < image.height; ++y)
    image.rgba.insert(image.rgba.end(), pixels + y * stride, pixels + y * stride + image.width * 4);
  g_object_unref(rgba);
  return image;
}

}  // namespace

Result<Image> GtkMenus::decode_png(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return platform::error("failed to decode the image: it is empty");
  GError* error = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", &error);
  GdkPixbuf* pixbuf = nullptr;
  if (loader && gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error) &&
      gdk_pixbuf_loader_close(loader, &error))
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
  else if (loader)
    gdk_pixbuf_loader_close(loader, nullptr);
  // The result starts as the error and is replaced only when a pixbuf was produced. The loader
  // owns that pixbuf, so it is converted before the loader is unreffed.
  Result<Image> image = platform::error(std::string("failed to decode the image: ") +
                                        (error ? error->message : "no picture in it"));
  if (pixbuf) image = image_from(pixbuf);
  if (error) g_error_free(error);
  if (loader) g_object_unref(loader);
  return image;
}

Status GtkMenus::create_tray(TrayIconOptions options) {
  // This runs on the main thread. At most one icon exists; a second request is refused, with a
  // message that depends on whether its id matches the existing one.
  return backend_.on_main<Status>([&]() -> Status {
    if (tray_) {
      if (tray_->id() == options.id) return error("a tray icon with id `" + options.id + "` already exists");
      return error("this desktop shows one tray icon per application");
    }
    if (!backend_.application()) return error("the application is not running");
    const ShellConfig& config = backend_.core().config();
    StatusNotifierItem::Identity identity{
        config.product_name, config.identifier,
        std::string(g_get_user_runtime_dir()) + "/" + config.identifier + "/tray-icons"};
    // The callback copies the id and shares ownership of the core, so each event reaches the
    // handler through a fresh TrayIcon handle rather than through the item itself.
    auto on_event = [core = backend_.core().shared_from_this(), id = options.id,
                     handler = options.on_event](const TrayIconEvent& event) {
      if (handler) handler(TrayIcon(core, id), event);
    };
    auto item = std::make_unique<StatusNotifierItem>(std::move(identity), options, std::move(on_event));
    GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(backend_.application()));
    // The item is kept only once it has started. On failure the unique_ptr destroys it when the
    // lambda returns, and tray_ stays empty.
    if (auto s = item->start(bus, options.menu, *this); !s) return s;
    tray_ = std::move(item);
    return {};
  });
}

bool GtkMenus::tray_exists(std::string_view id) {
  bool exists = false;
  backend_.run_on_main([&] { exists = tray_ && tray_->id() == id; });
  return exists;
}

Status GtkMenus::tray_set_title(std::string_view id, std::optional<std::string> title) {
  return backend_.on_main<Status>([&]() -> Status {
    if (!tray_ || tray_->id() != id) return missing_tray(id);
    tray_->set_title(std::move(title));
    return {};
  });
}

Status GtkMenus::tray_set_tooltip(std::string_view id, std::string tooltip) {
  return backend_.on_main<Status>([&]() -> Status {
    if (!tray_ || tray_->id() != id) return missing_tray(id);
    tray_->set_tooltip(std::move(tooltip));
    return {};
  });
}

// This drops the only icon. Afterwards every tray lookup by id reports it as missing.
void GtkMenus::shutdown() { tray_.reset(); }

}  // namespace platform::gtk
