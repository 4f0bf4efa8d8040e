#include <gtest/gtest.h>

#include "lib/server_address.hpp"

namespace larkspin {
namespace {

struct NormalizeCase {
  std::string input;
  std::string expected;  // the address, or the failure's text
  bool ok;
};

const NormalizeCase kNormalize[] = {
    {"", "", true},
    {" \t\n ", "", true},
    {"\u00a0\u3000\u2029", "", true},  // blanks beyond ASCII
    {"https://sync.larkspin.cloud", "https://sync.larkspin.cloud", true},
    {" https://sync.larkspin.cloud/ ", "https://sync.larkspin.cloud", true},
    {"\u3000HTTPS://SYNC.LARKSPIN.CLOUD//\u00a0", "https://sync.larkspin.cloud", true},
    {"sync.larkspin.cloud", "https://sync.larkspin.cloud", true},
    {"https://sync.larkspin.cloud:443/", "https://sync.larkspin.cloud", true},
    {"https://example.com:8443/api///", "https://example.com:8443/api", true},
    {"https://user:secret@example.com/", "https://user:secret@example.com", true},
    {"https://b\u00fccher.example", "https://xn--bcher-kva.example", true},
    {"http://localhost:5173/", "http://localhost:5173", true},
    {"http://LOCALHOST", "http://localhost", true},
    {"http://127.0.0.1/", "http://127.0.0.1", true},
    {"http://0x7f.1:8080", "http://127.0.0.1:8080", true},
    {"http://[::1]:8080/", "http://[::1]:8080", true},
    {"http://[0:0:0::1]", "http://[::1]", true},
    {"http://example.com", kServerNeedsHttps, false},
    {"http://localhost.example.com", kServerNeedsHttps, false},
    {"http://127.0.0.2", kServerNeedsHttps, false},
    {"ftp://example.com", kServerNeedsHttps, false},
    {"wss://example.com", kServerNeedsHttps, false},
    {"web+app://example.com", kServerNeedsHttps, false},
    {"https://example.com/?", kNotAServerAddress, false},
    {"https://example.com?a=1", kNotAServerAddress, false},
    {"https://example.com#", kNotAServerAddress, false},
    {"https://", kNotAServerAddress, false},
    {"https://exa mple.com", kNotAServerAddress, false},
    {"https://example.com:99999", kNotAServerAddress, false},
    {"example.com:port", kNotAServerAddress, false},
    {"file:///etc/passwd", kNotAServerAddress, false},
    {"web+app:///no-host", kNotAServerAddress, false},
};

TEST(NormalizeServerUrl, Table) {
  for (const auto& c : kNormalize) {
    auto result = normalize_server_url(c.input);
    ASSERT_EQ(result.ok(), c.ok) << "input: " << c.input;
    EXPECT_EQ(c.ok ? *result : result.error(), c.expected) << "input: " << c.input;
  }
}

TEST(SplitHostList, BareLowerCaseHostsInOrder) {
  using List = std::vector<std::string>;
  EXPECT_EQ(split_host_list(""), List{});
  EXPECT_EQ(split_host_list(" , ,"), List{});
  EXPECT_EQ(split_host_list("api.quirpad.app"), List{"api.quirpad.app"});
  EXPECT_EQ(split_host_list(" API.Quirpad.App/ ,, https://Old.Example.com//,\u00a0b.example\u3000"),
            (List{"api.quirpad.app", "old.example.com", "b.example"}));
  // The slashes go first, so what is left of a bare scheme stays.
  EXPECT_EQ(split_host_list("https://, HTTPS://x/"), (List{"https:", "x"}));
  EXPECT_EQ(split_host_list("http://x"), List{"http://x"});
}

TEST(LegacyServerUrl, HttpsOnAListedHost) {
  const char* hosts = "api.quirpad.app, Old.Example.com/";
  struct Case {
    const char* normalized;
    bool legacy;
  } cases[] = {
      {"https://api.quirpad.app", true},
      {"https://api.quirpad.app:8443/v1", true},
      {"https://user:pw@api.quirpad.app", true},
      {"https://old.example.com", true},
      {"http://api.quirpad.app", false},
      {"https://sync.larkspin.cloud", false},
      {"https://api.quirpad.app.example", false},
      {"https://quirpad.app", false},
      {"", false},
      {"https://", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_legacy_server_url(c.normalized, hosts), c.legacy) << c.normalized;
}

TEST(LegacyServerUrl, BuildSettingNamesOneHost) {
  EXPECT_EQ(split_host_list(legacy_server_hosts).size(), 1u);
  EXPECT_TRUE(is_legacy_server_url("https://" + split_host_list(legacy_server_hosts)[0]));
  EXPECT_FALSE(is_legacy_server_url(default_server_url));
}

}  // namespace
}  // namespace larkspin
