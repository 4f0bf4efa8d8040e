#pragma once
// Secrets of the page in the desktop's keyring, one entry per key and server:
// service "com.kestrelux.larkspin", account "{key}@{server}" (the key alone
// for an empty server). Nothing is cached; every call builds its entry afresh.
// The calls block until the keyring answers, unlock prompt included.

#include <optional>
#include <string>
#include <string_view>

#include "platform/app.hpp"
#include "platform/secrets.hpp"

namespace larkspin {

inline constexpr std::string_view kKeychainService = "com.kestrelux.larkspin";

// Neither part is trimmed, folded or escaped; an "@" in either stays as it is.
std::string keychain_account(std::string_view server, std::string_view key);

platform::Result<platform::SecretEntry> keychain_entry(const platform::App& app,
                                                       std::string_view server,
                                                       std::string_view key);
// The stored text; none when there is no such entry.
platform::Result<std::optional<std::string>> keychain_get(const platform::App& app,
                                                          std::string_view server,
                                                          std::string_view key);
platform::Status keychain_set(const platform::App& app, std::string_view server,
                              std::string_view key, std::string_view value);
// A missing entry counts as deleted.
platform::Status keychain_delete(const platform::App& app, std::string_view server,
                                 std::string_view key);

}  // namespace larkspin
