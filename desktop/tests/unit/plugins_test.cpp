// The plug-ins the pages call, on the recording backend with the shell's real
// configuration and permission table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/commands.hpp"
#include "lib/windows.hpp"
#include "platform/plugins.hpp"
#include "shell_fixture.hpp"

namespace larkspin::testing {
namespace {

using platform::json::Array;
using platform::json::Object;
using platform::json::Value;
using PluginsTest = ShellTest;

// Error bodies are matched on a key phrase rather than their full text.
bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Notifications reach the recording desktop service. The title is required and the body defaults
// to empty. Once the service is removed, permission reads false and "denied", and notify fails
// without recording anything, so the count stays at the two earlier ones.
TEST_F(PluginsTest, NotificationsGoToTheDesktopAndArePermittedWhereItHasTheService) {
  EXPECT_EQ(call("main", "plugin:notification|is_permission_granted").body, "true");
  EXPECT_EQ(call("main", "plugin:notification|request_permission").body, "\"granted\"");
  auto shown = call("quick", "plugin:notification|notify", Object{{"title", "Due"}, {"body", "Send invoice"}});
  EXPECT_TRUE(shown.ok) << shown.body;
  EXPECT_TRUE(call("main", "plugin:notification|notify", Object{{"title", "Only a title"}}).ok);
  auto sent = mock->desktop_services().notifications();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].title, "Due");
  EXPECT_EQ(sent[0].body, "Send invoice");
  EXPECT_EQ(sent[1].body, "");

  // A notify without a title is refused, and the error names the missing key.
  auto untitled = call("main", "plugin:notification|notify", Object{{"body", "x"}});
  EXPECT_FALSE(untitled.ok);
  EXPECT_TRUE(contains(untitled.body, "title")) << untitled.body;

  mock->desktop_services().remove_notification_service();
  EXPECT_EQ(call("main", "plugin:notification|is_permission_granted").body, "false");
  EXPECT_EQ(call("main", "plugin:notification|request_permission").body, "\"denied\"");
  EXPECT_FALSE(call("main", "plugin:notification|notify", Object{{"title", "t"}}).ok);
  EXPECT_EQ(mock->desktop_services().notifications().size(), 2u);
}

// Each argument shape is refused before anything reaches the desktop. The rows cover choosing a
// program, CR or LF inside the URL, a non-string url and a missing url. opened() stays empty
// afterwards.
TEST_F(PluginsTest, OpenerRefusesWhatCouldReachACommandLine) {
  struct Case {
    Object args;
    const char* error;
  };
  const Case cases[] = {
      {Object{{"url", "https://example.com/"}, {"with", "xterm"}}, "chosen program"},
      {Object{{"url", "https://example.com/\n--new-window"}}, "control characters"},
      {Object{{"url", "mailto:a@example.com\r\nBcc: b@example.com"}}, "control characters"},
      {Object{{"url", 7}}, "invalid args `url`"},
      {Object{}, "missing required key url"},
  };
  for (const Case& c : cases) {
    auto reply = call("main", "plugin:opener|open_url", c.args);
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(contains(reply.body, c.error)) << reply.body;
  }
  EXPECT_TRUE(mock->desktop_services().opened().empty());

  // With no URL handler left, even an in-scope URL fails, with an error saying no handler was
  // found.
  mock->desktop_services().remove_url_handlers();
  auto failed = call("main", "plugin:opener|open_url", Object{{"url", "https://example.com/"}});
  EXPECT_FALSE(failed.ok);
  EXPECT_TRUE(contains(failed.body, "no handler")) << failed.body;
}

// A link is the given scheme, compared case-insensitively, then ":/" and a path; percent-escapes
// are accepted. Rejected are: an empty path, no slash, the authority form "://host", spaces or
// control characters, a longer scheme, another scheme, a leading "--" and a bare path.
TEST(DeepLinks, OnlyTheSchemeFollowedByAnApplicationPath) {
  struct Case {
    const char* text;
    bool link;
  };
  for (const Case& c : {Case{"larkspin:/w/abc/notes", true}, Case{"larkspin:/flow", true},
                        Case{"LarkSpin:/w/abc/p/1", true}, Case{"larkspin:/w/a%20b/notes", true},
                        Case{"larkspin:", false}, Case{"larkspin:w/abc", false},
                        Case{"larkspin://evil.example/w", false}, Case{"larkspin:/w/a b", false},
                        Case{"larkspin:/w/a\nb", false}, Case{"larkspinx:/w/abc", false},
                        Case{"https://example.com/w/abc", false}, Case{"--larkspin:/w", false},
                        Case{"/w/abc/notes", false}}) {
    EXPECT_EQ(platform::plugins::is_application_link(c.text, "larkspin"), c.link) << c.text;
  }
}

