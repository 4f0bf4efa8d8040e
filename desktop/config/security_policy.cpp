/*
 * Builds the web views' content security policy as one source string per directive name. Each
 * Directive lists its sources as views, join spaces them into one string, and security_policy
 * emplaces the ten results into the policy under their names.
 */
#include "config/security_policy.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/protocols.hpp"

namespace larkspin::config {
namespace {

using platform::kAssetHttpOrigin;
using platform::kAssetScheme;
using platform::kIpcHttpOrigin;
using platform::kIpcScheme;

// A scheme source is the scheme name with a colon, e.g. "app" gives "app:".
std::string scheme_source(std::string_view scheme) { return std::string(scheme) + ":"; }

struct Directive {
  std::string_view name;
  std::vector<std::string_view> sources;
};

// Sources are joined by single spaces with none at either end; an empty list gives an empty
// string.
std::string join(const std::vector<std::string_view>& sources) {
  std::string text;
  for (auto source : sources) {
    if (!text.empty()) text += ' ';
    text += source;
  }
  return text;
}

}  // namespace

platform::SecurityPolicy security_policy() {
  // Directive holds string_views into these two strings, so they must live until the loop below
  // has joined every directive.
  const std::string ipc = scheme_source(kIpcScheme);
  const std::string asset = scheme_source(kAssetScheme);

  // Alphabetical by name; sources in the order the policy states them.
  const std::array<Directive, 10> directives{{
      {"base-uri", {"'self'"}},
      {"connect-src", {"'self'", ipc, kIpcHttpOrigin, "https:", "wss:", "http:", "ws:"}},
      {"default-src", {"'self'", ipc, kIpcHttpOrigin}},
      {"font-src", {"'self'", "data:"}},
      {"frame-src", {"'none'"}},
      {"img-src", {"'self'", asset, kAssetHttpOrigin, "https:", "http:", "data:", "blob:"}},
      {"media-src", {"'self'", "https:", "http:", "data:", "blob:"}},
      {"object-src", {"'none'"}},
      {"script-src", {"'self'", "'wasm-unsafe-eval'"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
  }};

  platform::SecurityPolicy policy;
  for (const auto& directive : directives) {
    policy.emplace(std::string(directive.name), join(directive.sources));
  }
  return policy;
}

}  // namespace larkspin::config
