// The JSON reader on any text: an error or a value, and the value written out
// reads back as the same text. (A number past a double's range reads as
// infinity, the way the page's engine reads it, and is written as null: so
// it is the written text that must hold, not the first value.)

#include "fuzz.hpp"
#include "platform/json.hpp"

namespace json = platform::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto value = json::parse(larkspin::fuzz::text_of(data, size));
  if (!value) {
    // Error texts travel as one line inside JSON strings.
    FUZZ_CHECK(!value.error().empty());
    for (char c : value.error()) FUZZ_CHECK(c >= 0x20 && c <= 0x7e);
    return 0;
  }
  const std::string once = json::write(*value);
  auto again = json::parse(once);
  FUZZ_CHECK(again.ok());
  FUZZ_CHECK(json::write(*again) == once);
  return 0;
}
