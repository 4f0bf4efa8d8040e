// The "server.json" an earlier version left: a record or none, whatever the
// file holds, and the saved address (any text) gets a fate.

#include "fuzz.hpp"
#include "lib/legacy_server.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto saved = larkspin::read_saved_server(larkspin::fuzz::text_of(data, size));
  if (!saved || !saved->server_url) return 0;
  (void)larkspin::token_fate(*saved->server_url);
  return 0;
}
