// Work that runs on several threads at once: page calls made from many
// threads, some answered from the platform's worker, and the updater's checks
// on threads of its own. Their worth is in the ThreadSanitizer run
// (scripts/sanitize), which sees every access these make.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

using platform::json::Array;
using platform::json::Object;
using platform::json::Value;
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

// Serves one fixed answer to every connection until it is destroyed.
class LoopbackServer {
 public:
  explicit LoopbackServer(std::string body) : body_(std::move(body)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      ADD_FAILURE() << "no loopback socket";
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackServer() {
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/latest.json"; }

 private:
  void serve() {
    while (true) {
      const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) return;
      // The request ends with its blank line; a GET has no body.
      std::string request;
      char buffer[1024];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::read(client, buffer, sizeof buffer);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                 std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
      for (std::size_t sent = 0; sent < answer.size();) {
        const ssize_t n = ::write(client, answer.data() + sent, answer.size() - sent);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::close(client);
    }
  }

  std::string body_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

TEST_F(ThreadsTest, UpdaterChecksRunOnItsThreadsAndEndWithTheApplication) {
  LoopbackServer server(R"({"version": "99.0.0", "notes": "n", "platforms": {")" +
                        std::string(platform::plugins::update_target()) +
                        R"(": {"url": "https://example.com/u", "signature": "s"}}})");
  // The shell's own settings, with this server's address.
  auto owned = std::make_unique<platform::mock::MockBackend>();
  platform::mock::MockBackend* backend = owned.get();
  platform::Builder builder(std::move(owned));
  auto config = config::generated_context(client_assets());
  auto& settings = config.plugin_settings["updater"].as_object();
  for (auto& [key, value] : settings)
    if (key == "endpoints") value = Array{Value(server.url())};
  auto built = builder.build(std::move(config));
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
