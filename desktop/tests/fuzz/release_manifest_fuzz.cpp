// The release manifest an update server sends: a clear error, or a release
// for this build's target with a semantic version and a non-empty address and
// signature; then that address as the updater checks it.

#include "fuzz.hpp"
#include "plugins/update_address.hpp"
#include "plugins/release_manifest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform::plugins;
  auto release = parse_release_manifest(larkspin::fuzz::text_of(data, size), update_target());
  if (!release) {
    FUZZ_CHECK(!release.error().empty());
    return 0;
  }
  FUZZ_CHECK(!release->url.empty() && !release->signature.empty());
  FUZZ_CHECK(release->raw.is_object());
  FUZZ_CHECK(release->version.to_string() == release->version_text);
  // The update's address, as the updater checks it before fetching.
  if (platform::Status allowed = check_update_address(release->url); !allowed)
    FUZZ_CHECK(!allowed.error().empty());
  return 0;
}
