/*
 * Tests how the Content-Security-Policy header is built: the configured directives, the header
 * served with the real entry page, and complete_policy on small hand-made tables and pages. The
 * split and parse helpers read the serialised header back into lists of sources by name, so the
 * tests check both the content and the exact separators. complete_policy takes the configured
 * policy, an asset table, the page path and the page HTML, and it rewrites the HTML in place when
 * it fills nonce placeholders.
 */
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "client_assets.hpp"
#include "config/security_policy.hpp"
#include "platform/csp.hpp"
#include "platform/protocols.hpp"

namespace {

using platform::AssetTable;
using platform::complete_policy;
using platform::PageHashes;
using platform::SecurityPolicy;
using Sources = std::vector<std::string>;
using Directives = std::map<std::string, Sources>;

// Splits at every occurrence and keeps empty pieces, so "a  b" split at a space gives "a", "",
// "b".
Sources split(const std::string& text, const std::string& separator) {
  Sources parts;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(separator, start)) != std::string::npos;
       start = end + separator.size()) {
    parts.push_back(text.substr(start, end - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

// Reads the header in its serialised form; a stray separator shows up as an
// empty directive or source and fails the comparisons.
Directives parse(const std::string& header) {
  Directives directives;
  for (const auto& directive : split(header, "; ")) {
    // The first word is the directive name and the rest are its sources, in order.
    Sources words = split(directive, " ");
    std::string name = words.front();
    EXPECT_EQ(directives.count(name), 0u) << "repeated " << name;
    directives[name] = Sources(words.begin() + 1, words.end());
  }
  return directives;
}

// Collects the value of every nonce attribute in document order.
std::vector<std::string> nonces_in(const std::string& html) {
  std::vector<std::string> nonces;
  static const std::regex kNonce("nonce=\"([^\"]*)\"");
  for (std::sregex_iterator it(html.begin(), html.end(), kNonce), end; it != end; ++it) {
    nonces.push_back((*it)[1]);
  }
  return nonces;
}

TEST(SecurityPolicy, TheTenConfiguredDirectives) {
  const SecurityPolicy expected = {
      {"base-uri", "'self'"},
      {"connect-src", "'self' ipc: http://ipc.localhost https: wss: http: ws:"},
      {"default-src", "'self' ipc: http://ipc.localhost"},
      {"font-src", "'self' data:"},
      {"frame-src", "'none'"},
      {"img-src", "'self' asset: http://asset.localhost https: http: data: blob:"},
      {"media-src", "'self' https: http: data: blob:"},
      {"object-src", "'none'"},
      {"script-src", "'self' 'wasm-unsafe-eval'"},
      {"style-src", "'self' 'unsafe-inline'"},
  };
  EXPECT_EQ(larkspin::config::security_policy(), expected);
}

// The real entry page has no placeholders, so the HTML stays unchanged and the header holds no
// nonce. script-src gets every global script hash appended after the configured sources, and every
// other directive stays exactly as configured.
TEST(SecurityPolicy, ServedWithTheEntryPage) {
  const auto& assets = larkspin::client_assets();
  const SecurityPolicy configured = larkspin::config::security_policy();
  auto page = AssetTable::read(*assets.find("/index.html"));
  ASSERT_TRUE(page.ok());
  std::string html = *page;

  const std::string header = complete_policy(configured, assets, "/index.html", html);

  EXPECT_EQ(html, *page);
  EXPECT_EQ(header.find("'nonce-"), std::string::npos);
  Directives served = parse(header);
  ASSERT_EQ(served.size(), 10u);

  Sources script = {"'self'", "'wasm-unsafe-eval'"};
  ASSERT_FALSE(assets.script_hashes().empty());
  script.insert(script.end(), assets.script_hashes().begin(), assets.script_hashes().end());
  EXPECT_EQ(served["script-src"], script);
  EXPECT_EQ(served["style-src"], (Sources{"'self'", "'unsafe-inline'"}));

  for (const auto& [name, sources] : configured) {
    if (name == "script-src") continue;
    EXPECT_EQ(served[name], split(sources, " ")) << name;
  }
}

constexpr std::string_view kGlobal[] = {"'sha256-global'"};
constexpr std::string_view kPageOwn[] = {"'sha256-page-1'", "'sha256-page-2'"};
constexpr PageHashes kPages[] = {{"/index.html", {}}, {"/page.html", kPageOwn}};
// kHashed has one global hash and page hashes only for /page.html, while kBare has nothing to add.
constexpr AssetTable kHashed{{}, kGlobal, kPages};
constexpr AssetTable kBare{{}, {}, {}};

const SecurityPolicy kPolicy = {
    {"default-src", "'self'"},
    {"script-src", "'self' 'wasm-unsafe-eval'"},
    {"style-src", "'self' 'unsafe-inline'"},
};

std::string page_with_nonces() {
  const std::string placeholder(platform::kScriptNoncePlaceholder);
  return "<html><head><script nonce=\"" + placeholder + "\">boot()</script>" +
         "<script nonce=\"" + placeholder + "\" src=\"/a.js\"></script></head></html>";
}

// Each placeholder gets its own nonce: 16 bytes in base64, which is 22 characters plus "==".
// script-src then lists the configured sources, the nonces in page order, the global hashes and
// finally the page's own hashes. A second run must produce nonces that differ from the first
// run's.
TEST(SecurityPolicy, NoncePlaceholdersGetFreshNonces) {
  std::string html = page_with_nonces();
  Directives served = parse(complete_policy(kPolicy, kHashed, "/page.html", html));

  EXPECT_EQ(html.find(platform::kScriptNoncePlaceholder), std::string::npos);
  auto nonces = nonces_in(html);
  ASSERT_EQ(nonces.size(), 2u);
  EXPECT_NE(nonces[0], nonces[1]);
  for (const auto& nonce : nonces) {
    EXPECT_TRUE(std::regex_match(nonce, std::regex("[A-Za-z0-9+/]{22}=="))) << nonce;
  }
  EXPECT_EQ(served["script-src"],
            (Sources{"'self'", "'wasm-unsafe-eval'", "'nonce-" + nonces[0] + "'",
                     "'nonce-" + nonces[1] + "'", "'sha256-global'", "'sha256-page-1'",
                     "'sha256-page-2'"}));
  EXPECT_EQ(served["style-src"], (Sources{"'self'", "'unsafe-inline'"}));
  EXPECT_EQ(served["default-src"], (Sources{"'self'"}));

  std::string again = page_with_nonces();
  complete_policy(kPolicy, kHashed, "/page.html", again);
  for (const auto& nonce : nonces_in(again)) {
    EXPECT_NE(nonce, nonces[0]);
    EXPECT_NE(nonce, nonces[1]);
  }
}

// Configured sources keep their order, and 'self' is appended when missing. script-src is created
// only when there is something to put in it. Runs of spaces produce no empty sources.
TEST(SecurityPolicy, ScriptSourcesBySituation) {
  struct Case {
    const char* name;
    SecurityPolicy policy;
    const AssetTable* table;
    const char* page;
    Sources script_src;  // empty: no script-src at all
  };
  const Case cases[] = {
      {"nothing to add leaves it as configured", {{"script-src", "'none'"}}, &kBare,
       "/index.html", {"'none'"}},
      {"page without hashes of its own", kPolicy, &kHashed, "/index.html",
       {"'self'", "'wasm-unsafe-eval'", "'sha256-global'"}},
      {"'self' is added when missing", {{"script-src", "'wasm-unsafe-eval'"}}, &kHashed,
       "/index.html", {"'wasm-unsafe-eval'", "'self'", "'sha256-global'"}},
      {"script-src is made when absent", {{"default-src", "'self'"}}, &kHashed, "/page.html",
       {"'self'", "'sha256-global'", "'sha256-page-1'", "'sha256-page-2'"}},
      {"no script-src and nothing to add", {{"default-src", "'self'"}}, &kBare, "/index.html",
       {}},
      {"sources are split at spaces", {{"script-src", "'self'  'wasm-unsafe-eval' "}}, &kBare,
       "/index.html", {"'self'", "'wasm-unsafe-eval'"}},
  };
  for (const auto& c : cases) {
    std::string html = "<p>plain</p>";
    Directives served = parse(complete_policy(c.policy, *c.table, c.page, html));
    if (c.script_src.empty()) {
      EXPECT_EQ(served.count("script-src"), 0u) << c.name;
    } else {
      EXPECT_EQ(served["script-src"], c.script_src) << c.name;
    }
    EXPECT_EQ(html, "<p>plain</p>") << c.name;
  }
}

// Neither hashes nor nonces go to style-src, and the serialised directive ends right after its
// last source with no trailing space.
TEST(SecurityPolicy, StyleSourcesNeverGetHashesOrNonces) {
  std::string html = page_with_nonces();
  const std::string header = complete_policy(kPolicy, kHashed, "/page.html", html);
  EXPECT_EQ(parse(header)["style-src"], (Sources{"'self'", "'unsafe-inline'"}));
  EXPECT_NE(header.find("style-src 'self' 'unsafe-inline'"), std::string::npos);
  EXPECT_EQ(header.find("style-src 'self' 'unsafe-inline' "), std::string::npos);
}

// Directives come out in the policy's order, each written as its name and sources separated by
// single spaces. They are joined by "; " with nothing after the last one.
TEST(SecurityPolicy, SerialisedAsNameAndSourcesJoinedBySemicolons) {
  std::string html;
  EXPECT_EQ(complete_policy(kPolicy, kBare, "/index.html", html),
            "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; "
            "style-src 'self' 'unsafe-inline'");
}

}  // namespace
