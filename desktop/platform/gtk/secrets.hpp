#pragma once
// Secrets in the freedesktop Secret Service (GNOME Keyring, KWallet, ...)
// through libsecret, in the user's default collection.

#include "platform/secrets.hpp"

namespace platform::gtk {

// An entry is every item whose "service" and "account" attributes are the
// entry's, whichever program stored it: no schema name takes part, so an item
// that `secret-tool store service … account …` wrote is read, replaced and
// deleted like one of ours. A locked item brings up the desktop's unlock
// prompt; one the user leaves locked is an access error, never "no entry".
class SecretServiceStore final : public SecretStore {
 public:
  Result<std::optional<std::string>> get(const SecretEntry& entry) override;
  Status set(const SecretEntry& entry, std::string_view value) override;
  Status remove(const SecretEntry& entry) override;
};

}  // namespace platform::gtk
