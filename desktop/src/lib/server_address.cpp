#include "lib/server_address.hpp"

#include <array>

#include "platform/url.hpp"

namespace larkspin {

namespace {

// Unicode's White_Space property.
constexpr std::array<char32_t, 25> kWhiteSpace = {
    0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
    0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
    0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};

bool is_white_space(char32_t c) {
  for (char32_t w : kWhiteSpace)
    if (w == c) return true;
  return false;
}

// The code point of the UTF-8 sequence in `s` at `at`, and its length; a
// broken sequence reads as U+FFFD, which is no white space.
std::pair<char32_t, std::size_t> code_point_at(std::string_view s, std::size_t at) {
  const auto b = static_cast<unsigned char>(s[at]);
  if ((b >= 0x80 && b < 0xC0) || b >= 0xF8) return {0xFFFD, 1};
  const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  if (at + length > s.size()) return {0xFFFD, 1};
  char32_t c = length == 1 ? b : b & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i)
    c = (c << 6) | (static_cast<unsigned char>(s[at + i]) & 0x3F);
  return {c, length};
}

std::string_view trim(std::string_view s) {
  while (!s.empty()) {
    auto [c, length] = code_point_at(s, 0);
    if (!is_white_space(c)) break;
    s.remove_prefix(length);
  }
  while (!s.empty()) {
    std::size_t start = s.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    auto [c, length] = code_point_at(s, start);
    if (!is_white_space(c)) break;
    s.remove_suffix(s.size() - start);
  }
  return s;
}

std::string_view without_trailing_slashes(std::string_view s) {
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  return s;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

constexpr std::array<std::string_view, 3> kLocalHosts = {"localhost", "127.0.0.1", "[::1]"};

bool is_local(const std::string& host) {
  for (auto local : kLocalHosts)
    if (host == local) return true;
  return false;
}

}  // namespace

platform::Result<std::string> normalize_server_url(std::string_view input) {
  const std::string_view trimmed = trim(input);
  if (trimmed.empty()) return std::string();
  const std::string text = trimmed.find("://") != std::string_view::npos
                               ? std::string(trimmed)
                               : "https://" + std::string(trimmed);
  auto parsed = platform::url::parse(text);
  // A server is reached at a host; an empty one (as in "file:///") is none.
  if (!parsed || !parsed->host || parsed->host->empty() || parsed->query || parsed->fragment)
    return platform::error(kNotAServerAddress);
  const bool allowed =
      parsed->scheme == "https" || (parsed->scheme == "http" && is_local(*parsed->host));
  if (!allowed) return platform::error(kServerNeedsHttps);
  return std::string(without_trailing_slashes(parsed->serialize()));
}

std::vector<std::string> split_host_list(std::string_view text) {
  std::vector<std::string> hosts;
  for (;;) {
    const std::size_t comma = text.find(',');
    std::string host = ascii_lower(without_trailing_slashes(trim(text.substr(0, comma))));
    if (host.starts_with("https://")) host.erase(0, 8);
    if (!host.empty()) hosts.push_back(std::move(host));
    if (comma == std::string_view::npos) return hosts;
    text.remove_prefix(comma + 1);
  }
}

bool is_legacy_server_url(std::string_view normalized, std::string_view host_list) {
  if (!normalized.starts_with("https://")) return false;
  auto parsed = platform::url::parse(normalized);
  if (!parsed || !parsed->host || parsed->host->empty()) return false;
  const std::string host = ascii_lower(*parsed->host);
  for (const auto& legacy : split_host_list(host_list))
    if (legacy == host) return true;
  return false;
}

}  // namespace larkspin
