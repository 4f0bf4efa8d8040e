// The basic URL parser's state machine, without the state overrides that only
// the setters of a URL object need.

#include <array>

#include "platform/url.hpp"
#include "url_internal.hpp"

namespace platform::url {

using namespace detail;

namespace {

constexpr char32_t kEof = 0xFFFFFFFF;

struct SpecialScheme {
  std::string_view name;
  std::optional<std::uint16_t> port;
};
constexpr std::array<SpecialScheme, 6> kSpecialSchemes = {{
    {"ftp", 21}, {"file", std::nullopt}, {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443},
}};

bool is_special(std::string_view scheme) {
  for (const auto& s : kSpecialSchemes)
    if (s.name == scheme) return true;
  return false;
}

bool is_windows_drive_letter(std::u32string_view s, bool normalized = false) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || (!normalized && s[1] == '|'));
}

bool starts_with_windows_drive_letter(std::u32string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

bool equals_lower(std::u32string_view s, std::u32string_view lower) {
  if (s.size() != lower.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (ascii_lower(s[i]) != lower[i]) return false;
  return true;
}

bool single_dot(std::u32string_view s) { return s == U"." || equals_lower(s, U"%2e"); }

bool double_dot(std::u32string_view s) {
  return s == U".." || equals_lower(s, U".%2e") || equals_lower(s, U"%2e.") ||
         equals_lower(s, U"%2e%2e");
}

bool is_normalized_drive(const std::string& segment) {
  return is_windows_drive_letter(decode_utf8(segment), true);
}

enum class State {
  SchemeStart, Scheme, NoScheme, SpecialRelativeOrAuthority, PathOrAuthority, Relative,
  RelativeSlash, SpecialAuthoritySlashes, SpecialAuthorityIgnoreSlashes, Authority, Host, Port,
  File, FileSlash, FileHost, PathStart, Path, OpaquePath, Query, Fragment,
};

class Parser {
 public:
  Parser(std::u32string input, const Url* base) : in_(std::move(input)), base_(base) {}

  Result<Url> run() {
    for (;; ++p_) {
      if (Status s = step(); !s) return error(s.error());
      if (p_ >= static_cast<std::ptrdiff_t>(in_.size())) break;
    }
    return std::move(url_);
  }

 private:
  char32_t c() const { return p_ >= 0 && p_ < size() ? in_[static_cast<std::size_t>(p_)] : kEof; }
  std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(in_.size()); }
  std::u32string_view remaining() const {
    const std::ptrdiff_t from = p_ + 1;
    return from >= size() ? std::u32string_view() : std::u32string_view(in_).substr(static_cast<std::size_t>(from));
  }
  std::u32string_view from_here() const {
    return p_ >= size() ? std::u32string_view() : std::u32string_view(in_).substr(static_cast<std::size_t>(p_));
  }
  bool special() const { return is_special(url_.scheme); }
  // The characters that end an authority, host or port.
  bool ends_authority() const {
    return c() == kEof || c() == '/' || c() == '?' || c() == '#' || (special() && c() == '\\');
  }

  void shorten_path() {
    if (url_.scheme == "file" && url_.path.size() == 1 && is_normalized_drive(url_.path[0])) return;
    if (!url_.path.empty()) url_.path.pop_back();
  }
  void copy_authority_from_base() {
    url_.username = base_->username;
    url_.password = base_->password;
    url_.host = base_->host;
    url_.port = base_->port;
  }
  void start_query() {
    url_.query = "";
    state_ = State::Query;
  }
  void start_fragment() {
    url_.fragment = "";
    state_ = State::Fragment;
  }
  Status host_from_buffer() {
    auto host = parse_host(buffer_, !special());
    if (!host) return error(host.error());
    url_.host = std::move(*host);
    buffer_.clear();
    return {};
  }

  Status step();
  Status scheme_state();
  Status authority_state();
  Status host_state();
  Status port_state();
  void file_state();
  Status file_host_state();
  void path_state();

  std::u32string in_;
  const Url* base_;
  Url url_;
  State state_ = State::SchemeStart;
  std::ptrdiff_t p_ = 0;
  std::u32string buffer_;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
};

Status Parser::step() {
  const char32_t ch = c();
  switch (state_) {
    case State::SchemeStart:
      if (is_ascii_alpha(ch)) {
        buffer_ += ascii_lower(ch);
        state_ = State::Scheme;
      } else {
        state_ = State::NoScheme;
        --p_;
      }
      return {};
    case State::Scheme:
      return scheme_state();
    case State::NoScheme:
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
      if (ch == '/' || (special() && ch == '\\')) {
        state_ = State::RelativeSlash;
        return {};
      }
      copy_authority_from_base();
      url_.path = base_->path;
      url_.query = base_->query;
      if (ch == '?') {
        start_query();
      } else if (ch == '#') {
        start_fragment();
      } else if (ch != kEof) {
        url_.query.reset();
        shorten_path();
        state_ = State::Path;
        --p_;
      }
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

Status Parser::scheme_state() {
  const char32_t ch = c();
  if (is_ascii_alphanumeric(ch) || ch == '+' || ch == '-' || ch == '.') {
    buffer_ += ascii_lower(ch);
    return {};
  }
  if (ch != ':') {
    // Not a scheme after all: read the whole input again as a relative URL.
    buffer_.clear();
    state_ = State::NoScheme;
    p_ = -1;
    return {};
  }
  url_.scheme = encode_utf8(buffer_);
  buffer_.clear();
  if (url_.scheme == "file") {
    state_ = State::File;
  } else if (special() && base_ && base_->scheme == url_.scheme) {
    state_ = State::SpecialRelativeOrAuthority;
  } else if (special()) {
    state_ = State::SpecialAuthoritySlashes;
  } else if (remaining().starts_with(U'/')) {
    state_ = State::PathOrAuthority;
    ++p_;
  } else {
    url_.path = {""};
    url_.opaque_path = true;
    state_ = State::OpaquePath;
  }
  return {};
}

Status Parser::authority_state() {
  const char32_t ch = c();
  if (ch == '@') {
    if (at_sign_seen_) buffer_.insert(0, U"%40");
    at_sign_seen_ = true;
    for (char32_t b : buffer_) {
      if (b == ':' && !password_token_seen_) {
        password_token_seen_ = true;
        continue;
      }
      percent_encode(password_token_seen_ ? url_.password : url_.username, b, EncodeSet::Userinfo);
    }
    buffer_.clear();
  } else if (ends_authority()) {
    if (at_sign_seen_ && buffer_.empty()) return error("credentials without a host");
    p_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
    buffer_.clear();
    state_ = State::Host;
  } else {
    buffer_ += ch;
  }
  return {};
}

Status Parser::host_state() {
  const char32_t ch = c();
  if (ch == ':' && !inside_brackets_) {
    if (buffer_.empty()) return error("a port without a host");
    if (Status s = host_from_buffer(); !s) return s;
    state_ = State::Port;
  } else if (ends_authority()) {
    --p_;
    if (special() && buffer_.empty()) return error("a special URL needs a host");
    if (Status s = host_from_buffer(); !s) return s;
    state_ = State::PathStart;
  } else {
    if (ch == '[') inside_brackets_ = true;
    if (ch == ']') inside_brackets_ = false;
    buffer_ += ch;
  }
  return {};
}

Status Parser::port_state() {
  const char32_t ch = c();
  if (is_ascii_digit(ch)) {
    buffer_ += ch;
    return {};
  }
  if (!ends_authority()) return error("the port is not a number");
  if (!buffer_.empty()) {
    std::uint32_t port = 0;
    for (char32_t d : buffer_) {
      port = port * 10 + (d - '0');
      if (port > 65535) return error("the port is out of range");
    }
    url_.port = static_cast<std::uint16_t>(port);
    if (default_port(url_.scheme) == url_.port) url_.port.reset();
    buffer_.clear();
  }
  state_ = State::PathStart;
  --p_;
  return {};
}

void Parser::file_state() {
  const char32_t ch = c();
  url_.scheme = "file";
  url_.host = "";
  if (ch == '/' || ch == '\\') {
    state_ = State::FileSlash;
    return;
  }
  if (!base_ || base_->scheme != "file") {
    state_ = State::Path;
    --p_;
    return;
  }
  url_.host = base_->host;
  url_.path = base_->path;
  url_.query = base_->query;
  if (ch == '?') {
    start_query();
  } else if (ch == '#') {
    start_fragment();
  } else if (ch != kEof) {
    url_.query.reset();
    if (!starts_with_windows_drive_letter(from_here())) shorten_path();
    else url_.path.clear();
    state_ = State::Path;
    --p_;
  }
}

Status Parser::file_host_state() {
  const char32_t ch = c();
  if (!(ch == kEof || ch == '/' || ch == '\\' || ch == '?' || ch == '#')) {
    buffer_ += ch;
    return {};
  }
  --p_;
  if (is_windows_drive_letter(buffer_)) {
    // "file://C:/" names a drive, not a host: the buffer becomes the path's
    // first segment.
    state_ = State::Path;
    return {};
  }
  if (buffer_.empty()) {
    url_.host = "";
  } else {
    if (Status s = host_from_buffer(); !s) return s;
    if (url_.host == "localhost") url_.host = "";
  }
  state_ = State::PathStart;
  return {};
}

void Parser::path_state() {
  const char32_t ch = c();
  const bool slash = ch == '/' || (special() && ch == '\\');
  if (!(ch == kEof || slash || ch == '?' || ch == '#')) {
    std::string encoded;
    percent_encode(encoded, ch, EncodeSet::Path);
    for (char b : encoded) buffer_ += static_cast<unsigned char>(b);
    return;
  }
  if (double_dot(buffer_)) {
    shorten_path();
    if (!slash) url_.path.emplace_back();
  } else if (single_dot(buffer_)) {
    if (!slash) url_.path.emplace_back();
  } else {
    if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_))
      buffer_[1] = ':';
    url_.path.push_back(encode_utf8(buffer_));
  }
  buffer_.clear();
  if (ch == '?') start_query();
  if (ch == '#') start_fragment();
}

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

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  for (const auto& s : kSpecialSchemes)
    if (s.name == scheme) return s.port;
  return std::nullopt;
}

Result<Url> parse(std::string_view input, const Url* base) {
  return Parser(preprocess(input), base).run();
}

}  // namespace platform::url
