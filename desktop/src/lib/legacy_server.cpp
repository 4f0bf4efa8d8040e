#include "lib/legacy_server.hpp"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "config/server_config.hpp"
#include "lib/server_address.hpp"

namespace larkspin {

std::optional<SavedServer> read_saved_server(std::string_view text) {
  auto saved = platform::json::read_text<SavedServer>(text);
  if (!saved) return std::nullopt;
  return std::move(*saved);
}

std::optional<std::filesystem::path> server_json_path(const platform::App& app) {
  auto dir = app.app_config_dir();
  if (!dir) return std::nullopt;
  return *dir / "server.json";
}

}  // namespace larkspin
