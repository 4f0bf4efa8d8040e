#pragma once
// Where the application's windows may go. They stay on the application: a
// page of any other origin is never shown in one, and no page opens a window
// of its own. Addresses a user expects elsewhere go to the desktop's opener.

#include <string_view>

#include "platform/result.hpp"

namespace platform {

class Core;

// A page of the application's own origin (app://localhost).
bool is_app_address(std::string_view url);

enum class NavigationVerdict {
  Load,  // an application page, or about:blank and about:srcdoc in a frame
  Open,  // handed to the opener: http, https, mailto and tel
  Drop,  // anything else, and every request for a window of its own that is not opened
};

// What becomes of a navigation of a window's page to `url` (as the web view
// gives it: scheme in lower case), or of a request for a new window.
NavigationVerdict navigation_verdict(std::string_view url, bool new_window);

// Main thread. Decides a navigation of the window `window_label`: returns
// whether the window may load `url`; hands the address to the opener when it
// goes there. The opener opens it only when the window's own pages could:
// the same grant of "plugin:opener|open_url" and the same URL scope.
bool window_navigation(Core& core, std::string_view window_label, std::string_view url,
                       bool new_window);

// The opener's hand-off alone, with the page's permissions and URL scope: a
// refusal is returned; a handler that then fails is reported on the error
// stream.
Status open_for_window(Core& core, std::string_view window_label, std::string_view url);

}  // namespace platform
