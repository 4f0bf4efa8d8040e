// The window-state file as read at start-up: whatever it holds, the result is
// empty or a set of usable windows, and writing that set reads back the same.

#include <filesystem>
#include <string>

#include "fuzz.hpp"
#include "plugins/window_state_file.hpp"

using platform::plugins::SavedWindows;
using platform::plugins::saved_windows_text;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const SavedWindows windows = platform::plugins::parse_saved_windows(larkspin::fuzz::text_of(data, size));
  for (const auto& entry : windows) FUZZ_CHECK(platform::plugins::has_usable_size(entry.second));
  if (windows.empty()) return 0;
  const std::string text = saved_windows_text(windows);
  FUZZ_CHECK(saved_windows_text(platform::plugins::parse_saved_windows(text)) == text);
  return 0;
}