// get_current answers null until the launch arguments hold links. It then returns only the
// arguments that pass is_application_link, in their original order, dropping flags and the
// authority form.
TEST_F(PluginsTest, TheLaunchsLinksAnswerGetCurrent) {
  EXPECT_EQ(call("main", "plugin:deep-link|get_current").body, "null");
  mock->set_launch_args({"--verbose", "larkspin:/w/abc/notes", "larkspin://host/x", "larkspin:/flow"});
  EXPECT_EQ(call("main", "plugin:deep-link|get_current").body,
            "[\"larkspin:/w/abc/notes\",\"larkspin:/flow\"]");
}

// A second launch shows the hidden main window. Its links, filtered the same way, reach the page
// listener registered for the deep-link event with handler 4 as one JSON array; the mailto
// argument is left out.
TEST_F(PluginsTest, ASecondLaunchsLinksShowTheMainWindowAndReachThePages) {
  ASSERT_TRUE(create_main_window(*app).ok());
  ASSERT_TRUE(call("main", "plugin:event|listen",
                   Object{{"event", platform::plugins::kDeepLinkEvent}, {"handler", 4}}).ok);
  (void)mock->window_do("main", platform::WindowOp::Hide);

  mock->simulate_second_instance({"--flag", "larkspin:/w/abc/notes", "mailto:x@example.com"}, "/tmp");
  EXPECT_TRUE(mock->window("main")->visible);
  auto deliveries = mock->deliveries();
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].second.handler, 4u);
  EXPECT_EQ(deliveries[0].second.payload_json, "[\"larkspin:/w/abc/notes\"]");

  // A launch without a link only shows the window.
  mock->simulate_second_instance({}, "/tmp");
  EXPECT_EQ(mock->deliveries().size(), 1u);
  // The opening links stay those of the first launch.
  EXPECT_EQ(call("main", "plugin:deep-link|get_current").body, "null");
}

// Commands that the table grants but the platform does not provide fail with a fixed message
// naming the command, not with a permission refusal.
TEST_F(PluginsTest, GrantedCommandsThePlatformLacksSayWhich) {
  for (const char* command : {"plugin:menu|new", "plugin:tray|set_icon", "plugin:updater|check",
                              "plugin:notification|create_channel"}) {
    auto reply = call("main", command);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.body, std::string("Command ") + command + " is not implemented on this platform");
  }
}

// A pull that may stay unanswered: the answer lands in the returned slot.
using Slot = std::shared_ptr<std::optional<platform::mock::Reply>>;
// The fetch goes straight to the channel hub with a completion callback. The slot is shared with
// that callback, so it outlives this function and receives the reply whenever it comes, or stays
// empty if none does.
Slot pull_on(platform::App& app, const std::string& page, std::uint32_t channel) {
  auto slot = std::make_shared<std::optional<platform::mock::Reply>>();
  app.core().channels().fetch(platform::Invoke(
      app, "plugin:__platform|fetch_channel_data", Value(Object{{"channel", std::uint64_t{channel}}}), page, page,
      platform::PageOrigin::local(),
      [slot](bool ok, std::string body) { *slot = platform::mock::Reply{ok, std::move(body)}; }));
  return slot;
}

