#pragma once
// The release manifest an update server publishes:
//   {"version": "1.6.0", "notes": "…", "pub_date": "2025-01-31T12:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://…", "signature": "<base64 of .minisig>"}}}
// "notes" and "pub_date" may be left out; other targets and members are skipped.

#include <optional>
#include <string>
#include <string_view>

#include "platform/config.hpp"
#include "platform/json.hpp"
#include "platform/result.hpp"

namespace platform::plugins {

struct Release {
  SemVer version;
  std::string version_text;  // as the manifest wrote it
  std::string notes;
  std::optional<std::string> pub_date;
  std::string url;
  std::string signature;
  json::Value raw;  // the whole manifest, for the page
};

// This build's entry in "platforms", such as "linux-x86_64".
std::string_view update_target();

Result<Release> parse_release_manifest(std::string_view text, std::string_view target);

}  // namespace platform::plugins
