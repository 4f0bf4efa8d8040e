/*
 * Builds the one server configuration from the build setting and turns it into the JSON text and
 * the page script that hand it to the application's pages.
 */
#include "config/server_config.hpp"

#include "platform/json.hpp"

namespace larkspin {

namespace json = platform::json;

ServerConfig current_server_config() {
  // Not switchable, and the current url is always the default one.
  return ServerConfig{default_server_url, false, default_server_url};
}

std::string current_server_url() { return current_server_config().url; }

std::string serialize_server_config(const ServerConfig& config) {
  return json::encode(config);
}

std::string server_init_script(const ServerConfig& config) {
  std::string script = "window.__QUIRPAD_API_URL__ = ";
  json::write_string(script, config.url);
  script += ";\nwindow.__QUIRPAD_SERVER__ = ";
  script += serialize_server_config(config);
  script += ";";
  return script;
}

}  // namespace larkspin
