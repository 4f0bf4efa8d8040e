// Request paths against the client's own asset table: any path, encoded or
// not, with a query or a fragment or not, answers with an entry of the table
// (the entry page when nothing else fits), and only an exact key is found.

#include <string>

#include "client_assets.hpp"
#include "fuzz.hpp"
#include "platform/assets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const platform::AssetTable& table = larkspin::client_assets();
  const std::string_view path = larkspin::fuzz::text_of(data, size);
  const platform::Asset* asset = table.resolve(path);
  FUZZ_CHECK(asset != nullptr);
  FUZZ_CHECK(asset >= table.entries().data() &&
             asset < table.entries().data() + table.entries().size());
  if (const platform::Asset* exact = table.find(path)) FUZZ_CHECK(exact->path == path);
  (void)table.page_hashes(path);
  return 0;
}
