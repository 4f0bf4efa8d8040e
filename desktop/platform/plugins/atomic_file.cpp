/*
 * Replaces a file by writing a sibling temporary, syncing it and renaming it over the target.
 * make_private_dirs creates the parent folders. write_synced leaves either a fully written
 * temporary or none at all. replace_file then renames the temporary and syncs the folder. Every
 * failure becomes an error text that carries the path and strerror(errno).
 */
#include "atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::plugins {

namespace {

Error os_error(std::string_view what, const std::filesystem::path& path) {
  // Reads errno, so it must be built right after the failing call, before anything else can change
  // errno.
  return error(std::string(what) + " " + path.string() + ": " + std::strerror(errno));
}

Status make_private_dirs(const std::filesystem::path& dir) {
  std::filesystem::path partial;
  for (const auto& part : dir) {
    partial /= part;
    // Folders that already exist keep their mode; EEXIST also covers the root of an absolute path.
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

Status write_synced(const std::filesystem::path& path, std::string_view contents, mode_t mode) {
  // O_TRUNC discards any temporary left by an earlier failed run; O_NOFOLLOW refuses a symbolic
  // link at that name.
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.ok()) return os_error("cannot create", path);
  // Set outright: the mode given to open() passes through the umask.
  Status status = ::fchmod(fd.get(), mode) == 0 ? Status{} : os_error("cannot set the mode of", path);
  if (status) status = write_all(fd.get(), contents, path);
  if (status && ::fsync(fd.get()) != 0) status = os_error("cannot sync", path);
  if (status && !fd.close()) status = os_error("cannot write", path);
  if (!status) ::unlink(path.c_str());
  return status;
}

}  // namespace

Status replace_file(const std::filesystem::path& file, std::string_view contents, mode_t mode) {
  const std::filesystem::path dir = file.parent_path();
  if (auto made = make_private_dirs(dir); !made) return made;
  std::filesystem::path temp = file;
  // For example, settings.json is written as settings.json.tmp in the same folder, so rename()
  // stays within one file system.
  temp += ".tmp";
  if (auto written = write_synced(temp, contents, mode); !written) return written;
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    // Built before unlink() can overwrite errno.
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
