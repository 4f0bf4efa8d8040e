/*
 * Decides what happens when a window navigates. Application addresses and blank frames load in
 * place, http, https, mailto and tel addresses are opened outside the window, and anything else is
 * dropped. Opening outside goes through the same permission table as a page call to the opener's
 * open_url command, checked as a local page of that window, and then through that command's URL
 * scope. The handler's result is only logged.
 */
#include "platform/navigation.hpp"

#include <array>
#include <iostream>

#include "platform/core.hpp"
#include "platform/desktop_services.hpp"
#include "platform/protocols.hpp"
#include "platform/url.hpp"

namespace platform {

namespace {

constexpr std::string_view kOpenUrlCommand = "plugin:opener|open_url";
constexpr std::array<std::string_view, 4> kOpenedSchemes = {"http", "https", "mailto", "tel"};
// Frames of an application page may hold these; the page's content policy
// decides which frames it has at all.
constexpr std::array<std::string_view, 2> kBlankPages = {"about:blank", "about:srcdoc"};

// What follows a page address: nothing, a path, a query or a fragment.
bool ends_address(std::string_view rest) {
  // Without this check a host that merely begins with the app host and has more characters after
  // it would count as the app.
  return rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#';
}

std::string_view scheme_of(std::string_view url) {
  const auto colon = url.find(':');
  return colon == std::string_view::npos ? std::string_view() : url.substr(0, colon);
}

}  // namespace

bool is_app_address(std::string_view url) {
  const std::string_view scheme = scheme_of(url);
  // The scheme is compared without regard to case, the host exactly; a URL with no colon has an
  // empty scheme and fails here.
  if (!url::ascii_iequal(scheme, kAppScheme)) return false;
  std::string_view rest = url.substr(scheme.size() + 1);
  if (!rest.starts_with("//")) return false;
  rest.remove_prefix(2);
  return rest.starts_with(kAppHost) && ends_address(rest.substr(kAppHost.size()));
}

NavigationVerdict navigation_verdict(std::string_view url, bool new_window) {
  // New windows never load in place, so even an app address is only opened or dropped.
  if (!new_window) {
    if (is_app_address(url)) return NavigationVerdict::Load;
    for (std::string_view blank : kBlankPages) {
      // "about:blank#x" loads, while "about:blankx" does not.
      if (url.starts_with(blank) && (url.size() == blank.size() || url[blank.size()] == '?' ||
                                     url[blank.size()] == '#'))
        return NavigationVerdict::Load;
    }
  }
  const std::string_view scheme = scheme_of(url);
  // This comparison is case-sensitive, so "HTTP:" is dropped.
  for (std::string_view opened : kOpenedSchemes)
    if (scheme == opened) return NavigationVerdict::Open;
  return NavigationVerdict::Drop;
}

Status open_for_window(Core& core, std::string_view window_label, std::string_view url) {
  const WindowPermissions& table = core.config().window_permissions;
  const InvokeAccess access =
      decide_invocation(table, kOpenUrlCommand, window_label, window_label, PageOrigin::local());
  if (!access.permitted()) return error(access.error);
  if (Status s = check_open_url(command_scope(table, kOpenUrlCommand, access.grants), url); !s)
    return s;
  // Nobody waits for the handler: the user sees the address open, or reads why not.
  core.backend().desktop_services().open_url(std::string(url), [](Status status) {
    if (!status) std::cerr << status.error() << std::endl;
  });
  return {};
}

bool window_navigation(Core& core, std::string_view window_label, std::string_view url,
                       bool new_window) {
  switch (navigation_verdict(url, new_window)) {
    case NavigationVerdict::Load:
      // True lets the webview load the address; false cancels the navigation.
      return true;
    case NavigationVerdict::Open:
      if (Status s = open_for_window(core, window_label, url); !s)
        std::cerr << s.error() << std::endl;
      return false;
    case NavigationVerdict::Drop:
      return false;
  }
  return false;
}

}  // namespace platform
