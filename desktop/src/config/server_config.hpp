#pragma once
// The server this build talks to. Nothing is stored: every caller gets a fresh
// value worked out from the build setting.

#include <string>
#include <tuple>

#include "platform/json.hpp"

namespace larkspin {

// An https origin without path or trailing "/"; a build setting.
inline constexpr const char* default_server_url = LARKSPIN_DEFAULT_SERVER_URL;
// Comma-separated host names of former production servers, whose stored
// sign-in moves to the default server; a build setting.
inline constexpr const char* legacy_server_hosts = LARKSPIN_LEGACY_SERVER_HOSTS;

struct ServerConfig {
  std::string url;
  bool switchable = false;
  std::string defaultUrl;
};

ServerConfig current_server_config();
std::string current_server_url();
// Compact JSON, keys in the order url, switchable, defaultUrl.
std::string serialize_server_config(const ServerConfig& config);
// Sets the page globals __QUIRPAD_API_URL__ and __QUIRPAD_SERVER__.
std::string server_init_script(const ServerConfig& config);

}  // namespace larkspin

// The JSON form: the field names are the keys, in declaration order.
template <>
struct platform::json::Fields<larkspin::ServerConfig> {
  static constexpr std::string_view name = "ServerConfig";
  static constexpr auto list = std::tuple{field("url", &larkspin::ServerConfig::url),
                                          field("switchable", &larkspin::ServerConfig::switchable),
                                          field("defaultUrl", &larkspin::ServerConfig::defaultUrl)};
};
