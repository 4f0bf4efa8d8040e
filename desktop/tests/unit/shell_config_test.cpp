#include <gtest/gtest.h>

#include <glib.h>

#include "client_assets.hpp"
#include "config/shell_config.hpp"

namespace larkspin::config {
namespace {

class ShellConfigTest : public ::testing::Test {
 protected:
  platform::ShellConfig c = generated_context(client_assets());
};

TEST_F(ShellConfigTest, ProductInformation) {
  EXPECT_EQ(c.product_name, "Larkspin");
  EXPECT_EQ(c.version, "1.5.37");
  EXPECT_EQ(c.identifier, "com.kestrelux.larkspin");
  EXPECT_EQ(c.identifier.size(), 22u);
  EXPECT_EQ(c.package_info.name, c.product_name);
  EXPECT_EQ(c.package_info.authors, "");
  EXPECT_EQ(c.package_info.description.size(), 60u);
  EXPECT_EQ(c.package_info.package_name, "quirpad-desktop");
}

TEST_F(ShellConfigTest, VersionIsParsedWithoutPreRelease) {
  const platform::SemVer& v = c.package_info.version;
  EXPECT_EQ(v, *platform::SemVer::parse("1.5.37"));
  EXPECT_EQ(v.major, 1u);
  EXPECT_EQ(v.minor, 5u);
  EXPECT_EQ(v.patch, 37u);
  EXPECT_TRUE(v.pre.empty());
  EXPECT_TRUE(v.build.empty());
  EXPECT_EQ(v.to_string(), "1.5.37");
}

TEST_F(ShellConfigTest, DeclaresNoWindowAndNoTray) {
  EXPECT_TRUE(c.windows.empty());
  EXPECT_FALSE(c.tray.has_value());
  EXPECT_FALSE(c.app_icon.has_value());
  EXPECT_FALSE(c.tray_icon.has_value());
}

TEST_F(ShellConfigTest, PackagingValues) {
  EXPECT_EQ(c.client_dist_dir, "../../../dist");
  EXPECT_TRUE(c.bundle_active);
  EXPECT_EQ(c.bundle_icons,
            (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                      "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico"}));
  EXPECT_EQ(c.macos_minimum_system_version, "10.13");
  EXPECT_EQ(c.ios_minimum_system_version, "15.0");
  EXPECT_TRUE(c.dev_server_url.ends_with(":5173"));
}

TEST_F(ShellConfigTest, DefaultWindowIconIs32By32Rgba) {
  EXPECT_EQ(c.default_window_icon.width, 32u);
  EXPECT_EQ(c.default_window_icon.height, 32u);
  EXPECT_EQ(c.default_window_icon.rgba.size(), 4096u);
}

TEST_F(ShellConfigTest, PolicyAndAssetsAreHandedOver) {
  EXPECT_EQ(c.security_policy.size(), 10u);
  EXPECT_EQ(c.assets, &client_assets());
}

TEST_F(ShellConfigTest, PluginSettingsHoldDeepLinkAndUpdaterOnly) {
  ASSERT_EQ(c.plugin_settings.size(), 2u);
  const auto& deep = c.plugin_settings.at("deep-link");
  EXPECT_EQ(platform::json::write(deep), R"({"desktop":{"schemes":["larkspin"]}})");

  const auto& updater = c.plugin_settings.at("updater");
  const auto& endpoints = updater.find("endpoints")->as_array();
  ASSERT_EQ(endpoints.size(), 1u);
  const std::string& endpoint = endpoints[0].as_string();
  EXPECT_TRUE(endpoint.starts_with("https://"));
  EXPECT_TRUE(endpoint.ends_with("/releases/latest/download/latest.json"));
  for (const char* placeholder :
       {"{{current_version}}", "{{target}}", "{{arch}}", "{{bundle_type}}"})
    EXPECT_EQ(endpoint.find(placeholder), std::string::npos) << placeholder;
  // Keys in byte order within the object.
  EXPECT_EQ(updater.as_object()[0].first, "endpoints");
  EXPECT_EQ(updater.as_object()[1].first, "pubkey");
}

TEST_F(ShellConfigTest, UpdaterKeyIsAMinisignPublicKeyFile) {
  const std::string& pubkey = c.plugin_settings.at("updater").find("pubkey")->as_string();
  EXPECT_EQ(pubkey.size(), 152u);
  gsize len = 0;
  guchar* raw = g_base64_decode(pubkey.c_str(), &len);
  std::string text(reinterpret_cast<char*>(raw), len);
  g_free(raw);
  auto newline = text.find('\n');
  ASSERT_NE(newline, std::string::npos);
  EXPECT_TRUE(text.starts_with("untrusted comment: "));
  std::string key_line = text.substr(newline + 1);
  ASSERT_TRUE(key_line.ends_with("\n"));
  key_line.pop_back();
  EXPECT_EQ(key_line.find('\n'), std::string::npos) << "two lines in all";
  // The key line: "Ed" signature algorithm, 8-byte key id, 32-byte key, base64.
  gsize key_len = 0;
  guchar* key = g_base64_decode(key_line.c_str(), &key_len);
  EXPECT_EQ(key_len, 42u);
  EXPECT_EQ(key[0], 'E');
  EXPECT_EQ(key[1], 'd');
  g_free(key);
}

}  // namespace
}  // namespace larkspin::config
