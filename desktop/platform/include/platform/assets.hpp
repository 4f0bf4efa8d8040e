#pragma once
// The client's files, built into the executable as constant data. Entries are
// generated at build time and sorted by their served path; the bytes stay
// Brotli-compressed until a request reads them.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace platform {

struct Asset {
  std::string_view path;        // absolute served path, "/index.html"
  std::string_view mime_type;   // full Content-Type value
  std::string_view compressed;  // Brotli stream
  std::size_t size = 0;         // uncompressed length
};

// Hash sources ("'sha256-…'") of the inline scripts of one HTML page.
struct PageHashes {
  std::string_view path;
  std::span<const std::string_view> hashes;
};

class AssetTable {
 public:
  // All three lists must be sorted: entries and pages by path, the script
  // hashes in byte order.
  constexpr AssetTable(std::span<const Asset> entries,
                       std::span<const std::string_view> script_hashes,
                       std::span<const PageHashes> pages)
      : entries_(entries), script_hashes_(script_hashes), pages_(pages) {}

  std::span<const Asset> entries() const { return entries_; }

  // Exact lookup of a served path; nullptr when the table lacks it.
  const Asset* find(std::string_view path) const;

  // The entry that answers a request path (query and fragment allowed,
  // percent-encoded): the path, then path + ".html", then path + "/index.html",
  // then "/index.html". nullptr only when the table has no "/index.html".
  const Asset* resolve(std::string_view request_path) const;

  // The uncompressed bytes; a stream that does not decode to exactly
  // `asset.size` bytes is an error.
  static Result<std::string> read(const Asset& asset);

  // One source per ".js" entry, in byte order.
  std::span<const std::string_view> script_hashes() const { return script_hashes_; }

  // The inline-script hashes of one page; empty for a page without any and for
  // a path that is not a page.
  std::span<const std::string_view> page_hashes(std::string_view path) const;

 private:
  std::span<const Asset> entries_;
  std::span<const std::string_view> script_hashes_;
  std::span<const PageHashes> pages_;
};

}  // namespace platform
