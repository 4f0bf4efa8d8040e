#include "lib/legacy_server.hpp"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "config/server_config.hpp"
#include "lib/keychain.hpp"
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

std::optional<std::string> take_saved_server_url(const platform::App& app) {
  auto path = server_json_path(app);
  if (!path) return std::nullopt;
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::status(*path, ec)) || ec) return std::nullopt;
  std::optional<SavedServer> saved;
  std::ifstream in(*path, std::ios::binary);
  std::stringstream text;
  if (in && (text << in.rdbuf()) && !in.bad()) saved = read_saved_server(text.str());
  in.close();
  // Deleted whether it was readable or not, so the migration acts once; unlink
  // leaves a folder of that name alone, as it is no file of ours.
  (void)::unlink(path->c_str());
  if (!saved) return std::nullopt;
  return saved->server_url;
}

TokenFate token_fate(std::string_view saved_url) {
  auto normalized = normalize_server_url(saved_url);
  if (normalized && *normalized == default_server_url) return TokenFate::Stays;
  if (normalized && !normalized->empty() && is_legacy_server_url(*normalized))
    return TokenFate::Moves;
  return TokenFate::Dropped;
}

void migrate_legacy_server(const platform::App& app) {
  const std::optional<std::string> saved = take_saved_server_url(app);
  if (!saved) return;
  // The entries are addressed by the text exactly as the earlier version
  // stored it: that is the account its client wrote the token under. Results
  // are not examined: a failed read counts as no token, and the user signs in
  // again at worst.
  switch (token_fate(*saved)) {
    case TokenFate::Stays:
      return;
    case TokenFate::Moves: {
      auto token = keychain_get(app, *saved, kRefreshTokenKey);
      if (token && *token) (void)keychain_set(app, default_server_url, kRefreshTokenKey, **token);
      (void)keychain_delete(app, *saved, kRefreshTokenKey);
      return;
    }
    case TokenFate::Dropped:
      (void)keychain_delete(app, *saved, kRefreshTokenKey);
      (void)keychain_delete(app, default_server_url, kRefreshTokenKey);
      return;
  }
}

}  // namespace larkspin
