// The shell's ten page commands on the recording backend, called the way a
// page calls them: through the access decision and the shell's handler.

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "config/server_config.hpp"
#include "lib/keychain.hpp"
#include "lib/windows.hpp"
#include "shell_fixture.hpp"

namespace larkspin::testing {
namespace {

using platform::PageOrigin;
using platform::json::Array;
using platform::json::Member;
using platform::json::Object;
using platform::json::Value;
using Bytes = std::vector<std::uint8_t>;

// Each test starts with the main window built and a tray icon named main-tray. The recorded
// backend calls are then cleared, so only those made by a command remain.
class CommandsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(create_main_window(*app).ok());
    mock->menus().add_tray("main-tray");
    mock->clear_calls();
  }

  // A byte payload goes straight to the backend's simulated page call from the local origin. A
  // JSON value goes through the fixture's call helper.
  platform::mock::Reply call_with(const std::string& label, const std::string& command,
                                  const std::variant<Value, Bytes>& args) {
    if (const Bytes* bytes = std::get_if<Bytes>(&args))
      return mock->simulate_page_call_bytes(label, command, *bytes, PageOrigin::local());
    return call(label, command, std::get<Value>(args));
  }

  std::string account(const std::string& key) { return keychain_account(default_server_url, key); }
};

// Rebuilds the exact rejection text for a bad argument, so the tests compare whole messages. For
// example invalid("url", "set_server", "x") gives "invalid args `url` for command `set_server`:
// x".
std::string invalid(const std::string& key, const std::string& command, const std::string& what) {
  return "invalid args `" + key + "` for command `" + command + "`: " + what;
}

// A missing key repeats the key and command inside the detail: missing("key", "secure_get") ends
// with "command secure_get missing required key key".
std::string missing(const std::string& key, const std::string& command) {
  return invalid(key, command, "command " + command + " missing required key " + key);
}

// A command that takes arguments refuses a bytes payload and names its first argument in the
// message.
std::string bytes_payload(const std::string& key, const std::string& command) {
  return invalid(key, command,
                 "command " + command + " expected a value for key " + key +
                     " but the IPC call used a bytes payload");
}

// An object with a repeated key: the reader keeps both members.
Value twice(const char* key, Value first, Value second) {
  // Lets the duplicate-field cases reach the argument checks, which must refuse them rather than
  // take either member.
  return Object{Member{key, std::move(first)}, Member{key, std::move(second)}};
}

