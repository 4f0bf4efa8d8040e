// A later launch's command line, which any program can write: the links of
// the application's own scheme are picked out of it, and nothing else.
// Input: the arguments, separated by NUL.

#include <string>
#include <vector>

#include "client_assets.hpp"
#include "config/shell_config.hpp"
#include "fuzz.hpp"
#include "platform/plugins.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const platform::ShellConfig config =
      larkspin::config::generated_context(larkspin::client_assets());
  std::vector<std::string> args;
  std::string_view rest = larkspin::fuzz::text_of(data, size);
  while (true) {
    const std::size_t end = rest.find('\0');
    args.emplace_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  for (const std::string& link : platform::plugins::application_links(config, args)) {
    FUZZ_CHECK(platform::plugins::is_application_link(link, "larkspin"));
    FUZZ_CHECK(link.find_first_of(std::string_view(" \n\t\r\0", 5)) == std::string::npos);
  }
  return 0;
}
