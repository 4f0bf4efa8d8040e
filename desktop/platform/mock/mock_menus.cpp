/*
 * Keeps the application menu and tray icons as plain data and replays user actions to the
 * listeners that the code under test registered. Each Menus call first reports its name to the
 * recorder. It then takes the mutex and checks whether the test marked that operation as failing
 * with fail(), and only after that changes state. The simulate_ methods need attach() to have set
 * the core first, since they build the app or a TrayIcon from it.
 */
#include "mock/mock_menus.hpp"

#include <algorithm>

namespace platform::mock {

namespace {
Status missing_tray(std::string_view id) {
  return error("tray icon `" + std::string(id) + "` not found");
}

std::uint32_t big_endian(std::span<const std::uint8_t> b) {
  return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}
}  // namespace

// Must be called with mutex_ held; failing_ holds the names tests passed to fail(), such as
// "create_tray".
Status MockMenus::failure(const std::string& operation) {
  if (failing_.count(operation)) return error(operation + " failed");
  return {};
}

Status MockMenus::set_app_menu(const Menu& menu) {
  // Recorded before the failure check, so a call made to fail still shows in the record.
  record_("set_app_menu");
  std::lock_guard lock(mutex_);
  if (auto s = failure("set_app_menu"); !s) return s;
  app_menu_ = menu;
  return {};
}

void MockMenus::on_menu_event(MenuEventHandler handler) {
  record_("on_menu_event");
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

Result<Image> MockMenus::decode_png(std::span<const std::uint8_t> bytes) {
  record_("decode_png");
  std::lock_guard lock(mutex_);
  if (auto s = failure("decode_png"); !s) return Error{s.error()};
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // Signature, then the IHDR chunk: length, type, width, height.
  if (bytes.size() < 24 || !std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin()))
    return error("not a PNG image");
  // Bytes 16–19 and 20–23 are the IHDR width and height; a 2×3 image, for example, gets 2*3*4 = 24
  // zero bytes of RGBA.
  Image image{big_endian(bytes.subspan(16, 4)), big_endian(bytes.subspan(20, 4)), {}};
  image.rgba.resize(std::size_t{image.width} * image.height * 4);
  return image;
}

Status MockMenus::create_tray(TrayIconOptions options) {
  record_("create_tray " + options.id);
  std::lock_guard lock(mutex_);
  if (auto s = failure("create_tray"); !s) return s;
  // Ids are unique: a second create_tray with the same id fails and keeps the first tray.
  if (trays_.count(options.id)) return error("a tray icon with id `" + options.id + "` already exists");
  MockTray tray{options, options.title, options.tooltip.value_or("")};
  trays_.emplace(options.id, std::move(tray));
  return {};
}

bool MockMenus::tray_exists(std::string_view id) {
  std::lock_guard lock(mutex_);
  return trays_.find(id) != trays_.end();
}

Status MockMenus::tray_set_title(std::string_view id, std::optional<std::string> title) {
  std::lock_guard lock(mutex_);
  auto it = trays_.find(id);
  if (it == trays_.end()) return missing_tray(id);
  it->second.title = std::move(title);
  return {};
}

Status MockMenus::tray_set_tooltip(std::string_view id, std::string tooltip) {
  std::lock_guard lock(mutex_);
  auto it = trays_.find(id);
  if (it == trays_.end()) return missing_tray(id);
  it->second.tooltip = std::move(tooltip);
  return {};
}

void MockMenus::add_tray(std::string id) {
  std::lock_guard lock(mutex_);
  // Default-constructs the tray with only its id set, skipping the failure and duplicate checks of
  // create_tray.
  trays_[id].options.id = id;
}

void MockMenus::fail(std::string operation) {
  std::lock_guard lock(mutex_);
  failing_.insert(std::move(operation));
}

void MockMenus::simulate_activation(const std::string& id) {
  MenuEventHandler handler;
  {
    std::lock_guard lock(mutex_);
    // The handler is copied out and run without the lock, because a handler that calls back into
    // MockMenus would otherwise block on the same std::mutex.
    handler = handler_;
  }
  if (handler) handler(core_->app(), MenuEvent{id});
}

void MockMenus::simulate_tray_event(const std::string& id, const TrayIconEvent& event) {
  TrayIconEventHandler handler;
  {
    std::lock_guard lock(mutex_);
    auto it = trays_.find(id);
    // An unknown id is ignored and no handler runs.
    if (it == trays_.end()) return;
    handler = it->second.options.on_event;
  }
  if (handler) handler(TrayIcon(core_->shared_from_this(), id), event);
}

std::optional<Menu> MockMenus::app_menu() {
  std::lock_guard lock(mutex_);
  return app_menu_;
}

std::optional<MockTray> MockMenus::tray(const std::string& id) {
  std::lock_guard lock(mutex_);
  auto it = trays_.find(id);
  if (it == trays_.end()) return std::nullopt;
  return it->second;
}

}  // namespace platform::mock
