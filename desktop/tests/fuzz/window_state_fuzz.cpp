// The window-state file as read at start-up: whatever it holds, the result is
// empty or a set of usable windows, and writing that set reads back the same.

#include <filesystem>
#include <string>

#include "fuzz.hpp"
#include "plugins/window_state_file.hpp"

namespace json = platform::json;
using platform::plugins::SavedWindows;

namespace {

std::string text_of(const SavedWindows& windows) {
  json::Object object;
  for (const auto& [label, entry] : windows) object.emplace_back(label, json::to_value(entry));
  return json::write(json::Value(std::move(object)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const SavedWindows windows = platform::plugins::parse_saved_windows(larkspin::fuzz::text_of(data, size));
  for (const auto& entry : windows) FUZZ_CHECK(platform::plugins::has_usable_size(entry.second));
  if (windows.empty()) return 0;
  const std::string text = text_of(windows);
  FUZZ_CHECK(text_of(platform::plugins::parse_saved_windows(text)) == text);
  return 0;
}
