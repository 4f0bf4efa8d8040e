#include "platform/secrets.hpp"

#include <utility>

namespace platform {

Result<SecretEntry> SecretEntry::make(std::string service, std::string account, std::string label) {
  // The account is the "user" of the entry in the store's own terms.
  if (service.empty()) return error("Attribute service is invalid: cannot be empty");
  if (account.empty()) return error("Attribute user is invalid: cannot be empty");
  return SecretEntry{std::move(service), std::move(account), std::move(label)};
}

Error secret_access_error(std::string_view detail) {
  return error("Couldn't access platform secure storage: " + std::string(detail));
}

Error secret_store_failure(std::string_view detail) {
  return error("Platform secure storage failure: " + std::string(detail));
}

}  // namespace platform
