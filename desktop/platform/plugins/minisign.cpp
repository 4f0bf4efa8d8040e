/*
 * Checks minisign signatures with libsodium. The key and signature files arrive base64-encoded as
 * a whole. decoded_lines decodes them and splits the text into lines, and each significant line is
 * base64 again. parse_minisign_key takes the 8-byte key id and the 32-byte Ed25519 key from the
 * key line. verify_minisign checks the signature line against the data, then the global signature
 * over that signature and its trusted comment.
 */
#include "minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

namespace platform::plugins {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";
// Two algorithm bytes, the 8-byte key id, then the key or the signature: 2+8+32 = 42 and 2+8+64 =
// 74 bytes.
constexpr std::size_t kKeyLineSize = 2 + 8 + crypto_sign_PUBLICKEYBYTES;
constexpr std::size_t kSignatureLineSize = 2 + 8 + crypto_sign_BYTES;

void init_sodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    // libsodium must be initialised before use; a failure here ends the process.
    if (sodium_init() < 0) std::abort();
  });
}

// Strict: every character must belong to the alphabet, padding included.
Result<Bytes> decode_base64(std::string_view text, const char* ignore, const char* what) {
  // Room for the largest possible decoding: 56 characters, for example, give 42+3 = 45 bytes, and
  // ignored characters only enlarge the estimate.
  Bytes out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), ignore, &length,
                        nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    return error(std::string(what) + " is not valid base64");
  out.resize(length);
  return out;
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Lines may end in "\r\n" or "\n"; a trailing newline adds no empty line.
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The lines of a base64-encoded minisign file: the given number, the first an
// untrusted comment, then only blank ones.
Result<std::vector<std::string>> decoded_lines(std::string_view encoded, std::size_t count,
                                               const char* what) {
  auto file = decode_base64(encoded, "\r\n", what);
  if (!file) return error(file.error());
  auto lines = lines_of(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
  // Extra lines are allowed only when blank, as in a signature file that ends in an empty line.
  if (lines.size() < count || !std::all_of(lines.begin() + count, lines.end(),
                                           [](std::string_view l) { return l.empty(); }))
    return error(std::string(what) + " does not have " + std::to_string(count) + " lines");
  if (!lines[0].starts_with(kUntrusted))
    return error(std::string(what) + " does not begin with an untrusted comment");
  return std::vector<std::string>(lines.begin(), lines.begin() + count);
}

const std::uint8_t* bytes_of(std::string_view s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

}  // namespace

std::string key_id_text(const std::array<std::uint8_t, 8>& id) {
  // Stored little-endian; minisign prints the number.
  std::string text;
  char hex[3];
  for (auto it = id.rbegin(); it != id.rend(); ++it) {
    // For example, stored bytes 01 02 … 08 print as "0807060504030201".
    std::snprintf(hex, sizeof hex, "%02X", *it);
    text += hex;
  }
  return text;
}

Result<MinisignKey> parse_minisign_key(std::string_view encoded) {
  init_sodium();
  auto lines = decoded_lines(encoded, 2, "the public key");
  if (!lines) return error(lines.error());
  auto raw = decode_base64((*lines)[1], nullptr, "the public key's key line");
  if (!raw) return error(raw.error());
  if (raw->size() != kKeyLineSize || (*raw)[0] != 'E' || (*raw)[1] != 'd')
    return error("the public key is not an Ed25519 minisign key");
  MinisignKey key;
  // Bytes 0–1 are the algorithm, 2–9 the key id and 10–41 the key.
  std::copy_n(raw->begin() + 2, key.id.size(), key.id.begin());
  std::copy_n(raw->begin() + 10, key.key.size(), key.key.begin());
  return key;
}

Status verify_minisign(const MinisignKey& key, std::string_view encoded_signature,
                       std::string_view data) {
  init_sodium();
  auto lines = decoded_lines(encoded_signature, 4, "the signature");
  if (!lines) return error(lines.error());
  auto sig = decode_base64((*lines)[1], nullptr, "the signature line");
  if (!sig) return error(sig.error());
  if (sig->size() != kSignatureLineSize) return error("the signature line has the wrong length");
  const std::string_view algorithm(reinterpret_cast<const char*>(sig->data()), 2);
  // "Ed" signs the file itself; "ED" signs its BLAKE2b-512 hash.
  if (algorithm != "Ed" && algorithm != "ED")
    return error("the signature's algorithm is not Ed25519");
  std::array<std::uint8_t, 8> id;
  std::copy_n(sig->begin() + 2, id.size(), id.begin());
  // A mismatched id is reported before any signature check, naming both ids in minisign's hex
  // form.
  if (id != key.id)
    return error("the signature was made with key " + key_id_text(id) + ", not with the trusted key " +
                 key_id_text(key.id));
  const std::uint8_t* signature = sig->data() + 10;

  int bad;
  if (algorithm == "ED") {
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash;
    crypto_generichash(hash.data(), hash.size(), bytes_of(data), data.size(), nullptr, 0);
    // The prehashed form verifies the 64-byte hash with the same Ed25519 key.
    bad = crypto_sign_verify_detached(signature, hash.data(), hash.size(), key.key.data());
  } else {
    bad = crypto_sign_verify_detached(signature, bytes_of(data), data.size(), key.key.data());
  }
  if (bad) return error("the signature does not match the file");

  // The file's signature has passed, but the trusted comment stays unverified until the global
  // signature below is checked.
  const std::string_view trusted_line = (*lines)[2];
  if (!trusted_line.starts_with(kTrusted))
    return error("the signature has no trusted comment");
  auto global = decode_base64((*lines)[3], nullptr, "the trusted comment's signature");
  if (!global) return error(global.error());
  if (global->size() != crypto_sign_BYTES)
    return error("the trusted comment's signature has the wrong length");
  const std::string_view comment = trusted_line.substr(kTrusted.size());
  // The global signature covers the 64 signature bytes followed by the comment text after "trusted
  // comment: ", which binds the comment to this particular signature.
  Bytes signed_part(signature, signature + crypto_sign_BYTES);
  signed_part.insert(signed_part.end(), comment.begin(), comment.end());
  if (crypto_sign_verify_detached(global->data(), signed_part.data(), signed_part.size(),
                                  key.key.data()))
    return error("the signature's trusted comment has been altered");
  return {};
}

}  // namespace platform::plugins
