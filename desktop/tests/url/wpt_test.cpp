// Every entry of the web-platform-tests URL tables, as one test each:
// urltestdata.json (parsing against a base, every component) and
// toascii.json (hosts through domain to ASCII, as "https://{host}/x").

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "platform/json.hpp"
#include "platform/url.hpp"

namespace {

// One entry of urltestdata.json; fields are optional because entries leave out those that do not
// apply, and failure is set on entries that must not parse.
struct UrlCase {
  std::string input;
  std::optional<std::string> base;
  std::optional<bool> failure;
  std::optional<std::string> href, origin, protocol, username, password, host, hostname, port,
      pathname, search, hash;
};

// An entry of toascii.json; an absent output means the host must be rejected.
struct HostCase {
  std::string input;
  std::optional<std::string> output;
};

}  // namespace

// Maps JSON keys to members for json::decode. The anonymous namespace is closed first because the
// specialization must be declared in a namespace that encloses platform::json.
template <>
struct platform::json::Fields<UrlCase> {
  static constexpr std::string_view name = "UrlCase";
  static constexpr auto list = std::tuple{
      field("input", &UrlCase::input),       field("base", &UrlCase::base),
      field("failure", &UrlCase::failure),   field("href", &UrlCase::href),
      field("origin", &UrlCase::origin),     field("protocol", &UrlCase::protocol),
      field("username", &UrlCase::username), field("password", &UrlCase::password),
      field("host", &UrlCase::host),         field("hostname", &UrlCase::hostname),
      field("port", &UrlCase::port),         field("pathname", &UrlCase::pathname),
      field("search", &UrlCase::search),     field("hash", &UrlCase::hash)};
};

template <>
struct platform::json::Fields<HostCase> {
  static constexpr std::string_view name = "HostCase";
  static constexpr auto list =
      std::tuple{field("input", &HostCase::input), field("output", &HostCase::output)};
};

