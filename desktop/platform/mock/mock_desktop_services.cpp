/*
 * Stands in for the desktop's services in tests: every call answers at once, and the callback runs
 * on the caller's thread before the method returns. One mutex guards the switches tests flip
 * (notification service, URL handlers, program path, HTTP answer) and the lists that record what
 * was asked. The accessors return copies of those lists, so tests can read them while other
 * threads keep calling.
 */
#include "mock/mock_desktop_services.hpp"

namespace platform::mock {

void MockDesktopServices::notifications_available(std::function<void(bool)> done) {
  bool available;
  {
    std::lock_guard lock(mutex_);
    // Copied under the lock and reported after it is released, so the callback may call back into
    // this object.
    available = notification_service_;
  }
  done(available);
}

void MockDesktopServices::notify(Notification notification, std::function<void(Status)> done) {
  {
    std::lock_guard lock(mutex_);
    if (!notification_service_) {
      done(error("no notification service"));
      return;
    }
    // Recorded only when the service exists; a failed notify leaves notifications_ as it was.
    notifications_.push_back(std::move(notification));
  }
  done({});
}

void MockDesktopServices::open_url(std::string url, std::function<void(Status)> done) {
  {
    std::lock_guard lock(mutex_);
    if (!url_handlers_) {
      done(error("failed to open `" + url + "`: no handler"));
      return;
    }
    opened_.push_back(std::move(url));
  }
  done({});
}

Result<std::filesystem::path> MockDesktopServices::executable() {
  std::lock_guard lock(mutex_);
  if (!executable_) return error("no program file");
  return *executable_;
}

Result<std::string> MockDesktopServices::http_get(const HttpGet& request) {
  std::lock_guard lock(mutex_);
  // Every address is recorded, even when the answer is the default "no network" error.
  fetched_.push_back(request.url);
  return http_answer_;
}

void MockDesktopServices::remove_notification_service() {
  std::lock_guard lock(mutex_);
  notification_service_ = false;
}

void MockDesktopServices::remove_url_handlers() {
  std::lock_guard lock(mutex_);
  url_handlers_ = false;
}

void MockDesktopServices::set_executable(std::filesystem::path path) {
  std::lock_guard lock(mutex_);
  executable_ = std::move(path);
}

void MockDesktopServices::set_http_answer(Result<std::string> answer) {
  std::lock_guard lock(mutex_);
  http_answer_ = std::move(answer);
}

std::vector<Notification> MockDesktopServices::notifications() {
  std::lock_guard lock(mutex_);
  return notifications_;
}

std::vector<std::string> MockDesktopServices::opened() {
  std::lock_guard lock(mutex_);
  return opened_;
}

std::vector<std::string> MockDesktopServices::fetched() {
  std::lock_guard lock(mutex_);
  return fetched_;
}

}  // namespace platform::mock
