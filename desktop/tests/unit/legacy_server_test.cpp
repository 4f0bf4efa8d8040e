/*
 * Tests the migration of a saved server address: read_saved_server parses a text into an optional
 * record, server_json_path finds the file under the configuration folder, token_fate classifies an
 * address, take_saved_server_url reads and then deletes the file, and migrate_legacy_server uses
 * these to decide which keychain calls to make. SavedServerFile gives each test a fresh temporary
 * configuration folder that already holds the application's subfolder but not the file. Migration
 * builds on it with helpers that seed and inspect the mock's secret store. Each file test writes
 * the record first and then runs the code under test.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "config/server_config.hpp"
#include "lib/legacy_server.hpp"
#include "lib/server_address.hpp"
#include "shell_fixture.hpp"

namespace larkspin {
namespace {

// One parse case. server_url is compared only when record is true, so the cases with no record
// leave it empty.
struct ReadCase {
  std::string text;
  bool record;  // whether a record is read at all
  // nullopt means the record has no address. An empty string is an address that is present but
  // blank, so {} and {"server_url":""} differ here.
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

// Per the table, repeating an unrelated key is tolerated, but a repeated server_url or a
// non-string server_url gives no record. A one-element array of strings is read as a record with
// that address.
TEST(SavedServer, ReadingRules) {
  for (const auto& c : kReads) {
    auto saved = read_saved_server(c.text);
    // ASSERT ends the test at the first case whose record presence is wrong, before its address is
    // compared.
    ASSERT_EQ(saved.has_value(), c.record) << "text: " << c.text;
    if (saved) {
      EXPECT_EQ(saved->server_url, c.server_url) << "text: " << c.text;
    }
  }
}

// Adds nothing to ShellTest. Each test either sets the mock's configuration folder or leaves it
// unset.
class ServerJsonPath : public testing::ShellTest {};

// The path is the configuration folder, then the application's subfolder, then server.json. This
// is the same layout that SavedServerFile::file builds.
TEST_F(ServerJsonPath, InTheApplicationsConfigurationFolder) {
  mock->set_config_dir("/home/u/.config");
  EXPECT_EQ(server_json_path(*app),
            std::filesystem::path("/home/u/.config/com.kestrelux.larkspin/server.json"));
}

// Without set_config_dir the mock reports no configuration folder, so there is no path to return.
TEST_F(ServerJsonPath, NoneWithoutAConfigurationFolder) {
  EXPECT_EQ(server_json_path(*app), std::nullopt);
}

// The default address stays even with surrounding whitespace, a trailing slash, :443, or its first
// eight characters cut off. The first legacy host moves in any letter case, with a port or path,
// or bare. Plain http, a path on the default address, other hosts and blanks are dropped.
TEST(TokenFate, ByTheSavedAddress) {
  const std::string def = default_server_url;
  // at(0) throws if the host list is empty, so this test needs at least one legacy host.
  const std::string legacy = split_host_list(legacy_server_hosts).at(0);
  std::string upper = legacy;
  // The cast to unsigned char keeps std::toupper defined for bytes above 127. The uppercase case
  // shows that host matching ignores letter case.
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
  // Gives each test its own configuration folder. The subfolder is created up front so write() can
  // open the file, while server.json itself starts absent.
  void SetUp() override {
    ShellTest::SetUp();
    // mkdtemp rewrites the XXXXXX in place and creates the folder, so pattern then holds the real
    // path. A null result stops the test before root is set.
    char pattern[] = "/tmp/larkspin-legacy-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root = pattern;
    mock->set_config_dir(root);
    std::filesystem::create_directories(file().parent_path());
  }
  // The base teardown runs first. remove_all then deletes the whole temporary tree, including
  // anything a test left behind.
  void TearDown() override {
    ShellTest::TearDown();
    std::filesystem::remove_all(root);
  }

  // For a given root this is the path server_json_path reports.
  std::filesystem::path file() const { return root / "com.kestrelux.larkspin" / "server.json"; }
  // Binary mode writes the text byte for byte. The temporary stream closes at the end of the
  // statement, so the file is complete before the next call reads it.
  void write(const std::string& text) { std::ofstream(file(), std::ios::binary) << text; }

  std::filesystem::path root;
};

// With no file there is no address, and the application's subfolder is left in place.
TEST_F(SavedServerFile, NoFileIsNoAddress) {
  EXPECT_EQ(take_saved_server_url(*app), std::nullopt);
  EXPECT_TRUE(std::filesystem::exists(file().parent_path()));
}

// The address comes back exactly as stored, with no trimming of the spaces around it. Unreadable
// or unusable content gives nullopt, yet the file is deleted either way, so the second call always
// finds nothing.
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

// A directory at the file's path is neither read as a record nor removed.
TEST_F(SavedServerFile, AFolderOfThatNameIsNoRecordAndStays) {
  std::filesystem::create_directory(file());
  EXPECT_EQ(take_saved_server_url(*app), std::nullopt);
  EXPECT_TRUE(std::filesystem::is_directory(file()));
}

// The order of the keychain operations, by what the file holds. Outcomes on a
// real keyring are the end-to-end tests' part.
class Migration : public SavedServerFile {
 protected:
  // ASSERT inside a void helper only returns from the helper. The calling test records the failure
  // and keeps running.
  void store(const std::string& account, const std::string& value) {
    auto entry = platform::SecretEntry::make("com.kestrelux.larkspin", account, "test");
    ASSERT_TRUE(entry.ok() && mock->secrets().set(*entry, value).ok());
  }
  // Maps each account (the second part of an entry's address) to its stored value, dropping the
  // service part.
  std::map<std::string, std::string> tokens() {
    std::map<std::string, std::string> out;
    for (const auto& [address, stored] : mock->secrets().entries())
      out[address.second] = stored.value;
    return out;
  }
};

// Accounts are named key@address, using the saved address exactly as written, trailing slash
// included. Example: saving legacy/ reads key@legacy/, writes that value over key@default ("d"
// becomes "old"), then removes key@legacy/.
TEST_F(Migration, KeychainOperationsInOrder) {
  const std::string key = kRefreshTokenKey;
  const std::string def = default_server_url;
  const std::string legacy = "https://" + split_host_list(legacy_server_hosts).at(0);
  struct Case {
    std::string server_url;
    std::map<std::string, std::string> before, after;  // by account
    std::vector<std::string> operations;
  };
  // Bare legacy with no token of its own: the read finds nothing, so there is no set, but the
  // remove still happens. Another host or an empty address removes its own account (the bare key
  // when empty) and the default account, with no read.
  const Case cases[] = {
      {def + "/", {{key + "@" + def, "d"}}, {{key + "@" + def, "d"}}, {}},
      {legacy + "/",
       {{key + "@" + legacy + "/", "old"}, {key + "@" + def, "d"}},
       {{key + "@" + def, "old"}},
       {"get " + key + "@" + legacy + "/", "set " + key + "@" + def,
        "remove " + key + "@" + legacy + "/"}},
      {legacy, {{key + "@" + def, "d"}}, {{key + "@" + def, "d"}},
       {"get " + key + "@" + legacy, "remove " + key + "@" + legacy}},
      {"https://other.example",
       {{key + "@https://other.example", "o"}, {key + "@" + def, "d"}},
       {},
       {"remove " + key + "@https://other.example", "remove " + key + "@" + def}},
      {"",
       {{key, "k"}, {key + "@" + def, "d"}},
       {},
       {"remove " + key, "remove " + key + "@" + def}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("server_url: " + c.server_url);
    // Clears every account left by the previous case. These removes are logged too, which is why
    // the log size is taken afterwards.
    for (const auto& [account, _] : tokens()) {
      auto entry = platform::SecretEntry::make("com.kestrelux.larkspin", account, "test");
      ASSERT_TRUE(entry.ok() && mock->secrets().remove(*entry).ok());
    }
    for (const auto& [account, value] : c.before) store(account, value);
    // Only log entries after this count belong to migrate_legacy_server.
    const std::size_t before = mock->secrets().log().size();
    // Encoding a SavedServer gives a file that is read back as a record holding this address.
    write(platform::json::encode(SavedServer{c.server_url}));
    migrate_legacy_server(*app);
    const auto log = mock->secrets().log();
    // Iterator arithmetic needs a signed difference, hence the cast from size_t.
    const auto from = log.begin() + static_cast<std::ptrdiff_t>(before);
    EXPECT_EQ(std::vector<std::string>(from, log.end()), c.operations);
    EXPECT_EQ(tokens(), c.after);
    EXPECT_FALSE(std::filesystem::exists(file()));
  }
}

// None of these texts yields an address, so each run only deletes the file. Both no-address
// records and texts with no record are covered.
TEST_F(Migration, NoRecordLeavesTheKeychainAlone) {
  for (const char* text : {"", "{}", R"({"server_url":null})", R"({"server_url":7})", "[1,2]"}) {
    write(text);
    migrate_legacy_server(*app);
    EXPECT_FALSE(std::filesystem::exists(file())) << text;
  }
  migrate_legacy_server(*app);  // and no file at all
  // A count of zero after every run, including the one with no file, shows the keychain was never
  // touched.
  EXPECT_EQ(mock->secrets().operations(), 0u);
}

// fail_with makes every secret call fail with that message. Migration still returns normally and
// still deletes the file.
TEST_F(Migration, AnUnusableKeychainIsAbsorbed) {
  mock->secrets().fail_with("Couldn't access platform secure storage: no keyring");
  const std::string legacy = "https://" + split_host_list(legacy_server_hosts).at(0);
  write(platform::json::encode(SavedServer{legacy}));
  migrate_legacy_server(*app);
  // The read failed, so nothing was written; the delete was still tried.
  EXPECT_EQ(mock->secrets().log().size(), 2u);
  // rfind with position 0 is a starts-with check, so the last logged call is a remove.
  EXPECT_EQ(mock->secrets().log().back().rfind("remove ", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(file()));
}

}  // namespace
}  // namespace larkspin
