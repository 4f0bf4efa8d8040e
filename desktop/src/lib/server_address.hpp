#pragma once
// Server addresses as an earlier version of the shell let the user type them:
// the rules that tell the default server, a former production server and
// anything else apart when a stored sign-in is carried over.

#include <string>
#include <string_view>
#include <vector>

#include "config/server_config.hpp"
#include "platform/result.hpp"

namespace larkspin {

inline constexpr const char* kNotAServerAddress = "That doesn't look like a server address.";
inline constexpr const char* kServerNeedsHttps = "The server address must start with https://";

// Trimmed, "https://" put in front when no scheme is given, parsed as a URL
// (no query, no fragment; plain http only for this machine) and serialized
// without trailing "/". A blank input gives the empty text.
platform::Result<std::string> normalize_server_url(std::string_view input);

// The host names of a comma-separated list, bare and in lower case, in order.
std::vector<std::string> split_host_list(std::string_view text);

// Whether a normalized address is an https address on one of the hosts.
bool is_legacy_server_url(std::string_view normalized,
                          std::string_view host_list = legacy_server_hosts);

}  // namespace larkspin
