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
  // The answer tests set, for any address; none set: no network.
  Result<std::string> http_get(const HttpGet& request) override;

  // --- what tests set up -----------------------------------------------------
  // No notification service: availability false, notify fails.
  void remove_notification_service();
  // The desktop has no handler for addresses: open_url fails.
  void remove_url_handlers();
  void set_executable(std::filesystem::path path);
  void set_http_answer(Result<std::string> answer);

  // --- what tests read --------------------------------------------------------
  std::vector<Notification> notifications();
  std::vector<std::string> opened();
  std::vector<std::string> fetched();  // the addresses asked for

 private:
  std::mutex mutex_;
  bool notification_service_ = true;
  bool url_handlers_ = true;
  std::optional<std::filesystem::path> executable_;
  std::vector<Notification> notifications_;
  std::vector<std::string> opened_;
  Result<std::string> http_answer_ = error("no network");
  std::vector<std::string> fetched_;
};

}  // namespace platform::mock
