/*
 * Declares the URL parser's state machine, whose states are implemented in several files. A Parser
 * holds the input as code points and a position p_. run calls step once per position and stops
 * after the step made at or past the end, where c() yields kEof. States add to the Url being
 * built, or they gather a scheme, authority or host in buffer_ until it is complete. A state that
 * wants the current code point read by another state decrements p_, and run's increment brings the
 * same code point back under the new state.
 */
#pragma once
// The URL parser's state machine, shared by the files that hold its states.

#include <optional>
#include <string>
#include <string_view>

#include "platform/url.hpp"
#include "url_internal.hpp"

namespace platform::url::detail {

// Lies above the largest Unicode code point, so it cannot be confused with a character of the URL.
inline constexpr char32_t kEof = 0xFFFFFFFF;

bool is_special(std::string_view scheme);
bool is_windows_drive_letter(std::u32string_view s, bool normalized = false);
bool starts_with_windows_drive_letter(std::u32string_view s);
bool single_dot(std::u32string_view s);
bool double_dot(std::u32string_view s);
bool is_normalized_drive(const std::string& segment);

enum class State {
  SchemeStart, Scheme, NoScheme, SpecialRelativeOrAuthority, PathOrAuthority, Relative,
  RelativeSlash, SpecialAuthoritySlashes, SpecialAuthorityIgnoreSlashes, Authority, Host, Port,
  File, FileSlash, FileHost, PathStart, Path, OpaquePath, Query, Fragment,
};

// One parse: the input as code points, the URL being built and the state.
class Parser {
 public:
  Parser(std::u32string input, const Url* base) : in_(std::move(input)), base_(base) {}

  Result<Url> run() {
    for (;; ++p_) {
      // The first failing state ends the parse, and its message is passed on as the result's
      // error.
      if (Status s = step(); !s) return error(s.error());
      if (p_ >= static_cast<std::ptrdiff_t>(in_.size())) break;
    }
    return std::move(url_);
  }

 private:
  // Any position before the start or past the end reads as kEof, so states may look at c() after
  // moving p_ either way.
  char32_t c() const { return p_ >= 0 && p_ < size() ? in_[static_cast<std::size_t>(p_)] : kEof; }
  std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(in_.size()); }
  // The input from `at` on; empty past its end.
  std::u32string_view rest(std::ptrdiff_t at) const {
    if (at >= size()) return {};
    return std::u32string_view(in_).substr(static_cast<std::size_t>(at));
  }
  std::u32string_view remaining() const { return rest(p_ + 1); }
  std::u32string_view from_here() const { return rest(p_); }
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
  // Non-special schemes get an opaque host. buffer_ is cleared only on success, and a failure is
  // returned as is.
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
  void continue_base_path(char32_t ch);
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

}  // namespace platform::url::detail
