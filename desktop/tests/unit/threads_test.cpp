// Work that runs on several threads at once: page calls made from many
// threads, some answered from the platform's worker, and the updater's checks
// on threads of its own. Their worth is in the ThreadSanitizer run
// (scripts/sanitize), which sees every access these make.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "lib/windows.hpp"
#include "platform/plugins.hpp"
#include "plugins/release_manifest.hpp"
#include "shell_fixture.hpp"

namespace larkspin::testing {
namespace {

using platform::json::Object;
using ThreadsTest = ShellTest;

TEST_F(ThreadsTest, PageCallsFromSeveralThreadsAreEachAnsweredAsAlone) {
  constexpr int kThreads = 6;
  constexpr int kRounds = 20;
  ASSERT_TRUE(create_main_window(*app).ok());
  std::atomic<int> wrong{0};
  std::vector<std::thread> pages;
  for (int t = 0; t < kThreads; ++t) {
    pages.emplace_back([&, t] {
      const std::string key = "key-" + std::to_string(t);
      for (int round = 0; round < kRounds; ++round) {
        const std::string value = key + "-" + std::to_string(round);
        wrong += !call("main", "secure_set", Object{{"key", key}, {"value", value}}).ok;
        wrong += call("main", "secure_get", Object{{"key", key}}).body != "\"" + value + "\"";
        wrong += !call("main", "set_today_count", Object{{"count", round}}).ok;
        auto listened = call("main", "plugin:event|listen", Object{{"event", "ping"}, {"handler", t}});
        wrong += !listened.ok;
        wrong += !call("main", "plugin:event|emit", Object{{"event", "ping"}, {"payload", round}}).ok;
        wrong += !call("main", "plugin:event|unlisten",
                       Object{{"event", "ping"}, {"eventId", *platform::json::parse(listened.body)}})
                      .ok;
      }
    });
  }
  for (auto& page : pages) page.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(mock->secrets().entries().size(), std::size_t{kThreads});
}

TEST_F(ThreadsTest, UpdaterChecksRunOnItsThreadsAndEndWithTheApplication) {
  auto owned = std::make_unique<platform::mock::MockBackend>();
  platform::mock::MockBackend* backend = owned.get();
  backend->desktop_services().set_http_answer(
      R"({"version": "99.0.0", "notes": "n", "platforms": {")" +
      std::string(platform::plugins::update_target()) +
      R"(": {"url": "https://example.com/u", "signature": "s"}}})");
  platform::Builder builder(std::move(owned));
  auto built = builder.build(config::generated_context(client_assets()));
  ASSERT_TRUE(built.ok()) << built.error();
  ASSERT_TRUE(built->add_plugin(platform::plugins::updater()).ok());

  std::atomic<int> found{0};
  std::vector<std::thread> pages;
  for (int t = 0; t < 4; ++t) {
    pages.emplace_back([&] {
      auto reply = backend->simulate_page_call("main", "plugin:updater|check", Object{},
                                               platform::PageOrigin::local());
      found += reply.ok && reply.body.find("\"version\":\"99.0.0\"") != std::string::npos;
    });
  }
  for (auto& page : pages) page.join();
  EXPECT_EQ(found, 4);
  // One more, left running as the application ends: it waits for the thread.
  std::thread last([&] {
    (void)backend->simulate_page_call("main", "plugin:updater|check", Object{},
                                      platform::PageOrigin::local());
  });
  built->core().before_exit();
  last.join();
}

}  // namespace
}  // namespace larkspin::testing
