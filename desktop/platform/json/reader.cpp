// The JSON reader that page-call arguments, files and command names go
// through. It walks the text once, in place: a string without escapes is found
// whole and copied once, eight bytes are looked at in one step where nothing
// needs a closer look, and UTF-8 is checked as the walk passes it. It says
// little about errors: on any it gives up, and the slower reader (or, for a
// command name, the bad-escape mark) says what is wrong.

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>

#include "platform/utf8.hpp"
#include "reader.hpp"
#include "surrogates.hpp"

namespace platform::json::detail {
namespace {

// Bytes a string may hold as they are: not a quotation mark, a reverse
// solidus or a control character, and ASCII (longer UTF-8 sequences are
// checked one by one).
constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
  return plain;
}();

// Past the run of plain bytes at `p`.
const char* skip_plain(const char* p, const char* end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighs = 0x8080808080808080;
  // A byte of `v` is zero, or below `n` (n <= 0x80): its high bit is set in the result when
  // any byte is (the first such byte exactly; those after it may be wrong).
  auto below = [](std::uint64_t v, std::uint64_t n) { return (v - kOnes * n) & ~v & kHighs; };
  while (end - p >= 8) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    if ((below(x, 0x20) | below(x ^ (kOnes * '"'), 1) | below(x ^ (kOnes * '\\'), 1) |
         (x & kHighs)) != 0)
      break;
    p += 8;
  }
  while (p != end && kPlain[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

class Reader {
 public:
  // `keep_lone_surrogates`: a lone surrogate escape keeps its code unit, in
  // the three-byte form that valid UTF-8 never holds, instead of U+FFFD.
  explicit Reader(std::string_view text, bool keep_lone_surrogates = false)
      : at_(text.data()), end_(text.data() + text.size()), keep_lone_surrogates_(keep_lone_surrogates) {}

  std::optional<Value> document() {
    Value root;
    skip_space();
    if (!value(root, 0)) return std::nullopt;
    skip_space();
    if (at_ != end_) return std::nullopt;
    return root;
  }

  // At the opening quotation mark: the text is one string literal and nothing else.
  bool whole_string(std::string& out) { return string(out) && at_ == end_; }
  // Whether reading stopped at an escape that JSON has no meaning for.
  bool bad_escape() const { return bad_escape_; }

 private:
  void skip_space() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
  }

  // Skips space, then takes `c` if it is next.
  bool take(char c) {
    skip_space();
    if (at_ == end_ || *at_ != c) return false;
    ++at_;
    return true;
  }

  // `depth`: the containers around this value.
  bool value(Value& out, std::size_t depth) {
    if (at_ == end_) return false;
    switch (*at_) {
      case '{': return object(out, depth + 1);
      case '[': return array(out, depth + 1);
      case '"': {
        std::string s;
        if (!string(s)) return false;
        out = Value(std::move(s));
        return true;
      }
      case 't': return literal("true", true, out);
      case 'f': return literal("false", false, out);
      case 'n': return literal("null", nullptr, out);
      default: return number(out);
    }
  }

  bool literal(std::string_view word, Value as, Value& out) {
    if (static_cast<std::size_t>(end_ - at_) < word.size() ||
        std::memcmp(at_, word.data(), word.size()) != 0)
      return false;
    at_ += word.size();
    out = std::move(as);
    return true;
  }

  bool object(Value& out, std::size_t depth) {
    if (depth > kMaxDepth) return false;
    ++at_;
    Object members;
    if (!take('}')) {
      do {
        skip_space();
        if (at_ == end_ || *at_ != '"') return false;
        std::string key;
        if (!string(key) || !take(':')) return false;
        skip_space();
        Member& member = members.emplace_back(std::piecewise_construct,
                                              std::forward_as_tuple(std::move(key)),
                                              std::forward_as_tuple());
        if (!value(member.second, depth)) return false;
      } while (take(','));
      if (!take('}')) return false;
    }
    out = Value(std::move(members));
    return true;
  }

  bool array(Value& out, std::size_t depth) {
    if (depth > kMaxDepth) return false;
    ++at_;
    Array items;
    if (!take(']')) {
      do {
        skip_space();
        if (!value(items.emplace_back(), depth)) return false;
      } while (take(','));
      if (!take(']')) return false;
    }
    out = Value(std::move(items));
    return true;
  }

  // At the opening quotation mark. Text between escapes is copied in runs;
  // a string with none is copied once, at its end.
  bool string(std::string& out) {
    const char* run = ++at_;
    for (;;) {
      at_ = skip_plain(at_, end_);
      if (at_ == end_) return false;
      const auto c = static_cast<unsigned char>(*at_);
      if (c == '"') {
        out.append(run, at_);
        ++at_;
        return true;
      }
      if (c == '\\') {
        out.append(run, at_);
        if (!escape(out)) return false;
        run = at_;
      } else {
        if (c < 0x20) return false;
        const Utf8Char next = read_utf8_char(std::string_view(at_, end_ - at_));
        if (!next.well_formed) return false;
        at_ += next.length;
      }
    }
  }

  // At a reverse solidus. A lone surrogate escape reads as U+FFFD, as the
  // slower reader reads it once it has mended the text, unless it is kept.
  bool escape(std::string& out) {
    if (end_ - at_ < 2) return false;
    const char letter = at_[1];
    at_ += 2;
    switch (letter) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      default: bad_escape_ = true; return false;
    }
    const std::string_view rest(at_, static_cast<std::size_t>(end_ - at_));
    const auto unit = hex4(rest, 0);
    if (!unit) {
      bad_escape_ = true;
      return false;
    }
    at_ += 4;
    std::uint32_t cp = *unit;
    if (is_high_surrogate(*unit)) {
      const auto low = rest.substr(4, 2) == "\\u" ? hex4(rest, 6) : std::nullopt;
      if (low && is_low_surrogate(*low)) {
        cp = 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00);
        at_ += 6;
      }
    }
    if (!keep_lone_surrogates_ && (is_high_surrogate(cp) || is_low_surrogate(cp))) cp = 0xFFFD;
    append_utf8(out, cp);
    return true;
  }

