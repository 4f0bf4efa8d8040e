#pragma once
// Pieces of the URL parser shared between its files: code points, the
// percent-encode sets, and the host parsers.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.hpp"
#include "platform/url.hpp"
#include "platform/utf8.hpp"

namespace platform::url::detail {

// The parser walks code points; invalid UTF-8 becomes U+FFFD.
using platform::append_utf8;
using platform::decode_utf8;
using platform::encode_utf8;

inline bool is_ascii_alpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_hex(char32_t c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline bool is_ascii_alphanumeric(char32_t c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
inline char32_t ascii_lower(char32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
int hex_value(char32_t c);

enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };
bool in_encode_set(char32_t c, EncodeSet set);
// Appends `c` as UTF-8, each byte percent-encoded when `c` is in `set`.
void percent_encode(std::string& out, char32_t c, EncodeSet set);

// The host parser: the serialized host, or failure.
Result<std::string> parse_host(std::u32string_view input, bool not_special);
// Domain to ASCII with the URL standard's settings (UTS #46 non-transitional,
// CheckHyphens false, CheckBidi and CheckJoiners true, UseSTD3ASCIIRules and
// VerifyDnsLength false).
Result<std::string> domain_to_ascii(std::string_view domain);

Result<std::uint32_t> parse_ipv4(std::string_view input);
bool ends_in_number(std::string_view input);
std::string serialize_ipv4(std::uint32_t address);
using Ipv6 = std::uint16_t[8];
Status parse_ipv6(std::u32string_view input, Ipv6& out);
std::string serialize_ipv6(const Ipv6& address);

}  // namespace platform::url::detail
