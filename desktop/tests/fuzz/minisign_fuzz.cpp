// The updater's minisign readers: the public key of the build settings and a
// signature file from the release manifest. The first byte says which the
// rest is; a signature is checked against a fixed key and file, and none that
// the fuzzer makes can hold unless it is the seed's own.

#include <string>

#include "fuzz.hpp"
#include "plugins/minisign.hpp"

using namespace platform::plugins;

namespace {

// The key that signed the seed corpus's signatures (made with minisign -G
// for them alone), base64 of its .pub file.
constexpr std::string_view kKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgMTAyQzhGREM1MzJDNUNCRgpSV1MvWEN4VDNJOHNFTmkzN3JlTTYrV2pEdHJtRHhjbDNUTTRuWmViOFArVHBRZHg4bUQ1MHFLSQo=";
constexpr std::string_view kFile = "larkspin update\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text = larkspin::fuzz::text_of(data + 1, size - 1);
  if (data[0] & 1) {
    auto key = parse_minisign_key(text);
    if (key) FUZZ_CHECK(key_id_text(key->id).size() == 16);
    else FUZZ_CHECK(!key.error().empty());
    return 0;
  }
  static const MinisignKey key = *parse_minisign_key(kKey);
  platform::Status verified = verify_minisign(key, text, kFile);
  if (!verified) FUZZ_CHECK(!verified.error().empty());
  return 0;
}