// Records the secret store's entries and operation count after one good call. Each bad call is
// then sent, and the test checks that nothing changed. Command names must match exactly, case and
// spaces included.
TEST_F(CommandsTest, RejectedCallsNameTheFirstBadArgumentAndChangeNothing) {
  ASSERT_TRUE(call("main", "secure_set", Object{{"key", "k"}, {"value", "kept"}}).ok);
  const auto stored = mock->secrets().entries();
  const std::size_t operations = mock->secrets().operations();
  mock->clear_calls();

  struct Case {
    const char* command;
    std::variant<Value, Bytes> args;
    std::string rejection;
  };
  // Raw payload for the bytes cases.
  const Bytes raw{0x7b, 0x7d};
  auto key = [](const char* command, const char* what) { return invalid("key", command, what); };
  auto count = [](const char* what) { return invalid("count", "set_today_count", what); };
  auto theme = [](Value background) {
    return Value(Object{{"theme", "dark"}, {"background", std::move(background)}});
  };
  auto background = [](const char* what) {
    return invalid("background", "set_window_theme", what);
  };
  // clang-format off
  const Case cases[] = {
      {"Secure_Get", Object{{"key", "k"}}, "Command Secure_Get not found"},
      {"secure_get ", Object{{"key", "k"}}, "Command secure_get  not found"},
      {"secure_get", Value(), missing("key", "secure_get")},
      {"secure_get", Object{}, missing("key", "secure_get")},
      {"secure_get", Array{Value("k")}, missing("key", "secure_get")},
      {"secure_get", Object{{"Key", "k"}}, missing("key", "secure_get")},
      {"secure_get", Object{{"key", 5}}, key("secure_get", "invalid type: integer `5`, expected a string")},
      {"secure_get", raw, bytes_payload("key", "secure_get")},
      {"secure_get", twice("key", "k", "other"), key("secure_get", "duplicate field `key`")},
      {"secure_set", Object{{"key", "k"}}, missing("value", "secure_set")},
      {"secure_set", Object{{"value", "v"}}, missing("key", "secure_set")},
      {"secure_set", Object{{"key", "k"}, {"value", nullptr}},
       invalid("value", "secure_set", "invalid type: null, expected a string")},
      {"secure_set", Object{{"key", "k"}, {"value", Array{}}},
       invalid("value", "secure_set", "invalid type: sequence, expected a string")},
      {"secure_set", raw, bytes_payload("key", "secure_set")},
      {"secure_set", Object{Member{"key", "k"}, Member{"value", "a"}, Member{"value", "b"}},
       invalid("value", "secure_set", "duplicate field `value`")},
      {"secure_remove", Object{}, missing("key", "secure_remove")},
      {"secure_remove", Object{{"key", false}},
       key("secure_remove", "invalid type: boolean `false`, expected a string")},
      {"secure_remove", raw, bytes_payload("key", "secure_remove")},
      {"set_server", Object{}, missing("url", "set_server")},
      {"set_server", Object{{"url", 1}},
       invalid("url", "set_server", "invalid type: integer `1`, expected a string")},
      {"set_server", raw, bytes_payload("url", "set_server")},
      {"set_server", Object{{"url", "https://elsewhere.example"}},
       "This build always uses the Larkspin server."},
      {"set_today_count", Object{}, missing("count", "set_today_count")},
      {"set_today_count", Object{{"count", std::uint64_t{4294967296}}},
       count("invalid value: integer `4294967296`, expected u32")},
      {"set_today_count", Object{{"count", -1}}, count("invalid value: integer `-1`, expected u32")},
      {"set_today_count", Object{{"count", 2.5}}, count("invalid type: floating point `2.5`, expected u32")},
      {"set_today_count", Object{{"count", "3"}}, count("invalid type: string \"3\", expected u32")},
      {"set_today_count", raw, bytes_payload("count", "set_today_count")},
      {"set_today_count", twice("count", 1, 2), count("duplicate field `count`")},
      {"set_window_theme", Object{}, missing("theme", "set_window_theme")},
      {"set_window_theme", Object{{"background", Array{1, 2, 3}}}, missing("theme", "set_window_theme")},
      {"set_window_theme", Object{{"theme", nullptr}},
       invalid("theme", "set_window_theme", "invalid type: null, expected a string")},
      {"set_window_theme", raw, bytes_payload("theme", "set_window_theme")},
      {"set_window_theme", theme(Array{1, 2}), background("invalid length 2, expected an array of length 3")},
      {"set_window_theme", theme(Array{}), background("invalid length 0, expected an array of length 3")},
      {"set_window_theme", theme(Array{1, 2, 3, 4}),
       background("invalid length 4, expected fewer elements in array")},
      {"set_window_theme", theme(Array{0, 0, 256}), background("invalid value: integer `256`, expected u8")},
      {"set_window_theme", theme(Array{0, -1, 0}), background("invalid value: integer `-1`, expected u8")},
      {"set_window_theme", theme(Array{0, 0.5, 0}),
       background("invalid type: floating point `0.5`, expected u8")},
      {"set_window_theme", theme("#000"),
       background("invalid type: string \"#000\", expected an array of length 3")},
      {"set_window_theme", theme(Object{}), background("invalid type: map, expected an array of length 3")},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Each case must fail with exactly the expected body. A positional array or a null argument
    // counts as missing keys, and a key in another case is not the key. Numbers must fit u32 or u8
    // with no coercion from floats or strings. For example 4294967296 is one past the u32 maximum,
    // so it is refused.
    auto reply = call_with("main", c.command, c.args);
    EXPECT_FALSE(reply.ok) << c.command << " answered " << reply.body;
    EXPECT_EQ(reply.body, c.rejection) << c.command;
  }
  // None of the rejections may reach the backend. There must be no recorded call and identical
  // secret entries and operation count. The tray title, tooltip and badge must still be in their
  // initial state.
  EXPECT_TRUE(mock->calls().empty());
  EXPECT_EQ(mock->secrets().entries(), stored);
  EXPECT_EQ(mock->secrets().operations(), operations);
  EXPECT_FALSE(mock->menus().tray("main-tray")->title.has_value());
  EXPECT_EQ(mock->menus().tray("main-tray")->tooltip, "");
  EXPECT_FALSE(mock->window("main")->badge.has_value());
}

