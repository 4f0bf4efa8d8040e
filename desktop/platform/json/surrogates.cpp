// JSON string literals as a page's engine writes them: the \u escapes of lone
// surrogates, which UTF-8 has no form for.

#include <optional>
#include <string>

#include "surrogates.hpp"

namespace platform::json::detail {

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

}  // namespace platform::json::detail
