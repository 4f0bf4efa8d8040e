#include "window_state_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace platform::plugins {

namespace {

// The file holds a few small records; anything much larger is not ours.
constexpr std::size_t kMaxFileSize = 1 << 20;

Error os_error(std::string_view what, const std::filesystem::path& path) {
  return error(std::string(what) + " " + path.string() + ": " + std::strerror(errno));
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { if (fd_ >= 0) ::close(fd_); }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // Reports the close error too: on some file systems a failed write shows only here.
  bool close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

Status make_private_dirs(const std::filesystem::path& dir) {
  std::filesystem::path partial;
  for (const auto& part : dir) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
      return os_error("cannot create folder", partial);
  }
  return {};
}

Status write_all(int fd, std::string_view data, const std::filesystem::path& path) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error("cannot write", path);
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Status write_synced(const std::filesystem::path& path, std::string_view contents) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.ok()) return os_error("cannot create", path);
  Status status = write_all(fd.get(), contents, path);
  if (status && ::fsync(fd.get()) != 0) status = os_error("cannot sync", path);
  if (status && !fd.close()) status = os_error("cannot write", path);
  if (!status) ::unlink(path.c_str());
  return status;
}

std::optional<std::string> read_small_file(const std::filesystem::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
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
  text.resize(got);
  return text;
}

}  // namespace

bool has_usable_size(const SavedWindow& w) {
  return w.width > 0 && w.height > 0 && w.width <= kMaxWindowExtent && w.height <= kMaxWindowExtent;
}

SavedWindows read_saved_windows(const std::filesystem::path& file) {
  auto text = read_small_file(file);
  if (!text) return {};
  auto parsed = json::parse(*text);
  if (!parsed || !parsed->is_object()) return {};
  SavedWindows out;
  for (const auto& [label, value] : parsed->as_object()) {
    auto entry = json::decode<SavedWindow>(value);
    if (!entry || !has_usable_size(*entry) || !out.emplace(label, *entry).second) return {};
  }
  return out;
}

Status write_saved_windows(const std::filesystem::path& file, const SavedWindows& windows) {
  json::Object object;
  for (const auto& [label, entry] : windows) object.emplace_back(label, json::to_value(entry));
  return replace_file(file, json::write(json::Value(std::move(object))));
}

Status replace_file(const std::filesystem::path& file, std::string_view contents) {
  const std::filesystem::path dir = file.parent_path();
  if (auto made = make_private_dirs(dir); !made) return made;
  std::filesystem::path temp = file;
  temp += ".tmp";
  if (auto written = write_synced(temp, contents); !written) return written;
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    Error failed = os_error("cannot replace", file);
    ::unlink(temp.c_str());
    return failed;
  }
  // Makes the rename itself survive a power cut; the data is safe either way.
  Fd folder(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.ok()) ::fsync(folder.get());
  return {};
}

}  // namespace platform::plugins
