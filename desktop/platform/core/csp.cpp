/*
 * Builds a page's Content-Security-Policy header from the configured directives and the page's
 * scripts. Each script nonce placeholder in the HTML is replaced in place by a fresh random nonce.
 * When there is any nonce or known script hash, script-src gains 'self', the nonces and the
 * hashes. Directives come out sorted by name because they are kept in a std::map.
 */
#include "platform/csp.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/protocols.hpp"

namespace platform {
namespace {

constexpr std::size_t kNonceBytes = 16;

std::string random_nonce() {
  // Idempotent, and required before any other call into the library.
  if (sodium_init() < 0) std::abort();
  std::uint8_t bytes[kNonceBytes];
  // 16 random bytes become 24 base64 characters with padding; the length macro also counts the
  // terminating null.
  randombytes_buf(bytes, sizeof bytes);
  char text[sodium_base64_ENCODED_LEN(kNonceBytes, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(text, sizeof text, bytes, sizeof bytes, sodium_base64_VARIANT_ORIGINAL);
  return text;
}

std::vector<std::string> split_sources(std::string_view text) {
  std::vector<std::string> sources;
  std::size_t start = 0;
  // Using `<=` lets the last source be taken when the text has no trailing space; start then
  // passes the size and the loop ends.
  while (start <= text.size()) {
    std::size_t end = std::min(text.find(' ', start), text.size());
    // Repeated spaces give empty pieces, which are skipped; "'self'  https:" yields two sources.
    if (end > start) sources.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return sources;
}

// Each placeholder gets a nonce of its own, so no two script elements share one.
std::vector<std::string> replace_nonce_placeholders(std::string& html) {
  std::vector<std::string> nonces;
  for (std::size_t at = html.find(kScriptNoncePlaceholder); at != std::string::npos;
       at = html.find(kScriptNoncePlaceholder, at)) {
    nonces.push_back(random_nonce());
    html.replace(at, kScriptNoncePlaceholder.size(), nonces.back());
    // The search resumes past the inserted nonce, so the nonce text is never scanned again.
    at += nonces.back().size();
  }
  return nonces;
}

}  // namespace

std::string complete_policy(const SecurityPolicy& policy, const AssetTable& assets,
                            std::string_view page_path, std::string& page_html) {
  std::map<std::string, std::vector<std::string>> directives;
  for (const auto& [name, sources] : policy) directives[name] = split_sources(sources);

  std::vector<std::string> nonces = replace_nonce_placeholders(page_html);
  auto global_hashes = assets.script_hashes();
  auto page_hashes = assets.page_hashes(page_path);

  if (!nonces.empty() || !global_hashes.empty() || !page_hashes.empty()) {
    // This creates script-src when the policy had none.
    auto& script = directives["script-src"];
    // 'self' is added only when it is absent, so it appears once.
    if (std::find(script.begin(), script.end(), "'self'") == script.end()) {
      script.emplace_back("'self'");
    }
    for (const auto& nonce : nonces) script.push_back("'nonce-" + nonce + "'");
    script.insert(script.end(), global_hashes.begin(), global_hashes.end());
    script.insert(script.end(), page_hashes.begin(), page_hashes.end());
  }

  std::string header;
  // A policy {default-src: "'self'"} with one nonce N gives "default-src 'self'; script-src 'self'
  // 'nonce-N'".
  for (const auto& [name, sources] : directives) {
    if (!header.empty()) header += "; ";
    header += name;
    for (const auto& source : sources) {
      header += ' ';
      header += source;
    }
  }
  return header;
}

}  // namespace platform
