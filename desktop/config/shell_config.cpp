/*
 * Fills the shell's configuration from constants of the build: identity, content policy,
 * dev-server URL, bundle settings, per-plug-in settings, package info, command permissions and the
 * window icon. The asset table is kept by address, so the caller's table must outlive the returned
 * config.
 */
#include "config/shell_config.hpp"

#include <cstdlib>
#include <iostream>

#include "config/icons.hpp"
#include "config/permissions.hpp"
#include "config/security_policy.hpp"

namespace larkspin::config {

namespace {

using platform::json::Array;
using platform::json::Object;
using platform::json::Value;

// Constants that must parse; a build that breaks one stops before any window exists.
template <class T>
T must(platform::Result<T> result, const char* what) {
  // A failed parse prints the reason and aborts, so a bad constant never yields a half-built
  // configuration.
  if (!result) {
    std::cerr << "invalid built-in " << what << ": " << result.error() << std::endl;
    std::abort();
  }
  return std::move(result).value();
}

// Keyed by plug-in name: deep-link gets the larkspin URL scheme for desktop, and updater gets its
// endpoint and public key from build-time macros.
std::map<std::string, Value> plugin_settings() {
  std::map<std::string, Value> settings;
  settings.emplace("deep-link",
                   Object{{"desktop", Object{{"schemes", Array{Value("larkspin")}}}}});
  settings.emplace("updater", Object{{"endpoints", Array{Value(LARKSPIN_UPDATER_ENDPOINT)}},
                                     {"pubkey", Value(LARKSPIN_UPDATER_PUBKEY)}});
  return settings;
}

}  // namespace

platform::ShellConfig generated_context(const platform::AssetTable& assets) {
  platform::ShellConfig c;
  c.product_name = kProductName;
  c.version = kVersion;
  c.identifier = kIdentifier;
  c.security_policy = security_policy();
  c.dev_server_url = LARKSPIN_DEV_SERVER_URL;
  c.client_dist_dir = "../../../dist";
  c.bundle_active = true;
  c.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                    "icons/icon.icns", "icons/icon.ico"};
  c.macos_minimum_system_version = "10.13";
  c.ios_minimum_system_version = "15.0";
  c.plugin_settings = plugin_settings();
  c.assets = &assets;
  c.package_info = {
      .name = kProductName,
      .version = must(platform::SemVer::parse(kVersion), "version"),
      .authors = "",
      .description = "The desktop shell of Larkspin, a notes-and-tasks application",
      .package_name = "quirpad-desktop",
  };
  c.window_permissions = window_permissions();
  c.default_window_icon = default_window_icon();
  return c;
}

}  // namespace larkspin::config
