// Server addresses as an earlier version let the user type them: a clear
// error, the empty text for a blank input, or an http(s) address without a
// trailing "/" that normalizes to itself; the host lists that the legacy test
// reads, whatever their text.

#include <string>

#include "fuzz.hpp"
#include "lib/server_address.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = larkspin::fuzz::text_of(data, size);
  for (const std::string& host : larkspin::split_host_list(text)) FUZZ_CHECK(!host.empty());
  auto normalized = larkspin::normalize_server_url(text);
  if (!normalized) {
    FUZZ_CHECK(!normalized.error().empty());
    return 0;
  }
  if (normalized->empty()) return 0;
  FUZZ_CHECK(normalized->starts_with("https://") || normalized->starts_with("http://"));
  FUZZ_CHECK(!normalized->ends_with("/"));
  auto again = larkspin::normalize_server_url(*normalized);
  FUZZ_CHECK(again.ok() && *again == *normalized);
  (void)larkspin::is_legacy_server_url(*normalized, text);
  return 0;
}
