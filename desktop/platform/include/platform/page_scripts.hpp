#pragma once
// Scripts the platform adds to every application page (never to a remote
// one), each through the plug-in whose commands it calls. Their sources are
// the files of desktop/platform/page_scripts/, compiled in.

#include <string_view>

namespace platform::page_scripts {

// Link clicks that leave the application go to the opener.
extern const std::string_view link_clicks;
// window.Notification over the notification plug-in.
extern const std::string_view notification;
// window.print over the web view's print command.
extern const std::string_view print;
// Elements marked data-platform-drag-region move their window.
extern const std::string_view drag_region;

}  // namespace platform::page_scripts
