#pragma once

#include <vector>

#include "platform/app.hpp"

namespace platform {

inline constexpr const char* kPlatformVersion = "1.0.0";

// The plug-ins every application has, added by the builder before the caller's.
std::vector<Plugin> builtin_plugins();

}  // namespace platform