// Channels are keyed by page and number. Queued messages come back as one array in send order, and
// channel 7 of another page is a separate channel. After close, later sends are dropped and fetch
// answers null. Unloading the page ends its open channels the same way.
TEST_F(PluginsTest, ChannelsHandAPageItsMessagesInOrderThenEnd) {
  auto pull = [&](const std::string& page, std::uint32_t id) { return pull_on(*app, page, id); };
  auto& hub = app->core().channels();
  const char* fetch = "plugin:__platform|fetch_channel_data";
  platform::Channel channel = hub.open("main", 7);
  channel.send(Object{{"event", "Started"}});
  channel.send(Object{{"event", "Progress"}});
  EXPECT_EQ(call("main", fetch, Object{{"channel", 7}}).body,
            "[{\"event\":\"Started\"},{\"event\":\"Progress\"}]");
  // Another page's channel of the same number is not this one.
  EXPECT_EQ(call("quick", fetch, Object{{"channel", 7}}).body, "null");

  // A pull with nothing queued waits for the next message, and one waits at a time.
  auto first = pull("main", 7);
  // Nothing is queued, so the first pull stays unanswered.
  EXPECT_FALSE(*first);
  // The second pull is answered at once with an error, while the first keeps waiting.
  auto second = pull("main", 7);
  ASSERT_TRUE(*second);
  EXPECT_TRUE(contains((*second)->body, "already has a pull waiting")) << (*second)->body;
  // This send answers the waiting pull with just the new message.
  channel.send(Object{{"event", "Finished"}});
  ASSERT_TRUE(*first);
  EXPECT_EQ((*first)->body, "[{\"event\":\"Finished\"}]");

  channel.close();
  channel.send(Object{{"event", "late"}});
  EXPECT_EQ(call("main", fetch, Object{{"channel", 7}}).body, "null");

  // The page going away ends its channels.
  platform::Channel dropped = hub.open("main", 8);
  dropped.send(Value(1));
  app->core().page_unloaded("main");
  EXPECT_EQ(call("main", fetch, Object{{"channel", 8}}).body, "null");
}

// The updater is added after setup with the shell's real settings and an executable path that does
// not exist. It still registers. With no check having produced an update, each command fails on
// the unknown rid, the missing rid or the bad argument.
TEST_F(PluginsTest, TheUpdaterIsAddedAtSetupAndNamesWhatItLacks) {
  EXPECT_TRUE(updater_enabled(app->config()));
  mock->desktop_services().set_executable("/nonexistent/larkspin");
  ASSERT_TRUE(app->add_plugin(platform::plugins::updater()).ok());
  struct Case {
    const char* command;
    Object args;
    const char* error;
  };
  const Case cases[] = {
      {"plugin:updater|download", Object{{"rid", 1}}, "no update with rid 1"},
      {"plugin:updater|install", Object{{"rid", 1}}, "no update with rid 1"},
      {"plugin:updater|download_and_install", Object{}, "missing required key rid"},
      {"plugin:updater|check", Object{{"timeout", "soon"}}, "invalid args `timeout`"},
  };
  for (const Case& c : cases) {
    auto reply = call("main", c.command, c.args);
    EXPECT_FALSE(reply.ok) << c.command;
    EXPECT_TRUE(contains(reply.body, c.error)) << reply.body;
  }
}

// Each row replaces only the updater settings in an otherwise generated config, reusing the real
// pubkey so only the field under test is wrong. Building still succeeds; the failure appears when
// the plug-in is added.
TEST(UpdaterSettings, SetupFailsOnSettingsItCannotUse) {
  const auto good = config::generated_context(client_assets()).plugin_settings.at("updater");
  const Value pubkey = *good.find("pubkey");
  struct Case {
    Value settings;
    const char* error;
  };
  const Case cases[] = {
      {Object{{"endpoints", Array{}}, {"pubkey", pubkey}}, "no endpoints"},
      {Object{{"endpoints", Array{Value("http://example.com/latest.json")}}, {"pubkey", pubkey}},
       "not an https address"},
      {Object{{"endpoints", Array{Value("https://example.com/latest.json")}}, {"pubkey", "bad"}},
       "pubkey"},
      {Object{{"pubkey", pubkey}}, "need endpoints and a pubkey"},
  };
  for (const Case& c : cases) {
    platform::Builder builder(std::make_unique<platform::mock::MockBackend>());
    auto config = config::generated_context(client_assets());
    config.plugin_settings["updater"] = c.settings;
    auto built = builder.build(std::move(config));
    ASSERT_TRUE(built.ok());
    auto added = built->add_plugin(platform::plugins::updater());
    ASSERT_FALSE(added.ok());
    EXPECT_TRUE(contains(added.error(), c.error)) << added.error();
  }
}

}  // namespace
}  // namespace larkspin::testing
