#pragma once
// URLs as browsers read them: the WHATWG URL parser (special and non-special
// schemes, relative references against a base, IDNA hosts, IPv4 in every
// number form, IPv6, opaque hosts and paths) and its serializer. Text is
// UTF-8 in and out; invalid UTF-8 reads as U+FFFD, as a browser's decoder
// would.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace platform::url {

struct Url {
  std::string scheme;  // lower case, without ":"
  std::string username;  // percent-encoded
  std::string password;  // percent-encoded
  // The serialized host: a domain in ASCII, dotted IPv4, "[…]" IPv6, an
  // opaque host, or the empty host; none when the URL has no host at all.
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;  // none when absent or the scheme's default
  // Path segments, or the single opaque path of a URL such as "mailto:x".
  std::vector<std::string> path;
  bool opaque_path = false;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool special() const;
  bool has_credentials() const { return !username.empty() || !password.empty(); }

  // The whole URL as text ("href").
  std::string serialize(bool exclude_fragment = false) const;
  // "scheme://host[:port]" for schemes with a tuple origin, "null" otherwise.
  std::string origin() const;
  std::string pathname() const;
  // The host with ":port" when there is a port; the empty text without a host.
  std::string host_and_port() const;
  // "?query" / "#fragment", or the empty text when absent or empty.
  std::string search() const;
  std::string hash() const;
};

// Fails with a one-line reason when the input is not a URL (relative to
// `base` when given).
Result<Url> parse(std::string_view input, const Url* base = nullptr);

// The scheme's default port, for the special schemes that have one.
std::optional<std::uint16_t> default_port(std::string_view scheme);

// Bytes of "%XX" sequences decoded; any other "%" is kept as it stands.
std::string percent_decode(std::string_view text);

// Equality with ASCII letters compared case aside, as schemes compare.
inline bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace platform::url
