// The keychain against a real Secret Service: gnome-keyring on a session bus
// of the test's own, which private_session.sh starts (and ends) around it.

#include "lib/keychain.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "client_assets.hpp"
#include "config/shell_config.hpp"
#include "platform/builder.hpp"

namespace larkspin {
namespace {

// Joined to each key as "key@server" to form the account attribute other programs look up.
constexpr const char* kServer = "https://sync.example.com";
// Prefix of every error from a locked or unreachable store.
constexpr const char* kAccessError = "Couldn't access platform secure storage: ";

// Left at -1 and empty when the process could not be started or talked to.
struct Ran {
  int status = -1;
  std::string out;
};

// A command with `input` on its standard input, waited for.
Ran run(const std::vector<std::string>& argv, std::string_view input = {}) {
  // g_subprocess_newv needs a null-terminated list. The pointers borrow `argv`'s strings, so
  // `argv` must outlive the call.
  std::vector<const char*> args;
  for (const auto& a : argv) args.push_back(a.c_str());
  args.push_back(nullptr);
  GError* error = nullptr;
  g_autoptr(GSubprocess) process = g_subprocess_newv(
      args.data(),
      static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                    G_SUBPROCESS_FLAGS_STDERR_SILENCE),
      &error);
  if (!process) {
    ADD_FAILURE() << argv[0] << ": " << error->message;
    g_error_free(error);
    return {};
  }
  // communicate writes all the input, closes stdin and reads stdout until the process exits, so a
  // full pipe cannot stall either side.
  g_autoptr(GBytes) in = g_bytes_new(input.data(), input.size());
  g_autoptr(GBytes) out = nullptr;
  if (!g_subprocess_communicate(process, in, nullptr, &out, nullptr, &error)) {
    ADD_FAILURE() << argv[0] << ": " << error->message;
    g_error_free(error);
    return {};
  }
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(out, &size));
  // `data` is null for empty output, so it falls back to an empty string of size 0.
  return {g_subprocess_get_exit_status(process), std::string(data ? data : "", size)};
}

// Stores `bytes` as another program would.
int secret_tool_store(const std::string& account, std::string_view bytes) {
  // The `service` and `account` attributes identify the entry. The label differs from the
  // keychain's own, which lets a test tell which program last wrote the item.
  return run({"secret-tool", "store", "--label=by hand", "service", "com.kestrelux.larkspin",
              "account", account},
             bytes)
      .status;
}

// What any other program reads under the entry's attributes.
Ran secret_tool_lookup(const std::string& account) {
  return run({"secret-tool", "lookup", "service", "com.kestrelux.larkspin", "account", account});
}

class KeyringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Never the user's own keyring.
    ASSERT_NE(std::getenv("LARKSPIN_PRIVATE_SESSION"), nullptr)
        << "run through private_session.sh, as CTest does";
    auto built = platform::Builder(platform::make_default_backend())
                     .build(config::generated_context(client_assets()));
    ASSERT_TRUE(built.ok()) << built.error();
    // Held in an optional because the App exists only once the build has been asserted to succeed.
    app.emplace(*built);
  }

  std::optional<platform::App> app;
};

using Keychain = KeyringTest;

// The account is "key@server", or the bare key when the server is empty; an empty key gives
// "@server". Values with NUL, line breaks and non-ASCII text round-trip. Deleting twice shows that
// removing an absent entry still succeeds.
TEST_F(Keychain, RoundTripsUnderTheAccountOtherProgramsLookUp) {
  struct Case {
    const char* server;
    std::string key;
    std::string value;
    std::string account;
  };
  const Case cases[] = {
      {kServer, "quirpad.refreshToken", "token-1", "quirpad.refreshToken@https://sync.example.com"},
      {kServer, "me@work", "at sign", "me@work@https://sync.example.com"},
      {kServer, "", "empty key", "@https://sync.example.com"},
      {"", "legacy", "no server", "legacy"},
      {kServer, "text", "Grüße, 日本語, 🔑 \"quoted\"\nnext line", "text@https://sync.example.com"},
      {kServer, "nul", std::string("before\0after", 12), "nul@https://sync.example.com"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.account);
    ASSERT_TRUE(keychain_set(*app, c.server, c.key, c.value).ok());
    auto got = keychain_get(*app, c.server, c.key);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(*got, c.value);
    Ran lookup = secret_tool_lookup(c.account);
    EXPECT_EQ(lookup.status, 0);
    EXPECT_EQ(lookup.out, c.value);

    for (int round = 0; round < 2; ++round)
      EXPECT_TRUE(keychain_delete(*app, c.server, c.key).ok());
    got = keychain_get(*app, c.server, c.key);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(*got, std::nullopt);
    EXPECT_NE(secret_tool_lookup(c.account).status, 0);
  }
}