// These four commands ignore their arguments entirely. Null, an object, a string and raw bytes are
// all accepted, here from the quick-capture window.
TEST_F(CommandsTest, CommandsWithoutArgumentsTakeAnyArguments) {
  ASSERT_TRUE(build_quick_capture_window(*app).ok());
  const std::variant<Value, Bytes> anything[] = {Value(), Object{{"x", 1}}, Value("text"),
                                                 Bytes{0xff, 0x00}};
  for (const char* command :
       {"server_config", "updater_enabled", "show_main_window", "hide_quick_capture"}) {
    for (const auto& args : anything) {
      auto reply = call_with("quick", command, args);
      EXPECT_TRUE(reply.ok) << command << ": " << reply.body;
    }
  }
}

TEST_F(CommandsTest, SecretsRoundTripFromBothWindowsUnderTheCurrentServer) {
  ASSERT_TRUE(build_quick_capture_window(*app).ok());
  // Non-ASCII text, quotes, a backslash and an emoji make the JSON round trip through secure_get
  // escape and unescape exactly.
  const std::string value = "tökén \"quoted\" \\ 🔑";
  auto set = call("main", "secure_set", Object{{"key", "quirpad.refreshToken"}, {"value", value}});
  ASSERT_TRUE(set.ok) << set.body;
  EXPECT_EQ(set.body, "null");

  // A secret is stored under the service and an account made of the key, an @ and the server URL.
  const auto entries = mock->secrets().entries();
  ASSERT_EQ(entries.size(), 1u);
  const auto& [address, stored] = *entries.begin();
  EXPECT_EQ(address.first, "com.kestrelux.larkspin");
  EXPECT_EQ(address.second, std::string("quirpad.refreshToken@") + default_server_url);
  EXPECT_EQ(stored.value, value);
  EXPECT_EQ(stored.label, "Larkspin: quirpad.refreshToken@" + std::string(default_server_url));

  // Both windows read the same secret, since the account depends only on the key and the server,
  // not on the calling window.
  for (const char* window : {"main", "quick"}) {
    auto got = call(window, "secure_get", Object{{"key", "quirpad.refreshToken"}});
    ASSERT_TRUE(got.ok) << got.body;
    EXPECT_EQ(got.body, platform::json::write(Value(value))) << window;
  }
  // Replaced, not added beside.
  ASSERT_TRUE(
      call("quick", "secure_set", Object{{"key", "quirpad.refreshToken"}, {"value", "second"}}).ok);
  EXPECT_EQ(call("main", "secure_get", Object{{"key", "quirpad.refreshToken"}}).body, "\"second\"");
  EXPECT_EQ(mock->secrets().entries().size(), 1u);

  // Removing twice succeeds both times with null, so removing an absent secret is not an error. A
  // missing secret then reads back as null.
  for (int round = 0; round < 2; ++round) {
    auto removed = call("quick", "secure_remove", Object{{"key", "quirpad.refreshToken"}});
    EXPECT_TRUE(removed.ok) << removed.body;
    EXPECT_EQ(removed.body, "null");
  }
  auto gone = call("main", "secure_get", Object{{"key", "quirpad.refreshToken"}});
  EXPECT_TRUE(gone.ok);
  EXPECT_EQ(gone.body, "null");
  EXPECT_TRUE(mock->secrets().entries().empty());
}

