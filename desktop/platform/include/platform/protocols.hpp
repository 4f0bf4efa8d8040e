#pragma once
// Addresses the platform owns. Pages are served on the application scheme on the
// local host; the command and local-file protocols keep the scheme form the web
// views use and the http form used where a web view cannot serve its own schemes.

#include <string_view>

namespace platform {

inline constexpr std::string_view kAppScheme = "app";
inline constexpr std::string_view kAppHost = "localhost";
inline constexpr std::string_view kAppOrigin = "app://localhost";

inline constexpr std::string_view kIpcScheme = "ipc";
inline constexpr std::string_view kIpcHttpOrigin = "http://ipc.localhost";
inline constexpr std::string_view kAssetScheme = "asset";
inline constexpr std::string_view kAssetHttpOrigin = "http://asset.localhost";

// Placeholder a page may carry where the platform is to write a fresh nonce for
// its inline scripts.
inline constexpr std::string_view kScriptNoncePlaceholder = "__PLATFORM_SCRIPT_NONCE__";

}  // namespace platform
