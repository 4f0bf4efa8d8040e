#pragma once

#include <cstdint>
#include <span>

#include "platform/config.hpp"

namespace larkspin::config {

// From icons/32x32.png: 32 × 32 RGBA pixels, rows from the top.
platform::Image default_window_icon();
// icons/tray.png as stored: a 64 × 64 template image, black with varying opacity.
std::span<const std::uint8_t> tray_icon_png();

}  // namespace larkspin::config
