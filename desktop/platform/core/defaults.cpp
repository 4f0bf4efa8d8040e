/*
 * Keeps one process-wide table of registered default values by key under a single mutex;
 * registering a key again replaces its value, and a lookup returns a copy or nothing.
 */
#include "platform/defaults.hpp"

#include <map>
#include <mutex>

namespace platform {

namespace {
std::mutex defaults_mutex;
std::map<std::string, json::Value, std::less<>>& registration_domain() {
  // The function-local static is built on first use, and std::less<> lets find take a string_view
  // without building a string.
  static std::map<std::string, json::Value, std::less<>> domain;
  return domain;
}
}  // namespace

void register_defaults(const std::vector<std::pair<std::string, json::Value>>& defaults) {
  std::lock_guard lock(defaults_mutex);
  for (const auto& [key, value] : defaults) registration_domain()[key] = value;
}

std::optional<json::Value> registered_default(std::string_view key) {
  std::lock_guard lock(defaults_mutex);
  auto& domain = registration_domain();
  auto it = domain.find(key);
  if (it == domain.end()) return std::nullopt;
  return it->second;
}

}  // namespace platform
