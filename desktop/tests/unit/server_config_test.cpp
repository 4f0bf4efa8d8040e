#include <gtest/gtest.h>

#include <algorithm>

#include "config/server_config.hpp"
#include "platform/json.hpp"

namespace larkspin {
namespace {

TEST(ServerConfig, BuildSettingIsAnHttpsOriginOf27Characters) {
  std::string url = default_server_url;
  EXPECT_EQ(url.size(), 27u);
  EXPECT_TRUE(url.starts_with("https://"));
  EXPECT_EQ(url.find('/', 8), std::string::npos) << "no path and no trailing slash";
  EXPECT_EQ(url.find(':', 8), std::string::npos) << "no port";
}

TEST(ServerConfig, CurrentConfigurationIsTheDefaultServerAndNotSwitchable) {
  ServerConfig c = current_server_config();
  EXPECT_EQ(c.url, default_server_url);
  EXPECT_EQ(c.defaultUrl, default_server_url);
  EXPECT_FALSE(c.switchable);
  EXPECT_EQ(current_server_url(), default_server_url);
}

TEST(ServerConfig, SerialisedCompactlyInKeyOrder) {
  EXPECT_EQ(serialize_server_config({"https://a.example", false, "https://b.example"}),
            R"({"url":"https://a.example","switchable":false,"defaultUrl":"https://b.example"})");
  EXPECT_EQ(serialize_server_config({"x", true, "y"}),
            R"({"url":"x","switchable":true,"defaultUrl":"y"})");
}

TEST(ServerConfig, InitScriptByteForByte) {
  ServerConfig c = current_server_config();
  std::string json = serialize_server_config(c);
  std::string expected = std::string("window.__QUIRPAD_API_URL__ = \"") + default_server_url +
                         "\";\nwindow.__QUIRPAD_SERVER__ = " + json + ";";
  std::string script = server_init_script(c);
  EXPECT_EQ(script, expected);
  EXPECT_EQ(std::count(script.begin(), script.end(), '\n'), 1);
  EXPECT_TRUE(script.ends_with(";"));
}

TEST(ServerConfig, QuotesAndBackslashesStayInsideTheirStrings) {
  ServerConfig c{"https://a\"b\\c", false, "https://d\ne"};
  std::string script = server_init_script(c);
  EXPECT_EQ(script,
            "window.__QUIRPAD_API_URL__ = \"https://a\\\"b\\\\c\";\n"
            "window.__QUIRPAD_SERVER__ = "
            "{\"url\":\"https://a\\\"b\\\\c\",\"switchable\":false,\"defaultUrl\":\"https://d\\ne\"};");
  // The object assigned to the second global reads back as the same configuration.
  auto second = script.substr(script.find("__QUIRPAD_SERVER__ = ") + 21);
  second.pop_back();
  auto value = platform::json::parse(second);
  ASSERT_TRUE(value.ok()) << value.error();
  EXPECT_EQ(value->find("url")->as_string(), c.url);
  EXPECT_EQ(value->find("defaultUrl")->as_string(), c.defaultUrl);
}

TEST(ServerConfig, NonAsciiIsWrittenUnchanged) {
  ServerConfig c{"https://exämple.test", false, "https://exämple.test"};
  EXPECT_NE(serialize_server_config(c).find("exämple"), std::string::npos);
}

}  // namespace
}  // namespace larkspin
