// Links of the application's own scheme, from the command line of the launch
// that started it and of every later launch that the single instance hands over.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/backend.hpp"
#include "platform/core.hpp"
#include "platform/plugins.hpp"
#include "platform/url.hpp"

namespace platform::plugins {

namespace {

std::vector<std::string> configured_schemes(const ShellConfig& config) {
  std::vector<std::string> schemes;
  // The schemes come from plugin_settings["deep-link"]["desktop"]["schemes"]. A missing key, a
  // non-array value, or entries that are not strings or are empty give fewer schemes. With no
  // schemes, no argument is ever a link.
  auto it = config.plugin_settings.find("deep-link");
  if (it == config.plugin_settings.end()) return schemes;
  const json::Value* desktop = it->second.find("desktop");
  const json::Value* list = desktop ? desktop->find("schemes") : nullptr;
  if (list && list->is_array())
    for (const auto& v : list->as_array())
      if (v.is_string() && !v.as_string().empty()) schemes.push_back(v.as_string());
  return schemes;
}

json::Value links_value(const std::vector<std::string>& links) {
  // No links are answered as null rather than as an empty array.
  if (links.empty()) return nullptr;
  json::Array array;
  for (const auto& link : links) array.emplace_back(link);
  return array;
}

}  // namespace

bool is_application_link(std::string_view text, std::string_view scheme) {
  // The length check leaves at least one character after the colon, so path[0] below is in range.
  if (scheme.empty() || text.size() <= scheme.size() + 1) return false;
  if (!url::ascii_iequal(text.substr(0, scheme.size()), scheme) || text[scheme.size()] != ':')
    return false;
  std::string_view path = text.substr(scheme.size() + 1);
  // "//" would begin an authority: a host, not a path of the application.
  if (path[0] != '/' || path.starts_with("//")) return false;
  return std::none_of(path.begin(), path.end(), [](char c) {
    auto b = static_cast<unsigned char>(c);
    return b <= 0x20 || b == 0x7f;
  });
}

std::vector<std::string> application_links(const ShellConfig& config,
                                           const std::vector<std::string>& args) {
  std::vector<std::string> links;
  const auto schemes = configured_schemes(config);
  for (const auto& arg : args)
    for (const auto& scheme : schemes)
      if (is_application_link(arg, scheme)) {
        links.push_back(arg);
        // Each argument is kept once, in command-line order, however many schemes match it.
        break;
      }
  return links;
}

Plugin deep_link() {
  Plugin p;
  p.name = "deep-link";
  // Answers from the launch arguments of this process; links of later launches reach the page only
  // as kDeepLinkEvent.
  p.commands["get_current"] = [](Invoke& call) {
    call.resolve(links_value(
        application_links(call.app().config(), call.app().core().backend().launch_args())));
  };
  p.on_second_instance = [](const App& app, const std::vector<std::string>& args,
                            const std::string&) {
    auto links = application_links(app.config(), args);
    // Emitted only when the new launch carried links; the emit's status is discarded.
    if (!links.empty()) (void)app.core().emit_all(kDeepLinkEvent, links_value(links));
  };
  return p;
}

}  // namespace platform::plugins
