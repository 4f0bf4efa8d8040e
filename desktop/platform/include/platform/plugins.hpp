#pragma once
// Plug-ins an application may add. Each is a plain Plugin value; the builder
// runs its setup in the order the application adds them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/app.hpp"

namespace platform::plugins {

// A second launch hands its arguments and working directory to the running
// instance and exits with status 0; the running one calls `callback`.
Plugin single_instance(
    std::function<void(const App&, std::vector<std::string> args, std::string cwd)> callback);

// Links of the schemes in the configuration's "deep-link" settings: those of
// the first launch answer get_current; those of later launches (handed over by
// the single instance) go to every page as kDeepLinkEvent, an array of texts.
Plugin deep_link();
inline constexpr const char* kDeepLinkEvent = "deep-link://new-url";
// "scheme:" followed by an application path ("/w/abc/notes"); the scheme in
// any letter case. Anything else a launch carries is no link of ours.
bool is_application_link(std::string_view text, std::string_view scheme);
std::vector<std::string> application_links(const ShellConfig& config,
                                           const std::vector<std::string>& args);

// Window geometry kept across runs in a file of the configuration folder.
namespace window_state_flags {
inline constexpr std::uint32_t kSize = 1;
inline constexpr std::uint32_t kPosition = 2;
inline constexpr std::uint32_t kMaximized = 4;
inline constexpr std::uint32_t kVisible = 8;
inline constexpr std::uint32_t kDecorations = 16;
inline constexpr std::uint32_t kFullscreen = 32;
}  // namespace window_state_flags
struct WindowStateOptions {
  std::vector<std::string> denylist;
  std::uint32_t flags = 0x3f;
  std::string filename = ".window-state.json";
};
Plugin window_state(WindowStateOptions options);

// Delivers presses and releases of system-wide shortcuts to `handler`.
Plugin global_shortcut(
    std::function<void(const App&, const std::string& shortcut, const ShortcutEvent&)> handler);
// Parses the accelerator text and registers it with the system.
Status register_global_shortcut(const App& app, std::string_view accelerator);

// Notifications through the desktop's notification service; permission is
// granted where the desktop has one.
Plugin notification();
// Opens addresses with the desktop, within the opener's URL scope; also hands
// qualifying link clicks in pages to the desktop.
Plugin opener();
// Restart (and exit) for the pages.
Plugin process();

// Updates of the program from the release manifest and key of the
// configuration's "updater" settings: check, download, install and
// download_and_install, with progress on a channel (see channels.hpp).
Plugin updater();

}  // namespace platform::plugins
