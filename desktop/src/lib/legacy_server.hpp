#pragma once
// The server choice an earlier version of the shell kept in "server.json".
// This build talks to one server only: the file is read once at start and
// deleted, and the refresh token stored for the old choice is moved to the
// default server or removed.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/app.hpp"
#include "platform/json.hpp"

namespace larkspin {

inline constexpr const char* kRefreshTokenKey = "quirpad.refreshToken";

struct SavedServer {
  std::optional<std::string> server_url;
};

// One JSON value: an object (server_url at most once, other members skipped)
// or the one-element array form; server_url a string or null. Anything else
// is no record.
std::optional<SavedServer> read_saved_server(std::string_view text);

// "server.json" in the application's configuration folder; none when the
// platform cannot say where that is.
std::optional<std::filesystem::path> server_json_path(const platform::App& app);

// Reads the legacy file once and deletes it (a failure to delete is ignored);
// the address it holds, or none when there is no file, no record or no
// address. The text is exactly as stored.
std::optional<std::string> take_saved_server_url(const platform::App& app);

// What becomes of the refresh token stored for a saved address: it stays when
// the address is the default server's, moves to the default server from a
// former production server, and is dropped otherwise.
enum class TokenFate { Stays, Moves, Dropped };
TokenFate token_fate(std::string_view saved_url);

// Absorbs every failure: at worst the user signs in again.
void migrate_legacy_server(const platform::App& app);

}  // namespace larkspin

template <>
struct platform::json::Fields<larkspin::SavedServer> {
  static constexpr std::string_view name = "SavedServer";
  static constexpr auto list = std::tuple{field("server_url", &larkspin::SavedServer::server_url)};
};
