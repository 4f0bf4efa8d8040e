// JSON string literals as a page's engine writes them: the \u escapes of lone
// surrogates, which UTF-8 has no form for.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json.hpp"
#include "platform/utf8.hpp"
#include "surrogates.hpp"

namespace platform::json {

namespace detail {

std::optional<unsigned> hex4(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) return std::nullopt;
  unsigned unit = 0;
  for (char c : text.substr(at, 4)) {
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return std::nullopt;
    unit = unit * 16 + static_cast<unsigned>(digit);
  }
  return unit;
}

// A page's JSON.stringify writes a lone surrogate as its escape (\ud800), and
// the page's own engine reads that back as the lone code unit; held as UTF-8
// such a unit can only become U+FFFD, which is what a page sees when it
// encodes the same text. nlohmann refuses the escape outright, so each lone
// one is rewritten to \ufffd first: an escape of the same length, so that
// positions in error messages stay true. None: nothing to rewrite.
std::optional<std::string> mend_lone_surrogates(std::string_view text) {
  std::optional<std::string> mended;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') in_string = !in_string;
    if (!in_string || c != '\\' || i + 1 == text.size()) continue;
    if (text[i + 1] != 'u') {
      ++i;  // a one-letter escape, \" and \\ included
      continue;
    }
    const auto unit = hex4(text, i + 2);
    if (!unit) continue;  // the parser names the bad escape
    if (is_high_surrogate(*unit) && text.substr(i + 6, 2) == "\\u") {
      const auto low = hex4(text, i + 8);
      if (low && is_low_surrogate(*low)) {
        i += 11;  // a pair: one character
        continue;
      }
    }
    if (is_high_surrogate(*unit) || is_low_surrogate(*unit)) {
      if (!mended) mended.emplace(text);
      mended->replace(i, 6, "\\ufffd");
    }
    i += 5;
  }
  return mended;
}

}  // namespace detail

using detail::hex4;
using detail::is_high_surrogate;
using detail::is_low_surrogate;

Result<std::string> parse_exact_string(std::string_view text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"')
    return error("expected one JSON string");
  const std::string_view body = text.substr(1, text.size() - 2);
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    const auto c = static_cast<unsigned char>(body[i]);
    if (c == '"' || c < 0x20) return error("expected one JSON string");
    if (c >= 0x80) {
      // A JSON text is UTF-8: raw bytes of a surrogate would otherwise read
      // as the three-byte form that only an escape may give.
      const Utf8Char ch = read_utf8_char(body.substr(i));
      if (!ch.well_formed) return error("expected one JSON string");
      out.append(body.substr(i, ch.length));
      i += ch.length - 1;
      continue;
    }
    if (c != '\\') {
      out += static_cast<char>(c);
      continue;
    }
    if (++i == body.size()) return error("expected one JSON string");
    switch (body[i]) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        const auto unit = hex4(body, i + 1);
        if (!unit) return error("invalid escape in a JSON string");
        i += 4;
        std::uint32_t cp = *unit;
        if (is_high_surrogate(*unit) && body.substr(i + 1, 2) == "\\u") {
          const auto low = hex4(body, i + 3);
          if (low && is_low_surrogate(*low)) {
            cp = 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00);
            i += 6;
          }
        }
        // Generalised UTF-8: a surrogate code unit gets the three-byte form that
        // UTF-8 proper forbids, which no valid text (so no command or key) holds.
        append_utf8(out, cp);
        break;
      }
      default:
        return error("invalid escape in a JSON string");
    }
  }
  return out;
}

}  // namespace platform::json
