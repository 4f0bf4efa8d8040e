/*
 * Tests the static asset table on two levels. Small hand-built tables pin down how request paths
 * are resolved, looked up exactly, matched to per-page script hashes and decompressed. The
 * ClientAssets tests check the generated table against the files of the client build directory.
 * The helpers read files whole, compress with Brotli, list the build directory as sorted served
 * paths and compute a CSP hash source with GLib, so the expectations are computed apart from the
 * code under test. The inline-script scanner from the asset generator is tested here too.
 */
#include <brotli/encode.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../../tools/inline_scripts.hpp"
#include "client_assets.hpp"
#include "platform/assets.hpp"

namespace {

namespace fs = std::filesystem;
using platform::Asset;
using platform::AssetTable;
using platform::PageHashes;

// Copies the file through its stream buffer in one step. If the file cannot be opened, the result
// is an empty string rather than an error, so the comparison that uses it fails instead.
std::string file_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

// Sizes the output for the worst case first, then trims it to the length the encoder wrote back
// through size. Quality 5 and the default window are used, and a failed compression is recorded as
// a test failure.
std::string brotli(const std::string& bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                                    reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                                    reinterpret_cast<std::uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// The lookup rules only look at paths, so the entries hold no data.
constexpr Asset kRoutes[] = {
    {"/a b.txt", "text/plain; charset=utf-8", "", 0},
    {"/about.html", "text/html; charset=utf-8", "", 0},
    {"/assets/x.js", "text/javascript; charset=utf-8", "", 0},
    {"/docs/index.html", "text/html; charset=utf-8", "", 0},
    {"/index.html", "text/html; charset=utf-8", "", 0},
};
// Only /about.html has a hash of its own and /index.html is listed with an empty set, so a
// listed-but-empty page and an unlisted path must both give an empty span.
constexpr std::string_view kAboutHashes[] = {"'sha256-about'"};
constexpr PageHashes kRoutePages[] = {
    {"/about.html", kAboutHashes},
    {"/index.html", {}},
};
// The arguments are, in order, the entries, the global script hashes (none here) and the per-page
// hashes.
constexpr AssetTable kRouteTable{kRoutes, {}, kRoutePages};

struct ResolveCase {
  const char* request;
  const char* expected;
};

// The rules as these cases pin them: cut off the query and fragment, percent-decode once, add a
// leading slash, then try the path, the path plus ".html" and the path plus "/index.html", and
// otherwise fall back to /index.html. Matching is case-sensitive, so "/ASSETS/X.JS" falls back.
// For example "/about%2ehtml" decodes to "/about.html" and matches directly, while "/about%2" is a
// broken escape and lands on the entry page.
TEST(AssetTable, ResolveFollowsTheFallbacks) {
  const ResolveCase cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/assets/x.js", "/assets/x.js"},
      {"assets/x.js", "/assets/x.js"},
      {"/about", "/about.html"},
      {"/about.html", "/about.html"},
      {"/docs", "/docs/index.html"},
      {"/route", "/index.html"},
      {"/w/ws-1/p/page-2", "/index.html"},
      {"/ASSETS/X.JS", "/index.html"},
      // Query and fragment are not part of the path.
      {"/assets/x.js?v=3", "/assets/x.js"},
      {"/assets/x.js#top", "/assets/x.js"},
      {"/about?tab=1#top", "/about.html"},
      {"/?next=/assets/x.js", "/index.html"},
      {"?x=1", "/index.html"},
      {"#/about", "/index.html"},
      // Percent-encoding is decoded once, slashes and dots included.
      {"/a%20b.txt", "/a b.txt"},
      {"/about%2ehtml", "/about.html"},
      {"/assets%2Fx.js", "/assets/x.js"},
      {"/assets%2fx.js?q=%3F", "/assets/x.js"},
      {"/%3Fx", "/index.html"},
      {"/about%", "/index.html"},
      {"/about%2", "/index.html"},
      {"/about%zz", "/index.html"},
      // Dot segments are never resolved: they only ever reach the entry page.
      {"/..", "/index.html"},
      {"/../../etc/passwd", "/index.html"},
      {"/assets/../about", "/index.html"},
      {"/docs/../assets/x.js", "/index.html"},
      {"/%2e%2e/%2e%2e/etc/passwd", "/index.html"},
      {"/docs/%2E%2E/assets/x.js", "/index.html"},
      {"/..%2F..%2Fetc%2Fpasswd", "/index.html"},
      {"/docs/..%2fabout", "/index.html"},
  };
  for (const auto& c : cases) {
    const Asset* asset = kRouteTable.resolve(c.request);
    ASSERT_NE(asset, nullptr) << c.request;
    EXPECT_EQ(asset->path, c.expected) << c.request;
  }
}

// find does no normalising at all: no query stripping, no decoding, no added extension and no
// fallback. Only the stored path itself is found, spaces included.
TEST(AssetTable, FindIsExact) {
  EXPECT_EQ(kRouteTable.find("/about"), nullptr);
  EXPECT_EQ(kRouteTable.find(""), nullptr);
  EXPECT_EQ(kRouteTable.find("/assets/x.js?v=3"), nullptr);
  EXPECT_EQ(kRouteTable.find("/a%20b.txt"), nullptr);
  ASSERT_NE(kRouteTable.find("/a b.txt"), nullptr);
  EXPECT_EQ(kRouteTable.find("/docs/index.html")->path, "/docs/index.html");
}

// With no /index.html in the table the fallback has nothing to land on, so unknown paths resolve
// to null and known ones still resolve.
TEST(AssetTable, ResolveWithoutAnEntryPageFindsNothingUnknown) {
  static constexpr Asset kOnlyScript[] = {{"/app.js", "text/javascript; charset=utf-8", "", 0}};
  static constexpr AssetTable table{kOnlyScript, {}, {}};
  EXPECT_EQ(table.resolve("/"), nullptr);
  EXPECT_EQ(table.resolve("/route"), nullptr);
  ASSERT_NE(table.resolve("/app.js"), nullptr);
}

TEST(AssetTable, PageHashesByPage) {
  ASSERT_EQ(kRouteTable.page_hashes("/about.html").size(), 1u);
  EXPECT_EQ(kRouteTable.page_hashes("/about.html")[0], "'sha256-about'");
  EXPECT_TRUE(kRouteTable.page_hashes("/index.html").empty());
  EXPECT_TRUE(kRouteTable.page_hashes("/about").empty());
  EXPECT_TRUE(kRouteTable.page_hashes("/assets/x.js").empty());
}

// read must check the stream and the declared size in both directions. A stream that decodes to
// one byte more or fewer than size, or that has bytes after its end, is refused just like a
// corrupt or empty stream. Every error must name the entry's path. An empty text still compresses
// to a stream that reads back as "".
TEST(AssetTable, ReadRefusesCorruptEntries) {
  const std::string text = "hello, hello, hello, larkspin";
  const std::string good = brotli(text);
  const std::string empty = brotli("");

  auto ok = AssetTable::read({"/ok.txt", "text/plain", good, text.size()});
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ(*ok, text);
  auto none = AssetTable::read({"/empty.txt", "text/plain", empty, 0});
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_EQ(*none, "");

  struct Bad {
    const char* name;
    std::string compressed;
    std::size_t size;
  };
  const Bad bad[] = {
      {"not brotli", "this is not a brotli stream", text.size()},
      {"truncated", good.substr(0, good.size() / 2), text.size()},
      {"no data", "", text.size()},
      {"size too large", good, text.size() + 1},
      {"size too small", good, text.size() - 1},
      {"size zero", good, 0},
      {"trailing bytes", good + "xyz", text.size()},
  };
  for (const auto& b : bad) {
    auto result = AssetTable::read({"/bad.txt", "text/plain", b.compressed, b.size});
    ASSERT_FALSE(result.ok()) << b.name;
    EXPECT_NE(result.error().find("/bad.txt"), std::string::npos) << result.error();
  }
}

struct InlineCase {
  const char* html;
  std::vector<std::string_view> scripts;
};

// The scanner's behaviour as shown here. Tag names match case-insensitively but only as whole
// words, so <scripts> is not a script. Any src attribute, even a bare one, excludes the element,
// while data-src does not. Quoted attribute values may contain > without ending the tag, and
// comments are skipped. An empty body counts as one empty script, and an unclosed script runs to
// the end of the text. A tag that is never closed yields nothing.
TEST(InlineScripts, FindsScriptElementsWithoutSrc) {
  const InlineCase cases[] = {
      {"<p>no scripts</p>", {}},
      {"<script>a()</script>", {"a()"}},
      {"<SCRIPT>b()</Script >", {"b()"}},
      {"<script src=\"/x.js\"></script>", {}},
      {"<script\nsrc='/x.js'></script>", {}},
      {"<script SRC=/x.js></script>", {}},
      {"<script src>j()</script>", {}},
      {"<script data-src=\"y.js\">i()</script>", {"i()"}},
      {"<script type=\"module\">c()</script><script src=x.js></script><script>d()</script>",
       {"c()", "d()"}},
      {"<!-- <script>e()</script> --><script>f()</script>", {"f()"}},
      {"<script data-x=\"a>b\" data-y='c>d'>g()</script>", {"g()"}},
      {"<script nonce=\"__PLATFORM_SCRIPT_NONCE__\">h()</script>", {"h()"}},
      {"<scripts>k()</scripts><scriptx>l()</scriptx>", {}},
      {"<script></script>", {""}},
      {"<script>\n  const s = '<div>';\n</script>", {"\n  const s = '<div>';\n"}},
      {"<script>unclosed()", {"unclosed()"}},
      {"<script data-x=\"never closed>", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(assetgen::inline_scripts(c.html), c.scripts) << c.html;
  }
}

// The product table, checked against the client build it was made from.

std::vector<std::string> dist_files() {
  // Each regular file under the build directory becomes its served path, a leading slash plus the
  // relative path with forward slashes. Directories are skipped, and the list is sorted so it can
  // be compared with the table's entry order.
  std::vector<std::string> paths;
  const fs::path dist = LARKSPIN_DIST_DIR;
  for (const auto& item : fs::recursive_directory_iterator(dist)) {
    if (item.is_regular_file()) {
      paths.push_back("/" + item.path().lexically_relative(dist).generic_string());
    }
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Maps a served path back to its file by dropping the leading slash.
fs::path dist_path(std::string_view served) {
  return fs::path(LARKSPIN_DIST_DIR) / served.substr(1);
}

// Comparing with the sorted directory listing checks that no file is missing or extra, and also
// that the entries are stored in path order.
TEST(ClientAssets, HoldsEveryBuiltFileSortedByPath) {
  std::vector<std::string> paths;
  for (const auto& asset : larkspin::client_assets().entries()) paths.emplace_back(asset.path);
  EXPECT_EQ(paths, dist_files());
  EXPECT_NE(larkspin::client_assets().find("/index.html"), nullptr);
  EXPECT_NE(larkspin::client_assets().find("/theme-init.js"), nullptr);
}

TEST(ClientAssets, EveryEntryDecompressesToItsFile) {
  for (const auto& asset : larkspin::client_assets().entries()) {
    auto bytes = AssetTable::read(asset);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    EXPECT_EQ(bytes->size(), asset.size) << asset.path;
    EXPECT_EQ(*bytes, file_bytes(dist_path(asset.path))) << asset.path;
    // Allows at most 15 bytes of growth over the raw size for each stored entry.
    EXPECT_LT(asset.compressed.size(), asset.size + 16) << asset.path;
  }
}

TEST(ClientAssets, TypesByExtension) {
  for (const auto& asset : larkspin::client_assets().entries()) {
    if (asset.path.ends_with(".js")) {
      EXPECT_EQ(asset.mime_type, "text/javascript; charset=utf-8") << asset.path;
    } else if (asset.path.ends_with(".html")) {
      EXPECT_EQ(asset.mime_type, "text/html; charset=utf-8") << asset.path;
    }
  }
}

// The entry page must carry no inline script and no style element, and must load its theme code
// from a file. Its page-hash list is therefore empty.
TEST(ClientAssets, EntryPageLoadsThemeScriptAndHasNoInlineScript) {
  const auto& table = larkspin::client_assets();
  auto page = AssetTable::read(*table.resolve("/"));
  ASSERT_TRUE(page.ok());
  EXPECT_NE(page->find("<title>Larkspin</title>"), std::string::npos);
  EXPECT_NE(page->find("<script src=\"/theme-init.js\"></script>"), std::string::npos);
  EXPECT_TRUE(assetgen::inline_scripts(*page).empty());
  EXPECT_EQ(page->find("<style"), std::string::npos);
  EXPECT_TRUE(table.page_hashes("/index.html").empty());
}

// Builds the CSP source form 'sha256-<base64 digest>'. The 32 digest bytes encode to 44 base64
// characters, and with the 8-character prefix and the closing quote that makes 53, the size
// checked below.
std::string glib_hash_source(const std::string& bytes) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(bytes.data()),
                    static_cast<gssize>(bytes.size()));
  guint8 digest[32];
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum, digest, &length);
  g_checksum_free(checksum);
  gchar* encoded = g_base64_encode(digest, length);
  std::string source = "'sha256-" + std::string(encoded) + "'";
  g_free(encoded);
  return source;
}

// Every .js file of the build contributes its hash, and the table's list must equal the sorted
// list of them exactly.
TEST(ClientAssets, ScriptHashesAreTheSortedHashesOfEveryScript) {
  std::vector<std::string> expected;
  for (const auto& path : dist_files()) {
    if (path.ends_with(".js")) expected.push_back(glib_hash_source(file_bytes(dist_path(path))));
  }
  std::sort(expected.begin(), expected.end());
  ASSERT_FALSE(expected.empty());

  std::vector<std::string> actual;
  for (auto source : larkspin::client_assets().script_hashes()) {
    EXPECT_EQ(source.size(), 53u) << source;
    actual.emplace_back(source);
  }
  EXPECT_EQ(actual, expected);
}

}  // namespace
