// Command names as the page wrote them: one JSON string literal read exactly,
// and what reads back from writing it is the same string.

#include <string>

#include "fuzz.hpp"
#include "platform/json.hpp"

namespace json = platform::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto name = json::parse_exact_string(larkspin::fuzz::text_of(data, size));
  if (!name) return 0;
  std::string written;
  json::write_string(written, *name);
  auto again = json::parse_exact_string(written);
  FUZZ_CHECK(again.ok());
  FUZZ_CHECK(*again == *name);
  return 0;
}