// The store's error text reaches the page unchanged as the failed reply body for all three secret
// commands.
TEST_F(CommandsTest, KeychainFailuresReachThePageAsTheyAre) {
  const std::string text = "Couldn't access platform secure storage: no keyring here";
  mock->secrets().fail_with(text);
  for (const auto& [command, args] : {std::pair{"secure_get", Object{{"key", "k"}}},
                                      std::pair{"secure_set", Object{{"key", "k"}, {"value", "v"}}},
                                      std::pair{"secure_remove", Object{{"key", "k"}}}}) {
    auto reply = call("main", command, args);
    EXPECT_FALSE(reply.ok) << command;
    EXPECT_EQ(reply.body, text) << command;
  }
}

// The account joins key, @ and server with no trimming, case folding or escaping. An empty server
// gives just the key, and an empty key gives "@" followed by the server.
TEST_F(CommandsTest, KeychainAccounts) {
  struct Case {
    const char* server;
    const char* key;
    const char* account;
  };
  for (const Case& c :
       {Case{"https://a.example", "quirpad.refreshToken", "quirpad.refreshToken@https://a.example"},
        Case{"https://a.example", "me@home", "me@home@https://a.example"},
        Case{"https://a.example", "", "@https://a.example"},
        Case{"", "quirpad.refreshToken", "quirpad.refreshToken"},
        Case{" https://A.example/ ", " k ", " k @ https://A.example/ "}}) {
    auto entry = keychain_entry(*app, c.server, c.key);
    ASSERT_TRUE(entry.ok()) << entry.error();
    EXPECT_EQ(entry->service, "com.kestrelux.larkspin");
    EXPECT_EQ(entry->account, c.account);
  }
}

// With both server and key empty the account is empty. The entry is then refused before any
// keyring operation is counted. An empty service is refused the same way by SecretEntry::make.
TEST_F(CommandsTest, AnEmptyAccountIsRefusedBeforeTheKeyringIsAsked) {
  const std::string refusal = "Attribute user is invalid: cannot be empty";
  EXPECT_EQ(keychain_entry(*app, "", "").error(), refusal);
  EXPECT_EQ(keychain_get(*app, "", "").error(), refusal);
  EXPECT_EQ(keychain_set(*app, "", "", "v").error(), refusal);
  EXPECT_EQ(keychain_delete(*app, "", "").error(), refusal);
  EXPECT_EQ(mock->secrets().operations(), 0u);
  EXPECT_EQ(platform::SecretEntry::make("", "a", "").error(),
            "Attribute service is invalid: cannot be empty");
}

// Secrets with the same key are kept apart per server. Setting or deleting under one URL leaves
// the other server's value alone.
TEST_F(CommandsTest, ServersKeepTheirOwnSecrets) {
  ASSERT_TRUE(keychain_set(*app, "https://a.example", "k", "for a").ok());
  EXPECT_EQ(keychain_get(*app, "https://b.example", "k").value(), std::nullopt);
  ASSERT_TRUE(keychain_set(*app, "https://b.example", "k", "for b").ok());
  EXPECT_EQ(keychain_get(*app, "https://a.example", "k").value(), "for a");
  ASSERT_TRUE(keychain_delete(*app, "https://b.example", "k").ok());
  EXPECT_EQ(keychain_get(*app, "https://a.example", "k").value(), "for a");
}

// Each count sets the tray title to the number, the tooltip to a sentence with singular or plural
// wording, and the window badge to the count. Zero clears the title and badge instead of showing
// 0. The largest u32 checks that the full count is carried through without narrowing.
TEST_F(CommandsTest, TodayCountOnTrayAndBadge) {
  struct Case {
    std::uint32_t count;
    std::optional<std::string> title;
    std::string tooltip;
    std::optional<std::int64_t> badge;
  };
  const Case cases[] = {
      {3, "3", "Larkspin: 3 tasks due today", 3},
      {0, std::nullopt, "Larkspin: nothing due today", std::nullopt},
      {1, "1", "Larkspin: 1 task due today", 1},
      {2, "2", "Larkspin: 2 tasks due today", 2},
      {4294967295u, "4294967295", "Larkspin: 4294967295 tasks due today", 4294967295},
  };
  for (const Case& c : cases) {
    auto reply = call("main", "set_today_count", Object{{"count", Value(std::uint64_t{c.count})}});
    ASSERT_TRUE(reply.ok) << reply.body;
    EXPECT_EQ(reply.body, "null");
    EXPECT_EQ(mock->menus().tray("main-tray")->title, c.title) << c.count;
    EXPECT_EQ(mock->menus().tray("main-tray")->tooltip, c.tooltip);
    EXPECT_EQ(mock->window("main")->badge, c.badge) << c.count;
  }
}

