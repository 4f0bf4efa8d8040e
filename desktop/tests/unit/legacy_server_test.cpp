#include <gtest/gtest.h>

#include "lib/legacy_server.hpp"
#include "shell_fixture.hpp"

namespace larkspin {
namespace {

struct ReadCase {
  std::string text;
  bool record;  // whether a record is read at all
  std::optional<std::string> server_url;
};

const ReadCase kReads[] = {
    {R"({"server_url":"https://x.example"})", true, "https://x.example"},
    {" \t\r\n{\"server_url\":null}\n", true, std::nullopt},
    {"{}", true, std::nullopt},
    {R"({"theme":1,"server_url":"a","theme":[1,{}]})", true, "a"},
    {R"(["https://x.example"])", true, "https://x.example"},
    {"[null]", true, std::nullopt},
    {R"({"server_url":""})", true, ""},
    {"[]", false, {}},
    {R"(["a","b"])", false, {}},
    {R"({"server_url":"a","server_url":"b"})", false, {}},
    {R"({"server_url":null,"server_url":null})", false, {}},
    {R"({"server_url":1})", false, {}},
    {R"({"server_url":{}})", false, {}},
    {R"({"server_url":true})", false, {}},
    {R"({"server_url":["a"]})", false, {}},
    {R"("https://x.example")", false, {}},
    {"42", false, {}},
    {"null", false, {}},
    {R"({"server_url":"a"} x)", false, {}},
    {R"({"server_url":"a"}{})", false, {}},
    {R"({"server_url":"a",})", false, {}},
    {"", false, {}},
    {"not json", false, {}},
    {"\xEF\xBB\xBF{}", false, {}},  // a byte-order mark is not white space
    {"{\"server_url\":\"\xFF\"}", false, {}},
    {"\f{}", false, {}},
};

TEST(SavedServer, ReadingRules) {
  for (const auto& c : kReads) {
    auto saved = read_saved_server(c.text);
    ASSERT_EQ(saved.has_value(), c.record) << "text: " << c.text;
    if (saved) {
      EXPECT_EQ(saved->server_url, c.server_url) << "text: " << c.text;
    }
  }
}

class ServerJsonPath : public testing::ShellTest {};

TEST_F(ServerJsonPath, InTheApplicationsConfigurationFolder) {
  mock->set_config_dir("/home/u/.config");
  EXPECT_EQ(server_json_path(*app),
            std::filesystem::path("/home/u/.config/com.kestrelux.larkspin/server.json"));
}

TEST_F(ServerJsonPath, NoneWithoutAConfigurationFolder) {
  EXPECT_EQ(server_json_path(*app), std::nullopt);
}

}  // namespace
}  // namespace larkspin
