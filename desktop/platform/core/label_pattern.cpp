#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/permissions.hpp"

namespace platform {
namespace {

// Labels are compared by character, not byte, so that `?` covers one non-ASCII
// letter. A byte that does not start a valid sequence stands for itself (mapped
// into the low-surrogate block, which valid text never decodes to).
std::u32string decode_utf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = b < 0x80           ? 1
                      : (b >> 5) == 0x6  ? 2
                      : (b >> 4) == 0xE  ? 3
                      : (b >> 3) == 0x1E ? 4
                                         : 0;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    bool valid = len != 0 && i + len <= s.size();
    for (std::size_t k = 1; valid && k < len; ++k) {
      const auto cont = static_cast<unsigned char>(s[i + k]);
      if ((cont & 0xC0) != 0x80) valid = false;
      c = (c << 6) | (cont & 0x3F);
    }
    static constexpr char32_t kMinForLength[] = {0, 0, 0x80, 0x800, 0x10000};
    if (valid && (c < kMinForLength[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
      valid = false;
    if (!valid) {
      out.push_back(0xDC00 + b);
      ++i;
    } else {
      out.push_back(c);
      i += len;
    }
  }
  return out;
}

// The usual single-star backtracking: on a mismatch, let the latest `*` take
// one more character. Linear in practice and never recursive.
template <class IsStar, class Matches>
bool wildcard_match(std::size_t pattern_len, std::size_t text_len, IsStar is_star,
                    Matches matches) {
  std::size_t p = 0, t = 0;
  std::size_t star = pattern_len, mark = 0;
  while (t < text_len) {
    if (p < pattern_len && is_star(p)) {
      star = p++;
      mark = t;
    } else if (p < pattern_len && matches(p, t)) {
      ++p;
      ++t;
    } else if (star != pattern_len) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern_len && is_star(p)) ++p;
  return p == pattern_len;
}

}  // namespace

Result<LabelPattern> LabelPattern::parse(std::string_view text) {
  const std::u32string chars = decode_utf8(text);
  LabelPattern pattern;
  pattern.text_ = std::string(text);
  auto fail = [&](std::string_view why) {
    return error("invalid label pattern \"" + std::string(text) + "\": " + std::string(why));
  };

  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    Token token{};
    if (c == U'*') {
      if (!pattern.tokens_.empty() && pattern.tokens_.back().kind == Token::Kind::AnyRun) continue;
      token.kind = Token::Kind::AnyRun;
    } else if (c == U'?') {
      token.kind = Token::Kind::AnyChar;
    } else if (c == U'[') {
      token.kind = Token::Kind::Set;
      std::size_t j = i + 1;
      if (j < chars.size() && chars[j] == U'!') {
        token.negated = true;
        ++j;
      }
      bool closed = false;
      for (bool first = true; j < chars.size(); first = false) {
        if (chars[j] == U']' && !first) {
          closed = true;
          break;
        }
        Range range{chars[j], chars[j]};
        if (j + 2 < chars.size() && chars[j + 1] == U'-' && chars[j + 2] != U']') {
          range.last = chars[j + 2];
          if (range.last < range.first) return fail("range out of order");
          j += 3;
        } else {
          ++j;
        }
        token.ranges.push_back(range);
      }
      if (!closed) return fail("unclosed [");
      i = j;
    } else {
      token.kind = Token::Kind::Literal;
      token.ch = c;
    }
    pattern.tokens_.push_back(std::move(token));
  }
  return pattern;
}

bool LabelPattern::token_matches(const Token& token, char32_t c) {
  switch (token.kind) {
    case Token::Kind::Literal:
      return token.ch == c;
    case Token::Kind::AnyChar:
      return true;
    case Token::Kind::Set: {
      bool in = false;
      for (const Range& r : token.ranges) in = in || (r.first <= c && c <= r.last);
      return in != token.negated;
    }
    case Token::Kind::AnyRun:
      break;
  }
  return false;
}

bool LabelPattern::matches(std::string_view label) const {
  const std::u32string chars = decode_utf8(label);
  return wildcard_match(
      tokens_.size(), chars.size(),
      [&](std::size_t p) { return tokens_[p].kind == Token::Kind::AnyRun; },
      [&](std::size_t p, std::size_t t) { return token_matches(tokens_[p], chars[t]); });
}

bool url_pattern_matches(std::string_view pattern, std::string_view url) {
  return wildcard_match(
      pattern.size(), url.size(), [&](std::size_t p) { return pattern[p] == '*'; },
      [&](std::size_t p, std::size_t t) { return pattern[p] == url[t]; });
}

}  // namespace platform
