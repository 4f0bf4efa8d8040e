// A page's call with any name and any arguments, through the shell's own
// path on the recording backend: the access decision, the platform's and the
// plug-ins' commands, then handle_invoke. Every call is answered, with a
// value or with an error text, whatever the page sends.
//
// Input: one flags byte (bit 0: the arguments are bytes, not JSON; bit 1:
// the call comes from the quick-capture window), the command name up to the
// first line feed, then the arguments.

#include <optional>
#include <string>

#include "client_assets.hpp"
#include "config/shell_config.hpp"
#include "fuzz.hpp"
#include "lib/run.hpp"
#include "lib/windows.hpp"
#include "mock/mock_backend.hpp"
#include "platform/builder.hpp"

namespace json = platform::json;
using platform::mock::MockBackend;

namespace {

const platform::ShellConfig& shell_config() {
  static const platform::ShellConfig config =
      larkspin::config::generated_context(larkspin::client_assets());
  return config;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  const std::string_view rest = larkspin::fuzz::text_of(data + 1, size - 1);
  const std::size_t line_end = rest.find('\n');
  if (line_end == std::string_view::npos) return 0;
  const std::string command(rest.substr(0, line_end));
  const std::string_view args = rest.substr(line_end + 1);
  // The one command that goes to the network.
  if (command.find("updater|check") != std::string::npos) return 0;

  auto backend = std::make_unique<MockBackend>();
  MockBackend* mock = backend.get();
  platform::Builder builder(std::move(backend));
  larkspin::add_plugins(builder);
  larkspin::install_handlers(builder);
  auto app = builder.build(shell_config());
  FUZZ_CHECK(app.ok());
  FUZZ_CHECK(larkspin::create_main_window(*app).ok());
  FUZZ_CHECK(larkspin::build_quick_capture_window(*app).ok());

  const std::string window = flags & 2 ? "quick" : "main";
  platform::mock::Reply reply;
  if (flags & 1) {
    reply = mock->simulate_page_call_bytes(window, command,
                                           std::vector<std::uint8_t>(args.begin(), args.end()),
                                           platform::PageOrigin::local());
  } else {
    // As the page transport hands them over: text that is not JSON never
    // reaches a command.
    auto value = json::parse(args);
    if (!value) return 0;
    reply = mock->simulate_page_call(window, command, std::move(*value), platform::PageOrigin::local());
  }
  FUZZ_CHECK(reply.body != "<no answer>");
  if (reply.ok) FUZZ_CHECK(json::parse(reply.body).ok());
  return 0;
}
