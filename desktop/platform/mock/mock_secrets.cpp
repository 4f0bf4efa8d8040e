/*
 * Keeps secrets in a map keyed by (service, account) under one mutex. Each operation is logged
 * before the failure set by fail_with is checked, so failed calls are still counted by
 * operations() and listed by log().
 */
#include "mock/mock_secrets.hpp"

namespace platform::mock {

Result<std::optional<std::string>> MockSecrets::get(const SecretEntry& entry) {
  std::lock_guard lock(mutex_);
  log_.push_back("get " + entry.account);
  if (failure_) return error(*failure_);
  auto it = entries_.find({entry.service, entry.account});
  // A missing entry is not an error: the result holds an empty optional.
  if (it == entries_.end()) return std::optional<std::string>{};
  return std::optional<std::string>(it->second.value);
}

Status MockSecrets::set(const SecretEntry& entry, std::string_view value) {
  std::lock_guard lock(mutex_);
  log_.push_back("set " + entry.account);
  if (failure_) return error(*failure_);
  // Overwrites any earlier label and value for the same pair.
  entries_[{entry.service, entry.account}] = Stored{entry.label, std::string(value)};
  return {};
}

Status MockSecrets::remove(const SecretEntry& entry) {
  std::lock_guard lock(mutex_);
  log_.push_back("remove " + entry.account);
  if (failure_) return error(*failure_);
  // Removing an absent entry still succeeds.
  entries_.erase({entry.service, entry.account});
  return {};
}

void MockSecrets::fail_with(std::optional<std::string> error_text) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(error_text);
}

MockSecrets::Entries MockSecrets::entries() {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::size_t MockSecrets::operations() {
  std::lock_guard lock(mutex_);
  return log_.size();
}

std::vector<std::string> MockSecrets::log() {
  std::lock_guard lock(mutex_);
  return log_;
}

}  // namespace platform::mock
