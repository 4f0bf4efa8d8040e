// The URL parser on any input, alone or against a base (the first line of
// the input, when it has one): a reason, or a URL whose serialization parses
// to itself, as the URL standard promises.

#include <string>

#include "fuzz.hpp"
#include "platform/url.hpp"

namespace url = platform::url;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = larkspin::fuzz::text_of(data, size);
  const std::size_t line_end = text.find('\n');
  std::optional<url::Url> base;
  std::string_view input = text;
  if (line_end != std::string_view::npos) {
    auto parsed_base = url::parse(text.substr(0, line_end));
    if (parsed_base) base = std::move(*parsed_base);
    input = text.substr(line_end + 1);
  }
  auto parsed = url::parse(input, base ? &*base : nullptr);
  if (!parsed) {
    FUZZ_CHECK(!parsed.error().empty());
    return 0;
  }
  const std::string href = parsed->serialize();
  auto again = url::parse(href);
  FUZZ_CHECK(again.ok());
  FUZZ_CHECK(again->serialize() == href);
  FUZZ_CHECK(again->origin() == parsed->origin());
  return 0;
}