using TodayCountTest = ShellTest;

// With no tray added, the command still succeeds and sets the badge.
TEST_F(TodayCountTest, WithoutTrayIconTheBadgeIsStillSet) {
  ASSERT_TRUE(create_main_window(*app).ok());
  auto reply = call("main", "set_today_count", Object{{"count", 5}});
  EXPECT_EQ(reply.body, "null");
  EXPECT_EQ(mock->window("main")->badge, 5);
}

// Called from the quick window with no main window, the command still updates the tray and does
// not create the main window.
TEST_F(TodayCountTest, WithoutMainWindowTheTrayIsStillSet) {
  ASSERT_TRUE(build_quick_capture_window(*app).ok());
  mock->menus().add_tray("main-tray");
  auto reply = call("quick", "set_today_count", Object{{"count", 5}});
  EXPECT_EQ(reply.body, "null");
  EXPECT_EQ(mock->menus().tray("main-tray")->title, "5");
  EXPECT_FALSE(mock->window("main"));
}

// Any theme string, a null or valid background and unknown extra fields are all accepted. None of
// them leads to a backend call.
TEST_F(CommandsTest, WindowThemeIsCheckedAndChangesNothing) {
  const Value accepted[] = {
      Object{{"theme", "dark"}},
      Object{{"theme", "dark"}, {"background", nullptr}},
      Object{{"theme", ""}, {"background", Array{0, 128, 255}}},
      Object{{"theme", "anything at all"}, {"other", 1}},
  };
  for (const Value& args : accepted) {
    auto reply = call("main", "set_window_theme", args);
    EXPECT_TRUE(reply.ok) << platform::json::write(args) << ": " << reply.body;
    EXPECT_EQ(reply.body, "null");
  }
  EXPECT_TRUE(mock->calls().empty());
}

// The reply must equal the value assigned to the global in the injected init script, minus its
// trailing semicolon. The 21 is the length of the searched-for prefix. set_server is refused
// between rounds, so the config stays the same.
TEST_F(CommandsTest, ServerConfigIsTheInjectedObjectWhateverSetServerWasAsked) {
  const std::string injected = server_init_script(current_server_config());
  const std::string global = injected.substr(injected.find("__QUIRPAD_SERVER__ = ") + 21);
  for (int round = 0; round < 2; ++round) {
    auto reply = call("quick", "server_config");
    ASSERT_TRUE(reply.ok);
    EXPECT_EQ(reply.body + ";", global);
    EXPECT_FALSE(call("main", "set_server", Object{{"url", "https://other.example"}}).ok);
  }
}

// The fixture's config enables the updater. updater_enabled only checks whether an updater section
// is present, so an empty object counts as enabled and erasing the section disables it.
TEST_F(CommandsTest, UpdaterEnabledFollowsTheUpdaterSection) {
  EXPECT_EQ(call("main", "updater_enabled").body, "true");
  platform::ShellConfig config = app->config();
  config.plugin_settings["updater"] = Object{};
  EXPECT_TRUE(updater_enabled(config));
  config.plugin_settings.erase("updater");
  EXPECT_FALSE(updater_enabled(config));
}

// Hiding the quick-capture window before it exists succeeds and does not create the window.
TEST_F(CommandsTest, HideQuickCaptureBeforeItWasEverBuilt) {
  auto reply = call("main", "hide_quick_capture");
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.body, "null");
  EXPECT_FALSE(mock->window("quick"));
}

}  // namespace
}  // namespace larkspin::testing
