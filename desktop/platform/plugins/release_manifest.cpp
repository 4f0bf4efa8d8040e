/*
 * Turns the text of a release manifest into a Release for one target. The JSON is parsed and
 * decoded into an intermediate record whose platforms member stays raw JSON, and only the chosen
 * target's entry is decoded further. The two Fields specialisations tell json::decode which
 * members each record reads. Every failure returns an error that names the stage it came from.
 */
#include "release_manifest.hpp"

#include <tuple>

namespace platform::plugins {

namespace {

// Top-level members of the manifest. platforms is kept as an undecoded JSON value, so only the
// entry for the wanted target has to be well formed.
struct ManifestRecord {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  json::Value platforms;
};

// One target's entry under platforms. Unlike notes and pub_date, neither member is optional.
struct PlatformRecord {
  std::string url;
  std::string signature;
};

}  // namespace

}  // namespace platform::plugins

template <>
struct platform::json::Fields<platform::plugins::ManifestRecord> {
  using R = platform::plugins::ManifestRecord;
  static constexpr std::string_view name = "ReleaseManifest";
  // Each field pairs a JSON member name with the record member it fills. The std::optional members
  // are the ones a manifest may leave out.
  static constexpr auto list =
      std::tuple{field("version", &R::version), field("notes", &R::notes),
                 field("pub_date", &R::pub_date), field("platforms", &R::platforms)};
};

template <>
struct platform::json::Fields<platform::plugins::PlatformRecord> {
  using R = platform::plugins::PlatformRecord;
  static constexpr std::string_view name = "ReleasePlatform";
  static constexpr auto list = std::tuple{field("url", &R::url), field("signature", &R::signature)};
};

namespace platform::plugins {

// The value is chosen at compile time from the architecture macros. A build for any other
// architecture fails to compile rather than asking for a wrong entry.
std::string_view update_target() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#elif defined(__i386__)
  return "linux-i686";
#elif defined(__arm__)
  return "linux-armv7";
#else
#error "no update target for this architecture"
#endif
}

Result<Release> parse_release_manifest(std::string_view text, std::string_view target) {
  auto parsed = json::parse(text);
  if (!parsed) return error("the release manifest is not JSON: " + parsed.error());
  // Positional arrays would let a list pass for a manifest by accident.
  if (!parsed->is_object()) return error("the release manifest is not a JSON object");
  auto record = json::decode<ManifestRecord>(*parsed);
  if (!record) return error("the release manifest is not valid: " + record.error());
  // The version has to parse as a semantic version so the updater can compare it. The text as
  // written is kept beside it for the page.
  auto version = SemVer::parse(record->version);
  if (!version)
    return error("the release manifest's version `" + record->version +
                 "` is not a semantic version: " + version.error());
  // A manifest without this target's entry is an error, not an answer of "no update".
  const json::Value* entry = record->platforms.find(target);
  if (!entry) return error("the release manifest has no entry for " + std::string(target));
  if (!entry->is_object())
    return error("the release manifest's entry for " + std::string(target) + " is not an object");
  auto platform = json::decode<PlatformRecord>(*entry);
  if (!platform)
    return error("the release manifest's entry for " + std::string(target) +
                 " is not valid: " + platform.error());
  // Empty strings get through decoding, so they are refused here instead of failing later at the
  // fetch or the signature check.
  if (platform->url.empty() || platform->signature.empty())
    return error("the release manifest's entry for " + std::string(target) +
                 " has an empty url or signature");
  // The Release owns copies of the strings decoded into record and platform, so moving the parsed
  // document into raw last leaves them intact. A missing notes member becomes an empty string.
  return Release{std::move(*version),    std::move(record->version),
                 record->notes.value_or(""), std::move(record->pub_date),
                 std::move(platform->url), std::move(platform->signature),
                 std::move(*parsed)};
}

}  // namespace platform::plugins
