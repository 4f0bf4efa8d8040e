#pragma once
// Checking a file against a minisign signature: Ed25519 over the file itself
// (the legacy "Ed" form) or over its BLAKE2b-512 hash (the "ED" form), plus
// the signature of the trusted comment that travels with it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace platform::plugins {

struct MinisignKey {
  std::array<std::uint8_t, 8> id{};
  std::array<std::uint8_t, 32> key{};
};

// The key id as minisign prints it: 16 upper-case hex digits.
std::string key_id_text(const std::array<std::uint8_t, 8>& id);

// `encoded` is the base64 of a public-key file: an untrusted comment line,
// then the key line.
Result<MinisignKey> parse_minisign_key(std::string_view encoded);

// `encoded_signature` is the base64 of a signature file (.minisig), the form
// release manifests carry. Fails unless the key ids match and both the file's
// and the trusted comment's signatures hold.
Status verify_minisign(const MinisignKey& key, std::string_view encoded_signature,
                       std::string_view data);

}  // namespace platform::plugins
