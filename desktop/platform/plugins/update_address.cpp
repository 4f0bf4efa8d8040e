#include "update_address.hpp"

#include <string>

#include "platform/url.hpp"

namespace platform::plugins {

namespace {

// The parser has serialized the host: an IPv4 address in any number form is
// dotted decimal by now, so a name such as "127.0.0.1.example.com" stays a name.
bool is_loopback_host(std::string_view host) {
  if (host == "localhost" || host == "[::1]") return true;
  return host.starts_with("127.") && host.find_first_not_of("0123456789.") == std::string_view::npos;
}

}  // namespace

Status check_update_address(std::string_view url) {
  auto parsed = url::parse(url);
  if (!parsed) return error("`" + std::string(url) + "` is not a valid address");
  if (parsed->scheme == "https") return {};
  if (parsed->scheme == "http" && parsed->host && is_loopback_host(*parsed->host)) return {};
  return error("`" + std::string(url) + "` is not an https address");
}

}  // namespace platform::plugins
