#pragma once

#include "platform/permissions.hpp"

namespace larkspin::config {

// The commands the pages of "main" and "quick" may call, local pages only, and
// the opener's URL scope.
platform::WindowPermissions window_permissions();

}  // namespace larkspin::config
