#pragma once
// Replacing a file whole: readers see the old contents or the new, never a
// mix, and a crash or a full disk leaves the old file as it was.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string_view>

#include "platform/result.hpp"

namespace platform::plugins {

// An open file descriptor, closed when it goes.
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

// Writes a temporary file next to `file` with `mode`, syncs it and renames it
// over `file`, creating missing folders with mode 0700. On failure `file` is
// untouched.
Status replace_file(const std::filesystem::path& file, std::string_view contents,
                    mode_t mode = 0600);

}  // namespace platform::plugins
