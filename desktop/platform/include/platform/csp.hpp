#pragma once
// The content security policy sent with every served page.

#include <map>
#include <string>
#include <string_view>

#include "platform/assets.hpp"

namespace platform {

// Directive name → its sources, separated by single spaces.
using SecurityPolicy = std::map<std::string, std::string>;

// The Content-Security-Policy header value for one served HTML page. Every
// script nonce placeholder in `page_html` is replaced by a fresh nonce, which
// script-src then admits together with the table's script hashes and the
// page's own inline-script hashes. style-src is left as configured: a hash or
// nonce there would switch off its 'unsafe-inline'.
std::string complete_policy(const SecurityPolicy& policy, const AssetTable& assets,
                            std::string_view page_path, std::string& page_html);

}  // namespace platform
