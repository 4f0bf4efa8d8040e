// The basic URL parser's state machine, without the state overrides that only
// the setters of a URL object need: the entry point, the helpers of the
// states and the states that only route.

#include <array>

#include "parser.hpp"

namespace platform::url {

namespace detail {

namespace {

struct SpecialScheme {
  std::string_view name;
  std::optional<std::uint16_t> port;
};
// Lists the special schemes with their default ports; "file" is special but has no default port.
constexpr std::array<SpecialScheme, 6> kSpecialSchemes = {{
    {"ftp", 21}, {"file", std::nullopt}, {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443},
}};

}  // namespace

bool is_special(std::string_view scheme) {
  for (const auto& s : kSpecialSchemes)
    if (s.name == scheme) return true;
  return false;
}

// The normalized form accepts only ':' as the second character; the other form also accepts '|',
// as in "C|".
bool is_windows_drive_letter(std::u32string_view s, bool normalized) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || (!normalized && s[1] == '|'));
}

// Two code points count as a drive letter only when the input ends there or continues with '/',
// '\\', '?' or '#'. So "c:/x" qualifies but "c:x" does not.
bool starts_with_windows_drive_letter(std::u32string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

namespace {
// Only s is lower-cased, so the second argument must already be lower case; "%2E" matches "%2e".
bool equals_lower(std::u32string_view s, std::u32string_view lower) {
  if (s.size() != lower.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (ascii_lower(s[i]) != lower[i]) return false;
  return true;
}
}  // namespace

bool single_dot(std::u32string_view s) { return s == U"." || equals_lower(s, U"%2e"); }

// Percent-encoded dots count as dots, so ".%2E" and "%2e%2E" are double dots just as ".." is.
bool double_dot(std::u32string_view s) {
  return s == U".." || equals_lower(s, U".%2e") || equals_lower(s, U"%2e.") ||
         equals_lower(s, U"%2e%2e");
}

bool is_normalized_drive(const std::string& segment) {
  return is_windows_drive_letter(decode_utf8(segment), true);
}

Status Parser::step() {
  const char32_t ch = c();
  switch (state_) {
    case State::SchemeStart:
      if (is_ascii_alpha(ch)) {
        buffer_ += ascii_lower(ch);
        state_ = State::Scheme;
      } else {
        state_ = State::NoScheme;
        // Stepping back from position 0 leaves p_ at -1; c() reads that as kEof, and run's
        // increment returns p_ to 0 for the next state.
        --p_;
      }
      return {};
    case State::Scheme:
      return scheme_state();
    case State::NoScheme:
      // Relative input needs a base. When the base has an opaque path, only a fragment such as
      // "#x" is accepted, and it keeps the base's scheme, path and query.
      if (!base_ || (base_->opaque_path && ch != '#')) return error("a relative URL needs a base");
      if (base_->opaque_path) {
        url_.scheme = base_->scheme;
        url_.path = base_->path;
        url_.opaque_path = true;
        url_.query = base_->query;
        start_fragment();
      } else {
        state_ = base_->scheme == "file" ? State::File : State::Relative;
        --p_;
      }
      return {};
    case State::SpecialRelativeOrAuthority:
      // "//" after a special scheme leads to the authority; the extra increment skips the second
      // slash.
      if (ch == '/' && remaining().starts_with(U'/')) {
        state_ = State::SpecialAuthorityIgnoreSlashes;
        ++p_;
      } else {
        state_ = State::Relative;
        --p_;
      }
      return {};
    case State::PathOrAuthority:
      if (ch == '/') {
        state_ = State::Authority;
      } else {
        state_ = State::Path;
        --p_;
      }
      return {};
    case State::Relative:
      url_.scheme = base_->scheme;
      // A backslash stands for a slash only in special schemes.
      if (ch == '/' || (special() && ch == '\\')) {
        state_ = State::RelativeSlash;
        return {};
      }
      // Anything else, such as "?q" or "x", keeps the base's authority and carries on from the
      // base's path.
      copy_authority_from_base();
      continue_base_path(ch);
      return {};
    case State::RelativeSlash:
      if (special() && (ch == '/' || ch == '\\')) {
        state_ = State::SpecialAuthorityIgnoreSlashes;
      } else if (ch == '/') {
        state_ = State::Authority;
      } else {
        copy_authority_from_base();
        state_ = State::Path;
        --p_;
      }
      return {};
    case State::SpecialAuthoritySlashes:
      state_ = State::SpecialAuthorityIgnoreSlashes;
      if (ch == '/' && remaining().starts_with(U'/')) ++p_;
      else --p_;
      return {};
    case State::SpecialAuthorityIgnoreSlashes:
      if (ch != '/' && ch != '\\') {
        state_ = State::Authority;
        --p_;
      }
      return {};
    case State::Authority:
      return authority_state();
    case State::Host:
      return host_state();
    case State::Port:
      return port_state();
    case State::File:
      file_state();
      return {};
    case State::FileSlash:
      if (ch == '/' || ch == '\\') {
        state_ = State::FileHost;
        return {};
      }
      if (base_ && base_->scheme == "file") {
        url_.host = base_->host;
        // The base's normalized drive letter becomes the first path segment unless the rest of the
        // input begins with a drive letter of its own.
        if (!starts_with_windows_drive_letter(from_here()) && !base_->path.empty() &&
            is_normalized_drive(base_->path[0]))
          url_.path.push_back(base_->path[0]);
      }
      state_ = State::Path;
      --p_;
      return {};
    case State::FileHost:
      return file_host_state();
    case State::PathStart:
      if (special()) {
        state_ = State::Path;
        // In special schemes a first '/' or '\\' is taken here; any other code point is re-read by
        // the Path state.
        if (ch != '/' && ch != '\\') --p_;
      } else if (ch == '?') {
        start_query();
      } else if (ch == '#') {
        start_fragment();
      } else if (ch != kEof) {
        state_ = State::Path;
        if (ch != '/') --p_;
      }
      return {};
    case State::Path:
      path_state();
      return {};
    case State::OpaquePath:
      if (ch == '?') {
        start_query();
      } else if (ch == '#') {
        start_fragment();
      } else if (ch == ' ' && (remaining().starts_with(U'?') || remaining().starts_with(U'#'))) {
        // Kept visible, so that the serialization reads back to the same path.
        url_.path[0] += "%20";
      } else if (ch != kEof) {
        percent_encode(url_.path[0], ch, EncodeSet::C0Control);
      }
      return {};
    case State::Query:
      if (ch == '#') start_fragment();
      else if (ch != kEof)
        percent_encode(*url_.query, ch, special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
      return {};
    case State::Fragment:
      if (ch != kEof) percent_encode(*url_.fragment, ch, EncodeSet::Fragment);
      return {};
  }
  return {};
}

}  // namespace detail

using namespace detail;

namespace {

// Leading and trailing C0 controls and spaces go, and so do tabs and newlines
// anywhere: browsers forgive them in pasted addresses.
std::u32string preprocess(std::string_view input) {
  std::u32string text = decode_utf8(input);
  std::size_t begin = 0, end = text.size();
  while (begin < end && text[begin] <= 0x20) ++begin;
  while (end > begin && text[end - 1] <= 0x20) --end;
  std::u32string out;
  out.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i)
    if (text[i] != '\t' && text[i] != '\n' && text[i] != '\r') out += text[i];
  return out;
}

}  // namespace

bool Url::special() const { return is_special(scheme); }

// Gives nullopt both for non-special schemes and for "file".
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  for (const auto& s : kSpecialSchemes)
    if (s.name == scheme) return s.port;
  return std::nullopt;
}

// With a null base, only absolute URLs parse; relative input fails in the NoScheme state.
Result<Url> parse(std::string_view input, const Url* base) {
  return Parser(preprocess(input), base).run();
}

}  // namespace platform::url
