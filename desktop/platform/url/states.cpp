// The states of the URL parser that read a scheme, an authority (user
// information, host and port), a file URL's host, and a path.

#include "parser.hpp"

namespace platform::url::detail {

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
  continue_base_path(ch);
}

// A reference with no path of its own keeps the base's path and query; with a
// relative path it goes on from the base's folder, except that a file URL
// starting with a drive letter starts afresh.
void Parser::continue_base_path(char32_t ch) {
  url_.path = base_->path;
  url_.query = base_->query;
  if (ch == '?') {
    start_query();
  } else if (ch == '#') {
    start_fragment();
  } else if (ch != kEof) {
    url_.query.reset();
    if (url_.scheme == "file" && starts_with_windows_drive_letter(from_here())) url_.path.clear();
    else shorten_path();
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

}  // namespace platform::url::detail
