#pragma once
// Menus and tray icons kept as plain data, for tests of what the shell builds
// and of what its listener does when the user chooses an item.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core.hpp"
#include "platform/menus.hpp"

namespace platform::mock {

struct MockTray {
  TrayIconOptions options;
  std::optional<std::string> title;
  std::string tooltip;
};

class MockMenus : public Menus {
 public:
  using Recorder = std::function<void(std::string call)>;
  explicit MockMenus(Recorder record) : record_(std::move(record)) {}
  void attach(Core& core) { core_ = &core; }

  // --- Menus -----------------------------------------------------------------
  Status set_app_menu(const Menu& menu) override;
  void on_menu_event(MenuEventHandler handler) override;
  // Reads the size from the header; the pixels stay transparent.
  Result<Image> decode_png(std::span<const std::uint8_t> bytes) override;
  Status create_tray(TrayIconOptions options) override;
  bool tray_exists(std::string_view id) override;
  Status tray_set_title(std::string_view id, std::optional<std::string> title) override;
  Status tray_set_tooltip(std::string_view id, std::string tooltip) override;

  // --- what tests set up -----------------------------------------------------
  void add_tray(std::string id);
  // Makes the named operation ("set_app_menu", "decode_png", "create_tray") fail.
  void fail(std::string operation);

  // --- what a user does --------------------------------------------------------
  // Chooses the own item `id`: the listener hears it, as from any menu.
  void simulate_activation(const std::string& id);
  void simulate_tray_event(const std::string& id, const TrayIconEvent& event);

  // --- what tests read --------------------------------------------------------
  std::optional<Menu> app_menu();
  std::optional<MockTray> tray(const std::string& id);

 private:
  Status failure(const std::string& operation);

  Recorder record_;
  Core* core_ = nullptr;
  std::mutex mutex_;
  std::optional<Menu> app_menu_;
  MenuEventHandler handler_;
  std::map<std::string, MockTray, std::less<>> trays_;
  std::set<std::string> failing_;
};

}  // namespace platform::mock
