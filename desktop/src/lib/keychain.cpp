/*
 * Keeps the page's secrets in the desktop keyring. Each call turns a server and a key into an
 * entry and then reads, writes or removes that entry through the app's secret store. The entry is
 * built afresh on every call, and a failure to build it ends the call before the keyring is asked.
 */
#include "lib/keychain.hpp"

namespace larkspin {

std::string keychain_account(std::string_view server, std::string_view key) {
  std::string account(key);
  // An empty server leaves the account as the bare key; key "t" with server "s" gives "t@s".
  if (!server.empty()) {
    account += '@';
    account += server;
  }
  return account;
}

platform::Result<platform::SecretEntry> keychain_entry(const platform::App& app,
                                                       std::string_view server,
                                                       std::string_view key) {
  std::string account = keychain_account(server, key);
  // What a person sees in a keyring manager: whose entry it is, and for what.
  std::string label = app.package_info().name + ": " + account;
  // Building the entry can fail, and each caller below hands that error back before touching the
  // store.
  return platform::SecretEntry::make(std::string(kKeychainService), std::move(account),
                                     std::move(label));
}

platform::Result<std::optional<std::string>> keychain_get(const platform::App& app,
                                                          std::string_view server,
                                                          std::string_view key) {
  auto entry = keychain_entry(app, server, key);
  if (!entry) return platform::error(entry.error());
  return app.secrets().get(*entry);
}

platform::Status keychain_set(const platform::App& app, std::string_view server,
                              std::string_view key, std::string_view value) {
  auto entry = keychain_entry(app, server, key);
  if (!entry) return platform::error(entry.error());
  return app.secrets().set(*entry, value);
}

platform::Status keychain_delete(const platform::App& app, std::string_view server,
                                 std::string_view key) {
  auto entry = keychain_entry(app, server, key);
  if (!entry) return platform::error(entry.error());
  return app.secrets().remove(*entry);
}

}  // namespace larkspin