// The server is part of the account, so setting or deleting under one server leaves the other's
// entry alone.
TEST_F(Keychain, TheSameKeyForTwoServersIsTwoEntries) {
  const char* other = "https://other.example.com";
  ASSERT_TRUE(keychain_set(*app, kServer, "k", "for sync").ok());
  EXPECT_EQ(keychain_get(*app, other, "k").value(), std::nullopt);
  ASSERT_TRUE(keychain_set(*app, other, "k", "for other").ok());
  EXPECT_EQ(keychain_get(*app, kServer, "k").value(), "for sync");
  EXPECT_EQ(keychain_get(*app, other, "k").value(), "for other");
  ASSERT_TRUE(keychain_delete(*app, other, "k").ok());
  EXPECT_EQ(keychain_get(*app, kServer, "k").value(), "for sync");
  ASSERT_TRUE(keychain_delete(*app, kServer, "k").ok());
}

// Another program's item with the entry's two attributes is the entry: read,
// replaced in place (not joined by a second item) and deleted.
TEST_F(Keychain, AnItemAnotherProgramStoredIsTheSameEntry) {
  const std::string account = std::string("shared@") + kServer;
  ASSERT_EQ(secret_tool_store(account, "from the tool"), 0);
  EXPECT_EQ(keychain_get(*app, kServer, "shared").value(), "from the tool");

  ASSERT_TRUE(keychain_set(*app, kServer, "shared", "ours").ok());
  EXPECT_EQ(secret_tool_lookup(account).out, "ours");
  Ran search = run(
      {"secret-tool", "search", "--all", "service", "com.kestrelux.larkspin", "account", account});
  std::size_t items = 0;
  // Counts items by their label lines. An item that was joined rather than replaced would show up
  // as a count of 2.
  for (std::size_t at = search.out.find("\nlabel = "); at != std::string::npos;
       at = search.out.find("\nlabel = ", at + 1))
    ++items;
  EXPECT_EQ(items, 1u) << search.out;
  // After the set, the label is the keychain's own, so the tool's item was overwritten in place.
  EXPECT_NE(search.out.find("label = Larkspin: " + account), std::string::npos) << search.out;

  ASSERT_TRUE(keychain_delete(*app, kServer, "shared").ok());
  EXPECT_NE(secret_tool_lookup(account).status, 0);
}

// The undecodable entry is still deletable.
TEST_F(Keychain, BytesThatAreNotTextAreReportedNotReturned) {
  const std::string account = std::string("binary@") + kServer;
  ASSERT_EQ(secret_tool_store(account, "\xff\xfe\x80"), 0);
  auto got = keychain_get(*app, kServer, "binary");
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), "Data is not UTF-8 encoded");
  EXPECT_TRUE(keychain_delete(*app, kServer, "binary").ok());
}

// No one is there to answer the unlock prompt on this bus: it ends at once,
// as a dismissed one does. A locked entry is then an error, never "none".
using LockedKeyring = KeyringTest;

TEST_F(LockedKeyring, AnEntryTheUserLeavesLockedIsAnAccessError) {
  ASSERT_TRUE(keychain_set(*app, kServer, "k", "secret value").ok());

  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  ASSERT_TRUE(bus);
  // Locks the login collection directly over D-Bus, as a user locking the keyring would.
  g_autoptr(GVariant) locked = g_dbus_connection_call_sync(
      bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
      "Lock", g_variant_new_parsed("([objectpath '/org/freedesktop/secrets/collection/login'],)"),
      nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  ASSERT_TRUE(locked);

  auto got = keychain_get(*app, kServer, "k");
  ASSERT_FALSE(got.ok());
  EXPECT_TRUE(got.error().starts_with(kAccessError)) << got.error();
  platform::Status removed = keychain_delete(*app, kServer, "k");
  ASSERT_FALSE(removed.ok());
  EXPECT_TRUE(removed.error().starts_with(kAccessError)) << removed.error();
  platform::Status set = keychain_set(*app, kServer, "other", "secret value");
  ASSERT_FALSE(set.ok());
  EXPECT_TRUE(set.error().starts_with(kAccessError)) << set.error();
  // The error text must not echo the value being stored.
  EXPECT_EQ(set.error().find("secret value"), std::string::npos);
  // Nothing stored under a key is nothing to unlock.
  EXPECT_EQ(keychain_get(*app, kServer, "never stored").value(), std::nullopt);
}

using NoSecretService = KeyringTest;

// stderr is captured to check that no operation writes the secret there. Each error names the
// service's bus name and stays on one line.
TEST_F(NoSecretService, EveryOperationSaysTheStoreCannotBeReached) {
  ::testing::internal::CaptureStderr();
  auto got = keychain_get(*app, kServer, "k");
  platform::Status set = keychain_set(*app, kServer, "k", "secret value");
  platform::Status removed = keychain_delete(*app, kServer, "k");
  const std::string stderr_text = ::testing::internal::GetCapturedStderr();

  ASSERT_FALSE(got.ok());
  ASSERT_FALSE(set.ok());
  ASSERT_FALSE(removed.ok());
  for (const std::string& text : {got.error(), set.error(), removed.error()}) {
    EXPECT_TRUE(text.starts_with(kAccessError)) << text;
    EXPECT_NE(text.find("org.freedesktop.secrets"), std::string::npos) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  }
  EXPECT_EQ(set.error().find("secret value"), std::string::npos);
  EXPECT_EQ(stderr_text.find("secret value"), std::string::npos);
}

}  // namespace
}  // namespace larkspin
