#pragma once
// Desktop services that answer at once and remember what they were asked.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop_services.hpp"

namespace platform::mock {

class MockDesktopServices final : public DesktopServices {
 public:
  void notifications_available(std::function<void(bool)> done) override;
  void notify(Notification notification, std::function<void(Status)> done) override;
  void open_url(std::string url, std::function<void(Status)> done) override;
  Result<std::filesystem::path> executable() override;

  // --- what tests set up -----------------------------------------------------
  // No notification service: availability false, notify fails.
  void remove_notification_service();
  // The desktop has no handler for addresses: open_url fails.
  void remove_url_handlers();
  void set_executable(std::filesystem::path path);

  // --- what tests read --------------------------------------------------------
  std::vector<Notification> notifications();
  std::vector<std::string> opened();

 private:
  std::mutex mutex_;
  bool notification_service_ = true;
  bool url_handlers_ = true;
  std::optional<std::filesystem::path> executable_;
  std::vector<Notification> notifications_;
  std::vector<std::string> opened_;
};

}  // namespace platform::mock
