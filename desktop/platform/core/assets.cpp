#include "platform/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/url.hpp"

namespace platform {

const Asset* AssetTable::find(std::string_view path) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), path,
                             [](const Asset& a, std::string_view p) { return a.path < p; });
  if (it == entries_.end() || it->path != path) return nullptr;
  return &*it;
}

const Asset* AssetTable::resolve(std::string_view request_path) const {
  // Paths are never normalised: "/a/../b" is not a key, so a request that tries
  // to climb out can only ever reach the entry page.
  // A malformed escape is kept as it stands: it cannot name a table key
  // anyway, so the request falls back like any other unknown path.
  std::string path = url::percent_decode(request_path.substr(0, request_path.find_first_of("?#")));
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  if (path == "/") return find("/index.html");

  for (std::string_view suffix : {"", ".html", "/index.html"}) {
    if (const Asset* asset = find(path + std::string(suffix))) return asset;
  }
  return find("/index.html");
}

Result<std::string> AssetTable::read(const Asset& asset) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return error("asset " + std::string(asset.path) + ": out of memory");

  std::string out(asset.size, '\0');
  std::size_t in_left = asset.compressed.size();
  auto* in = reinterpret_cast<const std::uint8_t*>(asset.compressed.data());
  std::size_t out_left = out.size();
  auto* next_out = reinterpret_cast<std::uint8_t*>(out.data());
  auto result = BrotliDecoderDecompressStream(decoder.get(), &in_left, &in, &out_left, &next_out,
                                              nullptr);
  // The stream must end exactly where both the entry's bytes and its stated
  // size end; anything else means the table and the data disagree.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || in_left != 0 || out_left != 0) {
    return error("asset " + std::string(asset.path) + ": corrupt compressed data");
  }
  return out;
}

std::span<const std::string_view> AssetTable::page_hashes(std::string_view path) const {
  auto it = std::lower_bound(pages_.begin(), pages_.end(), path,
                             [](const PageHashes& p, std::string_view key) { return p.path < key; });
  if (it == pages_.end() || it->path != path) return {};
  return it->hashes;
}

}  // namespace platform
