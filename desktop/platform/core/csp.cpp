#include "platform/csp.hpp"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/protocols.hpp"

namespace platform {
namespace {

constexpr std::size_t kNonceBytes = 16;

std::array<std::uint8_t, kNonceBytes> random_bytes() {
  std::array<std::uint8_t, kNonceBytes> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n > 0) {
      filled += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      // Only a kernel without getrandom gets here; the device is as good.
      std::random_device device;
      for (auto& b : bytes) b = static_cast<std::uint8_t>(device());
      break;
    }
  }
  return bytes;
}

std::string base64(std::span<const std::uint8_t> bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t chunk = bytes[i] << 16;
    if (i + 1 < bytes.size()) chunk |= bytes[i + 1] << 8;
    if (i + 2 < bytes.size()) chunk |= bytes[i + 2];
    out.push_back(kAlphabet[(chunk >> 18) & 63]);
    out.push_back(kAlphabet[(chunk >> 12) & 63]);
    out.push_back(i + 1 < bytes.size() ? kAlphabet[(chunk >> 6) & 63] : '=');
    out.push_back(i + 2 < bytes.size() ? kAlphabet[chunk & 63] : '=');
  }
  return out;
}

std::vector<std::string> split_sources(std::string_view text) {
  std::vector<std::string> sources;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = std::min(text.find(' ', start), text.size());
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
    nonces.push_back(base64(random_bytes()));
    html.replace(at, kScriptNoncePlaceholder.size(), nonces.back());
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
    auto& script = directives["script-src"];
    if (std::find(script.begin(), script.end(), "'self'") == script.end()) {
      script.emplace_back("'self'");
    }
    for (const auto& nonce : nonces) script.push_back("'nonce-" + nonce + "'");
    script.insert(script.end(), global_hashes.begin(), global_hashes.end());
    script.insert(script.end(), page_hashes.begin(), page_hashes.end());
  }

  std::string header;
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
