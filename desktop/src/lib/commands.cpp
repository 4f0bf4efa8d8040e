#include "lib/commands.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "config/server_config.hpp"
#include "lib/keychain.hpp"
#include "lib/menus.hpp"
#include "lib/windows.hpp"

namespace larkspin {

namespace {

using platform::Invoke;
using Background = std::optional<std::array<std::uint8_t, 3>>;

void respond(Invoke& call, const platform::Status& status) {
  if (status)
    call.resolve(nullptr);
  else
    call.reject(status.error());
}

void respond(Invoke& call, const platform::Result<std::optional<std::string>>& result) {
  respond_optional_string(call, result);
}

// The keyring may hold a call for as long as its unlock prompt is up, so the
// call is answered from the platform's worker and the windows keep painting.
// The worker runs one call at a time, in order: a set followed by a remove
// never lands the other way round.
template <class Work>
void answer_from_worker(Invoke& call, Work work) {
  auto pending = std::make_shared<Invoke>(std::move(call));
  pending->app().run_blocking(
      [pending, work = std::move(work)] { respond(*pending, work(pending->app())); });
}

// secure_get and secure_remove: the key, then the keychain under the current server.
template <class Operation>
void with_key(Invoke& call, Operation operation) {
  auto key = call.arg_as<std::string>("key");
  if (!key) return call.reject(key.error());
  answer_from_worker(call, [key = std::move(*key), operation](const platform::App& app) {
    return operation(app, current_server_url(), key);
  });
}

void secure_get(Invoke& call) { with_key(call, keychain_get); }

void secure_set(Invoke& call) {
  auto key = call.arg_as<std::string>("key");
  if (!key) return call.reject(key.error());
  auto value = call.arg_as<std::string>("value");
  if (!value) return call.reject(value.error());
  answer_from_worker(call,
                     [key = std::move(*key), value = std::move(*value)](const platform::App& app) {
                       return keychain_set(app, current_server_url(), key, value);
                     });
}

void secure_remove(Invoke& call) { with_key(call, keychain_delete); }

void server_config(Invoke& call) {
  // The same text the windows' initialization script assigns to __QUIRPAD_SERVER__.
  call.resolve_json(serialize_server_config(current_server_config()));
}

void set_server(Invoke& call) {
  auto url = call.arg_as<std::string>("url");
  if (!url) return call.reject(url.error());
  call.reject("This build always uses the Larkspin server.");
}

void updater_enabled_command(Invoke& call) { call.resolve(updater_enabled(call.app().config())); }

std::string today_tooltip(const std::string& product, std::uint32_t count) {
  if (count == 0) return product + ": nothing due today";
  if (count == 1) return product + ": 1 task due today";
  return product + ": " + std::to_string(count) + " tasks due today";
}

// Mirrors the page's count; the tray and the badge are shown as well as the
// desktop can, and their failures are not the page's concern.
void set_today_count(Invoke& call) {
  auto count = call.arg_as<std::uint32_t>("count");
  if (!count) return call.reject(count.error());
  const platform::App& app = call.app();
  if (auto tray = app.tray_by_id(kMainTrayId)) {
    (void)tray->set_title(*count > 0 ? std::optional(std::to_string(*count)) : std::nullopt);
    (void)tray->set_tooltip(today_tooltip(app.package_info().name, *count));
  }
  if (auto main = app.get_window(kMainLabel))
    (void)main->set_badge_count(*count > 0 ? std::optional<std::int64_t>(*count) : std::nullopt);
  call.resolve(nullptr);
}

// Checked, and nothing more: the page paints its own theme, and the window
// frames are the desktop's to draw.
void set_window_theme(Invoke& call) {
  auto theme = call.arg_as<std::string>("theme");
  if (!theme) return call.reject(theme.error());
  auto background = call.arg_as<Background>("background");
  if (!background) return call.reject(background.error());
  call.resolve(nullptr);
}

void show_main_window_command(Invoke& call) {
  show_main_window(call.app());
  call.resolve(nullptr);
}

void hide_quick_capture(Invoke& call) {
  if (auto quick = call.app().get_window(kQuickLabel)) (void)quick->hide();
  call.resolve(nullptr);
}

struct Command {
  std::string_view name;
  void (*run)(Invoke&);
};

constexpr Command kCommands[] = {
    {"secure_get", secure_get},
    {"secure_set", secure_set},
    {"secure_remove", secure_remove},
    {"server_config", server_config},
    {"set_server", set_server},
    {"updater_enabled", updater_enabled_command},
    {"set_today_count", set_today_count},
    {"set_window_theme", set_window_theme},
    {"show_main_window", show_main_window_command},
    {"hide_quick_capture", hide_quick_capture},
};

}  // namespace

bool handle_invoke(Invoke& call) {
  for (const Command& command : kCommands) {
    if (call.command() == command.name) {
      command.run(call);
      return true;
    }
  }
  return false;
}

void respond_optional_string(Invoke& call,
                             const platform::Result<std::optional<std::string>>& result) {
  if (!result)
    call.reject(result.error());
  else if (!*result)
    call.resolve(nullptr);
  else
    call.resolve(platform::json::Value(**result));
}

bool updater_enabled(const platform::ShellConfig& config) {
  return config.plugin_settings.contains("updater");
}

}  // namespace larkspin
