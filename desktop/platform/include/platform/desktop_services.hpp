#pragma once
// What the desktop around the windows offers the plug-ins: notifications, the
// default handlers of addresses, and the program file itself. Nothing here
// waits on the desktop: answers that need it (the session bus, a launched
// handler) come later through a callback, on the main thread.

#include <filesystem>
#include <functional>
#include <string>

#include "platform/result.hpp"

namespace platform {

struct Notification {
  std::string title;
  std::string body;
};

class DesktopServices {
 public:
  virtual ~DesktopServices() = default;

  // Whether the desktop has a notification service, running or ready to start.
  virtual void notifications_available(std::function<void(bool)> done) = 0;
  virtual void notify(Notification notification, std::function<void(Status)> done) = 0;
  // Hands the address to the desktop's default handler for its scheme. The
  // caller has checked it; it reaches the handler as one argument, never
  // through a shell.
  virtual void open_url(std::string url, std::function<void(Status)> done) = 0;
  // The program file this process was started from, as named at start: an
  // update replaces that file, and a restart runs it again.
  virtual Result<std::filesystem::path> executable() = 0;
};

}  // namespace platform
