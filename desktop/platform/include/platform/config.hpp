#pragma once
// The configuration an application is built with. It is assembled once before
// the application exists and is read-only afterwards, from any thread.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets.hpp"
#include "platform/csp.hpp"
#include "platform/json.hpp"
#include "platform/permissions.hpp"
#include "platform/result.hpp"

namespace platform {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;    // pre-release identifiers, without the "-"
  std::string build;  // build metadata, without the "+"

  static Result<SemVer> parse(std::string_view text);
  std::string to_string() const;
  // Precedence ignores build metadata; a pre-release sorts before its release.
  friend bool operator==(const SemVer& a, const SemVer& b) { return compare(a, b) == 0; }
  static int compare(const SemVer& a, const SemVer& b);
};

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // rows from the top, 4 bytes a pixel
};

struct ShellConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<std::string> windows;  // declared windows: none, the shell creates its own
  SecurityPolicy security_policy;
  std::optional<std::string> tray;
  std::string dev_server_url;
  std::string client_dist_dir;
  bool bundle_active = false;
  std::vector<std::string> bundle_icons;
  std::string macos_minimum_system_version;
  std::string ios_minimum_system_version;
  std::map<std::string, json::Value> plugin_settings;
  PackageInfo package_info;
  Image default_window_icon;
  std::optional<Image> app_icon;
  std::optional<Image> tray_icon;
  const AssetTable* assets = nullptr;
  WindowPermissions window_permissions;
};

}  // namespace platform
