#pragma once
// A secret store held in memory. Tests read what it holds and can make it
// fail the way an unusable keyring does.

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/secrets.hpp"

namespace platform::mock {

class MockSecrets final : public SecretStore {
 public:
  struct Stored {
    std::string label;
    std::string value;
    friend bool operator==(const Stored&, const Stored&) = default;
  };
  using Entries = std::map<std::pair<std::string, std::string>, Stored>;  // by (service, account)

  Result<std::optional<std::string>> get(const SecretEntry& entry) override;
  Status set(const SecretEntry& entry, std::string_view value) override;
  Status remove(const SecretEntry& entry) override;

  // Every operation fails with this text until it is cleared again.
  void fail_with(std::optional<std::string> error_text);
  Entries entries();
  // How many operations reached the store.
  std::size_t operations();
  // The operations in order: "get {account}", "set {account}", "remove {account}".
  std::vector<std::string> log();

 private:
  std::mutex mutex_;
  Entries entries_;
  std::optional<std::string> failure_;
  std::vector<std::string> log_;
};

}  // namespace platform::mock
