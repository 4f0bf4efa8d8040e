// Percent-encoding.

#include "url_internal.hpp"

namespace platform::url::detail {

// Gives -1 for anything but an ASCII hex digit; callers test for a negative result.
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
  // Every code point outside printable ASCII, including all non-ASCII ones, is encoded in every
  // set; C0Control adds nothing beyond that.
  if (c < 0x20 || c > 0x7E) return true;
  switch (set) {
    case EncodeSet::C0Control: return false;
    case EncodeSet::Fragment: return has(kFragmentExtra, c);
    case EncodeSet::Query: return has(kQueryExtra, c);
    case EncodeSet::SpecialQuery: return has(kQueryExtra, c) || c == '\'';
    // Path builds on the query extras, and Userinfo builds on Path, so each of those sets contains
    // the one before.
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
  // A non-ASCII code point is encoded one UTF-8 byte at a time, so 'é' becomes "%C3%A9".
  append_utf8(bytes, c);
  for (unsigned char b : bytes) {
    out += '%';
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
}

}  // namespace platform::url::detail

namespace platform::url {

using detail::hex_value;

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A '%' needs two hex digits after it to be decoded; "%4", "%zz" and a '%' at the end are
    // copied unchanged.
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

}  // namespace platform::url
