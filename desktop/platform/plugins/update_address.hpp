#pragma once
// The addresses the updater fetches from. Plain http is taken only for the
// loopback host, where nothing crosses a network.

#include <string_view>

#include "platform/result.hpp"

namespace platform::plugins {

// An https address, or an http one whose host is the loopback interface
// ("localhost", 127.0.0.0/8, [::1]).
Status check_update_address(std::string_view url);

}  // namespace platform::plugins
