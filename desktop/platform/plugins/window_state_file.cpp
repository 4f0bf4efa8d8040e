/*
 * Reads and writes the window-state file, a JSON object that maps each window label to its saved
 * size, position and flags. Reading opens the path, rejects anything that is not a regular file or
 * is over 1 MiB, and reads it whole. It then hands the text to parse_saved_windows, which gives an
 * empty map on any bad entry rather than a partial one. Writing turns the map into JSON text with
 * saved_windows_text and passes it to replace_file.
 */
#include "window_state_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "atomic_file.hpp"

namespace platform::plugins {

namespace {

// The file holds a few small records; anything much larger is not ours.
constexpr std::size_t kMaxFileSize = 1 << 20;

std::optional<std::string> read_small_file(const std::filesystem::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  // fstat runs on the opened descriptor, so the type and size checked belong to the file actually
  // read.
  if (!fd.ok() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::size_t>(st.st_size) > kMaxFileSize)
    return std::nullopt;
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // If the file shrank after fstat, the loop stops early; trimming drops the unread NUL padding so
  // that it never reaches the JSON parser.
  text.resize(got);
  return text;
}

}  // namespace

bool has_usable_size(const SavedWindow& w) {
  // A width or height of 0, below 0 or above 32767 makes the entry unusable; 1 through 32767 pass.
  return w.width > 0 && w.height > 0 && w.width <= kMaxWindowExtent && w.height <= kMaxWindowExtent;
}

SavedWindows read_saved_windows(const std::filesystem::path& file) {
  auto text = read_small_file(file);
  if (!text) return {};
  return parse_saved_windows(*text);
}

SavedWindows parse_saved_windows(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed || !parsed->is_object()) return {};
  SavedWindows out;
  for (const auto& [label, value] : parsed->as_object()) {
    auto entry = json::decode<SavedWindow>(value);
    // One undecodable entry, unusable size or repeated label discards every entry, not just that
    // one.
    if (!entry || !has_usable_size(*entry) || !out.emplace(label, *entry).second) return {};
  }
  return out;
}

std::string saved_windows_text(const SavedWindows& windows) {
  json::Object object;
  for (const auto& [label, entry] : windows) object.emplace_back(label, json::to_value(entry));
  return json::write(json::Value(std::move(object)));
}

Status write_saved_windows(const std::filesystem::path& file, const SavedWindows& windows) {
  return replace_file(file, saved_windows_text(windows));
}

}  // namespace platform::plugins
