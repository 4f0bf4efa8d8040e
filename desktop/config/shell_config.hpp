#pragma once

#include "platform/assets.hpp"
#include "platform/config.hpp"

namespace larkspin::config {

inline constexpr const char* kProductName = "Larkspin";
inline constexpr const char* kVersion = "1.5.37";
inline constexpr const char* kIdentifier = "com.kestrelux.larkspin";

// The configuration the application is built with. Reads no files: every
// value is a constant of the shell; the asset table is referred to, not copied.
platform::ShellConfig generated_context(const platform::AssetTable& assets);

}  // namespace larkspin::config
