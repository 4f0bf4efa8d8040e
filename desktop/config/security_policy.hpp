#pragma once

#include "platform/csp.hpp"

namespace larkspin::config {

// The web views' content security policy, before the platform adds the script
// hashes and nonces of each served page.
platform::SecurityPolicy security_policy();

}  // namespace larkspin::config
