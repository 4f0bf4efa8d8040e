#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "config/server_config.hpp"
#include "lib/legacy_server.hpp"
#include "lib/server_address.hpp"
#include "shell_fixture.hpp"

namespace larkspin {
namespace {

struct ReadCase {
  std::string text;
  bool record;  // whether a record is read at all
  std::optional<std::string> server_url;
};

// The record's description, and a few texts that are no record. The JSON
// layer's own tests hold the reading rules case by case.
const ReadCase kReads[] = {
    {R"({"theme":1,"server_url":"a","theme":[1,{}]})", true, "a"},
    {R"(["https://x.example"])", true, "https://x.example"},
    {R"({"server_url":""})", true, ""},
    {"{}", true, std::nullopt},
    {R"({"server_url":"a","server_url":"b"})", false, {}},
    {R"({"server_url":1})", false, {}},
    {"", false, {}},
    {"not json", false, {}},
    {"\f{}", false, {}},  // only space, tab, line feed and carriage return surround it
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

TEST(TokenFate, ByTheSavedAddress) {
  const std::string def = default_server_url;
  const std::string legacy = split_host_list(legacy_server_hosts).at(0);
  std::string upper = legacy;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const std::pair<std::string, TokenFate> cases[] = {
      {def, TokenFate::Stays},
      {def + "/", TokenFate::Stays},
      {" \t" + def + "\n", TokenFate::Stays},
      {def + ":443", TokenFate::Stays},
      {def.substr(8), TokenFate::Stays},
      {"https://" + legacy + "/", TokenFate::Moves},
      {"https://" + upper + ":8443/api", TokenFate::Moves},
      {legacy, TokenFate::Moves},
      {"http://" + legacy, TokenFate::Dropped},
      {def + "/api", TokenFate::Dropped},
      {"http://localhost:5173/", TokenFate::Dropped},
      {"https://other.example", TokenFate::Dropped},
      {"", TokenFate::Dropped},
      {"   ", TokenFate::Dropped},
      {"not a server", TokenFate::Dropped},
  };
  for (const auto& [saved, fate] : cases) EXPECT_EQ(token_fate(saved), fate) << saved;
}

// The configuration folder of a test: a fresh temporary folder, removed after.
class SavedServerFile : public testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    char pattern[] = "/tmp/larkspin-legacy-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root = pattern;
    mock->set_config_dir(root);
    std::filesystem::create_directories(file().parent_path());
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  std::filesystem::path file() const { return root / "com.kestrelux.larkspin" / "server.json"; }
  void write(const std::string& text) { std::ofstream(file(), std::ios::binary) << text; }

  std::filesystem::path root;
};

TEST_F(SavedServerFile, NoFileIsNoAddress) {
  EXPECT_EQ(take_saved_server_url(*app), std::nullopt);
  EXPECT_TRUE(std::filesystem::exists(file().parent_path()));
}

TEST_F(SavedServerFile, ReadOnceAndDeletedWhateverItHolds) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {R"({"server_url":" https://x.example/ "})", " https://x.example/ "},
      {R"(["https://x.example"])", "https://x.example"},
      {R"({"server_url":null})", std::nullopt},
      {R"({"server_url":42})", std::nullopt},
      {"", std::nullopt},
      {"not json", std::nullopt},
  };
  for (const auto& [text, address] : cases) {
    write(text);
    EXPECT_EQ(take_saved_server_url(*app), address) << text;
    EXPECT_FALSE(std::filesystem::exists(file())) << text;
    EXPECT_EQ(take_saved_server_url(*app), std::nullopt) << "a second start finds nothing";
  }
}

TEST_F(SavedServerFile, AFolderOfThatNameIsNoRecordAndStays) {
  std::filesystem::create_directory(file());
  EXPECT_EQ(take_saved_server_url(*app), std::nullopt);
  EXPECT_TRUE(std::filesystem::is_directory(file()));
}

}  // namespace
}  // namespace larkspin
