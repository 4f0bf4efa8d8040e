#include "lib/server_address.hpp"

#include <array>

#include "platform/url.hpp"
#include "platform/utf8.hpp"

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

std::string trim(std::string_view s) {
  // Works on decoded code points, so white space that takes several UTF-8 bytes is matched as one
  // character; the kept middle is re-encoded.
  const std::u32string text = platform::decode_utf8(s);
  std::size_t begin = 0, end = text.size();
  while (begin < end && is_white_space(text[begin])) ++begin;
  while (end > begin && is_white_space(text[end - 1])) --end;
  return platform::encode_utf8(std::u32string_view(text).substr(begin, end - begin));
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
  const std::string trimmed = trim(input);
  // A blank input is a success with empty text, not an error.
  if (trimmed.empty()) return std::string();
  // "://" anywhere in the text counts as a scheme being present, not only as a prefix.
  const std::string text =
      trimmed.find("://") != std::string::npos ? trimmed : "https://" + trimmed;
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
    // Empty pieces, as in "a,,b" or a trailing comma, are dropped.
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