  bool digits() {
    const char* start = at_;
    while (at_ != end_ && *at_ >= '0' && *at_ <= '9') ++at_;
    return at_ != start;
  }

  // Integers that fit 64 bits are integers (negative ones signed), the rest
  // doubles; a double too large to hold is refused.
  bool number(Value& out) {
    const char* start = at_;
    if (*at_ == '-') ++at_;
    if (at_ == end_) return false;
    if (*at_ == '0') {
      ++at_;
    } else if (!(*at_ >= '1' && *at_ <= '9' && digits())) {
      return false;
    }
    bool integral = true;
    if (at_ != end_ && *at_ == '.') {
      ++at_;
      if (!digits()) return false;
      integral = false;
    }
    if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
      ++at_;
      if (at_ != end_ && (*at_ == '+' || *at_ == '-')) ++at_;
      if (!digits()) return false;
      integral = false;
    }
    if (integral && *start == '-') {
      std::int64_t i = 0;
      if (std::from_chars(start, at_, i).ec == std::errc()) {
        out = Value(i);
        return true;
      }
    } else if (integral) {
      std::uint64_t u = 0;
      if (std::from_chars(start, at_, u).ec == std::errc()) {
        out = Value(u);
        return true;
      }
    }
    double d = 0;
    const auto [end, ec] = std::from_chars(start, at_, d);
    if (ec != std::errc() || end != at_ || !std::isfinite(d)) return false;
    out = Value(d);
    return true;
  }

  const char* at_;
  const char* const end_;
  const bool keep_lone_surrogates_;
  bool bad_escape_ = false;
};

}  // namespace

std::optional<Value> read_well_formed(std::string_view text) { return Reader(text).document(); }

}  // namespace platform::json::detail

namespace platform::json {

Result<std::string> parse_exact_string(std::string_view text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"')
    return error("expected one JSON string");
  detail::Reader reader(text, /*keep_lone_surrogates=*/true);
  std::string out;
  if (reader.whole_string(out)) return out;
  return error(reader.bad_escape() ? "invalid escape in a JSON string" : "expected one JSON string");
}

}  // namespace platform::json
