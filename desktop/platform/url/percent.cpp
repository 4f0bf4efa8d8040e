// Code points and percent-encoding.

#include "url_internal.hpp"

namespace platform::url::detail {

// The decoder of the Encoding standard: each maximal invalid sequence becomes
// one U+FFFD and decoding resumes at the byte that broke it.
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

int hex_value(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

namespace {

// Each set adds its characters to the one before it in this list.
constexpr std::u32string_view kFragmentExtra = U" \"<>`";
constexpr std::u32string_view kQueryExtra = U" \"#<>";
constexpr std::u32string_view kPathExtra = U"?^`{}";
constexpr std::u32string_view kUserinfoExtra = U"/:;=@[\\]|";

bool has(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }

}  // namespace

bool in_encode_set(char32_t c, EncodeSet set) {
  if (c < 0x20 || c > 0x7E) return true;
  switch (set) {
    case EncodeSet::C0Control: return false;
    case EncodeSet::Fragment: return has(kFragmentExtra, c);
    case EncodeSet::Query: return has(kQueryExtra, c);
    case EncodeSet::SpecialQuery: return has(kQueryExtra, c) || c == '\'';
    case EncodeSet::Path: return has(kQueryExtra, c) || has(kPathExtra, c);
    case EncodeSet::Userinfo:
      return has(kQueryExtra, c) || has(kPathExtra, c) || has(kUserinfoExtra, c);
  }
  return true;
}

void percent_encode(std::string& out, char32_t c, EncodeSet set) {
  if (!in_encode_set(c, set)) {
    out += static_cast<char>(c);
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string bytes;
  append_utf8(bytes, c);
  for (unsigned char b : bytes) {
    out += '%';
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int high = i + 2 < text.size() ? hex_value(static_cast<unsigned char>(text[i + 1])) : -1;
    const int low = high >= 0 ? hex_value(static_cast<unsigned char>(text[i + 2])) : -1;
    if (text[i] == '%' && low >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace platform::url::detail
