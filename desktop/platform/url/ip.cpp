// IPv4 addresses in all the number forms browsers accept ("0x7f.1",
// "2130706433", "0177.0.0.1") and IPv6 addresses with "::" and an embedded
// IPv4 tail.

#include <optional>
#include <vector>

#include "url_internal.hpp"

namespace platform::url::detail {

namespace {

// Past this no part can be valid, so larger values need not be exact.
constexpr std::uint64_t kSaturated = std::uint64_t{1} << 40;

// Splits at every dot and keeps empty parts, so "1..2." gives "1", "", "2", "". Even empty input
// yields one empty part, which lets callers use back() without a check.
std::vector<std::string_view> split_dots(std::string_view input) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = input.find('.', start);
    parts.push_back(input.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

// A "0x" or "0X" prefix selects hex, and a leading "0" with more characters after it selects
// octal; otherwise the part is decimal. "0x" alone leaves no digits and yields 0. "08" fails
// because 8 is not an octal digit.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  unsigned radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char ch : input) {
    const int digit = hex_value(static_cast<unsigned char>(ch));
    if (digit < 0 || static_cast<unsigned>(digit) >= radix) return std::nullopt;
    // Once the value reaches 2^40 it stays there, so a long digit string cannot wrap around. Such
    // a value still fails every range check in parse_ipv4.
    value = value >= kSaturated ? kSaturated : value * radix + static_cast<unsigned>(digit);
  }
  return value;
}

}  // namespace

bool ends_in_number(std::string_view input) {
  auto parts = split_dots(input);
  // A single trailing dot is ignored, as in "1.2.3.4.", but a lone empty part means there is no
  // number.
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  // Any all-decimal part counts, even one that cannot parse. "09" counts here, and parse_ipv4 then
  // rejects it as invalid octal.
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return parse_ipv4_number(last).has_value();
}

Result<std::uint32_t> parse_ipv4(std::string_view input) {
  auto parts = split_dots(input);
  // Only one trailing empty part is dropped; "1.2.3.4.." keeps an empty part, which then fails as
  // not a number.
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return error("an IPv4 address has at most four parts");
  std::vector<std::uint64_t> numbers;
  for (std::string_view part : parts) {
    auto n = parse_ipv4_number(part);
    if (!n) return error("an IPv4 address part is not a number");
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return error("an IPv4 address part is out of range");
  if (numbers.back() >= std::uint64_t{1} << (8 * (5 - numbers.size())))
    return error("an IPv4 address part is out of range");
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift) out += '.';
  }
  return out;
}

// Fills eight 16-bit pieces in order. compress records the piece index just after "::". After the
// loop, the pieces written after that index are moved to the end, and the gap they leave stays
// zero.
Status parse_ipv6(std::u32string_view input, Ipv6& address) {
  for (auto& piece : address) piece = 0;
  const Status invalid = error("invalid IPv6 address");
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  // Reading past the input yields kEnd instead, so lookahead needs no bounds checks.
  auto at = [&](std::size_t i) -> char32_t { return i < input.size() ? input[i] : 0xFFFFFFFF; };
  constexpr char32_t kEnd = 0xFFFFFFFF;

  // A leading ':' must be part of "::"; piece 0 is left zero and parsing resumes at piece 1.
  if (at(p) == ':') {
    if (at(p + 1) != ':') return invalid;
    p += 2;
    compress = ++piece;
  }
  while (at(p) != kEnd) {
    if (piece == 8) return invalid;
    if (at(p) == ':') {
      if (compress) return invalid;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && is_ascii_hex(at(p))) {
      value = value * 16 + static_cast<unsigned>(hex_value(at(p)));
      ++p;
      ++length;
    }
    // A dot after hex digits shows that those digits began a dotted IPv4 tail. The position
    // rewinds to re-read them as decimal, and the tail must fit in pieces 6 and 7.
    if (at(p) == '.') {
      if (length == 0) return invalid;
      p -= length;
      if (piece > 6) return invalid;
      int numbers_seen = 0;
      while (at(p) != kEnd) {
        std::optional<unsigned> v4;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) ++p;
          else return invalid;
        }
        if (!is_ascii_digit(at(p))) return invalid;
        while (is_ascii_digit(at(p))) {
          const unsigned number = at(p) - '0';
          if (!v4) v4 = number;
          else if (*v4 == 0) return invalid;
          else v4 = *v4 * 10 + number;
          if (*v4 > 255) return invalid;
          ++p;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *v4);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return invalid;
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single ':' that ends the input fails, as in "1:", while "1::" is accepted.
      if (at(p) == kEnd) return invalid;
    } else if (at(p) != kEnd) {
      return invalid;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // For "1::2", piece 0 is 1, compress is 2 and the 2 lands at index 2. The one swap moves it to
    // index 7, giving 1,0,0,0,0,0,0,2.
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return invalid;
  }
  return {};
}

std::string serialize_ipv6(const Ipv6& address) {
  // The first longest run of two or more zero pieces becomes "::".
  std::optional<std::size_t> compress;
  // Starting best at 1 means only runs of two or more zero pieces are compressed. The strict ">"
  // keeps the first of equal runs, so 1:0:0:2:0:0:3:4 prints as "1::2:0:0:3:4".
  std::size_t best = 1;
  for (std::size_t i = 0; i < 8;) {
    std::size_t run = 0;
    while (i + run < 8 && address[i + run] == 0) ++run;
    if (run > best) {
      best = run;
      compress = i;
    }
    i += run ? run : 1;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < 8; ++i) {
    if (compress && i == *compress) {
      out += i == 0 ? "::" : ":";
      i += best - 1;
      continue;
    }
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (address[i] >> shift) & 0xF;
      // Leading zero digits are dropped, but a zero piece still prints as "0".
      if (digit || started || shift == 0) {
        out += kHex[digit];
        started = true;
      }
    }
    if (i != 7) out += ':';
  }
  return out;
}

}  // namespace platform::url::detail
