#pragma once
// The desktop's services on a freedesktop session: notifications over the
// session bus, addresses through GIO's default handlers, fetching with libsoup.

#include <gio/gio.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/desktop_services.hpp"

namespace platform::gtk {

class GtkDesktopServices final : public DesktopServices {
 public:
  struct Identity {
    std::string app_name;    // shown by the notification server
    std::string desktop_id;  // the desktop entry and icon name, without ".desktop"
  };
  // `bus` and `identity` are asked at each use: the application registers on
  // the bus and learns its configuration after this object exists.
  GtkDesktopServices(std::function<GDBusConnection*()> bus, std::function<Identity()> identity);

  void notifications_available(std::function<void(bool)> done) override;
  void notify(Notification notification, std::function<void(Status)> done) override;
  void open_url(std::string url, std::function<void(Status)> done) override;
  Result<std::filesystem::path> executable() override { return executable_; }
  Result<std::string> http_get(const HttpGet& request) override;  // http_get.cpp

 private:
  std::function<GDBusConnection*()> bus_;
  std::function<Identity()> identity_;
  Result<std::filesystem::path> executable_;
};

}  // namespace platform::gtk
