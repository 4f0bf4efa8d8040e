#pragma once

#include "platform/app.hpp"
#include "platform/config.hpp"

namespace larkspin {

// Answers the shell's own page commands; false for any other name.
bool handle_invoke(platform::Invoke& call);

// Whether this build updates itself: its plug-in settings have an updater entry.
bool updater_enabled(const platform::ShellConfig& config);

}  // namespace larkspin
