#pragma once
// The desktop's store of secrets: generic passwords addressed by a service and
// an account. Every store reports its failures with the same texts, so that a
// caller can hand them on to a page as they are.

#include <optional>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace platform {

struct SecretEntry {
  std::string service;
  std::string account;
  std::string label;  // what a keyring manager shows for it

  // Refuses an empty service or account: no store can address such an entry.
  static Result<SecretEntry> make(std::string service, std::string account, std::string label);
};

// The store cannot be reached or unlocked (no service, a dismissed unlock prompt).
Error secret_access_error(std::string_view detail);
// Any other failure the store reports.
Error secret_store_failure(std::string_view detail);
// A stored value that is not text.
inline constexpr std::string_view kSecretNotText = "Data is not UTF-8 encoded";

// Every operation blocks its thread until the store answers, and that includes
// the time the user takes over the desktop's unlock prompt: keep the calls off
// the event loop (App::run_blocking). A value never appears in an error text.
class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // The stored text, or none when there is no such entry.
  virtual Result<std::optional<std::string>> get(const SecretEntry& entry) = 0;
  // Creates the entry or replaces its value.
  virtual Status set(const SecretEntry& entry, std::string_view value) = 0;
  // An entry that does not exist counts as removed.
  virtual Status remove(const SecretEntry& entry) = 0;
};

}  // namespace platform