namespace {

namespace json = platform::json;
namespace url = platform::url;

// The tables' entries; the strings between them are comments.
template <class T>
std::vector<T> load(const std::string& file) {
  // LARKSPIN_URL_TEST_DATA is a folder path supplied by the build; text that does not parse, or is
  // not an array, yields no entries.
  std::ifstream in(std::string(LARKSPIN_URL_TEST_DATA) + "/" + file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  auto parsed = json::parse(text.str());
  std::vector<T> out;
  if (!parsed || !parsed->is_array()) return out;
  for (const auto& entry : parsed->as_array()) {
    // The strings in the array are comments and are skipped; entries that fail to decode are
    // dropped silently, and the counts in LoadWhole guard against that.
    if (!entry.is_object()) continue;
    auto decoded = json::decode<T>(entry);
    if (decoded) out.push_back(std::move(*decoded));
  }
  return out;
}

const std::vector<UrlCase>& url_cases() {
  // Loaded once on first use and then shared by the instantiation below and by every test.
  static const auto cases = load<UrlCase>("urltestdata.json");
  return cases;
}

const std::vector<HostCase>& host_cases() {
  static const auto cases = load<HostCase>("toascii.json");
  return cases;
}

// A table that did not load would leave nothing to run.
TEST(WptTables, LoadWhole) {
  // Exact counts of decodable entries, so a dropped entry shows up here instead of as a missing
  // test.
  EXPECT_EQ(url_cases().size(), 904u);
  EXPECT_EQ(host_cases().size(), 87u);
}

// Empty when the URL has no port, which is how the tables write it.
std::string port_text(const url::Url& u) { return u.port ? std::to_string(*u.port) : ""; }

class UrlTestData : public testing::TestWithParam<std::size_t> {};

TEST_P(UrlTestData, Parses) {
  const UrlCase& c = url_cases()[GetParam()];
  SCOPED_TRACE("input: " + c.input + "  base: " + c.base.value_or("(none)"));
  std::optional<url::Url> base;
  // The base is parsed on its own first; a base that fails makes the test fail, since no entry
  // expects that.
  if (c.base) {
    auto parsed_base = url::parse(*c.base);
    ASSERT_TRUE(parsed_base) << "the base does not parse";
    base = *parsed_base;
  }
  auto parsed = url::parse(c.input, base ? &*base : nullptr);
  // An entry marked as a failure passes only if parsing fails, and the message prints what was
  // parsed instead.
  if (c.failure.value_or(false)) {
    EXPECT_FALSE(parsed) << "parsed as " << parsed->serialize();
    return;
  }
  ASSERT_TRUE(parsed) << parsed.error();
  const url::Url& u = *parsed;
  EXPECT_EQ(u.serialize(), c.href);
  if (c.origin) {
    EXPECT_EQ(u.origin(), *c.origin);
  }
  // The scheme is stored without its colon, while the tables' protocol has it, as in "https:".
  EXPECT_EQ(u.scheme + ":", c.protocol);
  EXPECT_EQ(u.username, c.username);
  EXPECT_EQ(u.password, c.password);
  // host is compared with host_and_port, and hostname with the bare host, or with an empty string
  // when there is none.
  EXPECT_EQ(u.host_and_port(), c.host);
  EXPECT_EQ(u.host.value_or(""), c.hostname);
  EXPECT_EQ(port_text(u), c.port);
  EXPECT_EQ(u.pathname(), c.pathname);
  EXPECT_EQ(u.search(), c.search);
  EXPECT_EQ(u.hash(), c.hash);
}

// Debian 12's ICU 72 has the IDNA mapping table of Unicode 15.0. These
// entries expect what Unicode 15.1 changed in it: U+180E and U+206B became
// ignored, U+04C0 maps to U+04CF, U+2183 to U+2184, U+2F868 to U+36FC, and
// U+1E9E to U+00DF instead of "ss".
const std::set<std::string> kUnicode151Mappings = {
    "look\u180Eout.net", "look\u206Bout.net", "\u04C0.com", "\U0002F868.com", "\u2183.com",
    "\u1E9E.com", "\u1E9E.foo.com",
};

class ToAscii : public testing::TestWithParam<std::size_t> {};

TEST_P(ToAscii, HostOfUrl) {
  const HostCase& c = host_cases()[GetParam()];
  SCOPED_TRACE("input: " + c.input);
  auto parsed = url::parse("https://" + c.input + "/x");
  if (kUnicode151Mappings.count(c.input)) {
    // passes tells whether the parser already gives the table's answer: the expected host, or a
    // rejection when output is absent.
    const bool passes = c.output ? parsed && parsed->host == c.output : !parsed;
    // When the system's ICU catches up, the entry must run like the others.
    ASSERT_FALSE(passes) << "passes now: take it off the Unicode 15.1 list";
    GTEST_SKIP() << "needs the IDNA table of Unicode 15.1; ICU here has 15.0";
  }
  if (!c.output) {
    EXPECT_FALSE(parsed) << "parsed as " << parsed->serialize();
    return;
  }
  ASSERT_TRUE(parsed) << parsed.error();
  // With no port, host and hostname both equal the expected ASCII host, and the path and the full
  // serialization must come out unchanged around it.
  EXPECT_EQ(parsed->host_and_port(), *c.output);
  EXPECT_EQ(parsed->host.value_or(""), *c.output);
  EXPECT_EQ(parsed->pathname(), "/x");
  EXPECT_EQ(parsed->serialize(), "https://" + *c.output + "/x");
}

std::string entry_name(const testing::TestParamInfo<std::size_t>& info) {
  std::string n = std::to_string(info.param);
  // Zero-pads to four digits: 7 becomes "entry0007" and 123 "entry0123", while 12345 stays
  // "entry12345".
  return "entry" + std::string(4 - std::min<std::size_t>(4, n.size()), '0') + n;
}

std::vector<std::size_t> indices(std::size_t n) {
  std::vector<std::size_t> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = i;
  return out;
}

// One test per table entry, named after its index.
INSTANTIATE_TEST_SUITE_P(Wpt, UrlTestData, testing::ValuesIn(indices(url_cases().size())),
                         entry_name);
INSTANTIATE_TEST_SUITE_P(Wpt, ToAscii, testing::ValuesIn(indices(host_cases().size())),
                         entry_name);

}  // namespace
