#pragma once
// The window-state file: one object keyed by window label. Reading never
// fails (a file that cannot be used counts as empty); writing replaces the
// file in one rename so that a crash or a full disk never leaves half a file.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/json.hpp"
#include "platform/result.hpp"

namespace platform::plugins {

struct SavedWindow {
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;
};

using SavedWindows = std::map<std::string, SavedWindow, std::less<>>;

// Sizes a window system can take; anything else in a file means the file is damaged.
inline constexpr int kMaxWindowExtent = 32767;
bool has_usable_size(const SavedWindow& w);

// Empty when the file is missing, unreadable, not JSON or not of this layout.
SavedWindows read_saved_windows(const std::filesystem::path& file);
// The same for the file's text.
SavedWindows parse_saved_windows(std::string_view text);
// The file's text, which parse_saved_windows reads back.
std::string saved_windows_text(const SavedWindows& windows);
Status write_saved_windows(const std::filesystem::path& file, const SavedWindows& windows);

}  // namespace platform::plugins

template <>
struct platform::json::Fields<platform::plugins::SavedWindow> {
  using W = platform::plugins::SavedWindow;
  static constexpr std::string_view name = "SavedWindow";
  static constexpr auto list = std::tuple{
      field("width", &W::width),         field("height", &W::height),
      field("x", &W::x),                 field("y", &W::y),
      field("maximized", &W::maximized), field("visible", &W::visible),
      field("decorated", &W::decorated), field("fullscreen", &W::fullscreen)};
};
