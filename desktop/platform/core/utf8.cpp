/*
 * Converts between UTF-8 bytes and code points. decode_utf8 reads each lead byte, sets the allowed
 * range for the next byte, and yields U+FFFD for a bad lead byte or a broken sequence. append_utf8
 * writes one code point as one to four bytes, and encode_utf8 does so for a whole string.
 */
#include "platform/utf8.hpp"

namespace platform {

// Decoding resumes at the byte that broke a sequence.
std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char b = static_cast<unsigned char>(text[i++]);
    if (b < 0x80) {
      out.push_back(b);
      continue;
    }
    int needed = 0;
    char32_t cp = 0;
    // Only the first continuation byte gets the narrower ranges set below: from A0 after E0, up to
    // 9F after ED, from 90 after F0, up to 8F after F4. The loop resets them to 80..BF once that
    // byte passes.
    unsigned char lower = 0x80, upper = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      needed = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      if (b == 0xE0) lower = 0xA0;
      if (b == 0xED) upper = 0x9F;
      needed = 2;
      cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      if (b == 0xF0) lower = 0x90;
      if (b == 0xF4) upper = 0x8F;
      needed = 3;
      cp = b & 0x07;
    } else {
      out.push_back(0xFFFD);
      continue;
    }
    bool valid = true;
    for (int k = 0; k < needed; ++k) {
      if (i >= text.size()) { valid = false; break; }
      const unsigned char c = static_cast<unsigned char>(text[i]);
      if (c < lower || c > upper) { valid = false; break; }
      lower = 0x80;
      upper = 0xBF;
      // For E2 82 AC, cp starts at 2, becomes 0x82, then 0x20AC.
      cp = (cp << 6) | (c & 0x3F);
      ++i;
    }
    out.push_back(valid ? cp : 0xFFFD);
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string encode_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

}  // namespace platform
