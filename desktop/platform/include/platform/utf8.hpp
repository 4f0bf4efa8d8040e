#pragma once
// UTF-8 in and out, one code point at a time.

#include <string>
#include <string_view>

namespace platform {

// The decoder of the Encoding standard: each maximal invalid sequence reads as
// one U+FFFD, as a browser reads it.
std::u32string decode_utf8(std::string_view text);
// Any value up to U+10FFFF, surrogates included (as the three-byte form that
// valid UTF-8 never holds).
void append_utf8(std::string& out, char32_t c);
std::string encode_utf8(std::u32string_view text);

}  // namespace platform
