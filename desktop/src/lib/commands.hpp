#pragma once
// The shell's own page commands, open to the application's pages in both
// windows: secure storage, the server configuration, the today count, the
// window theme and two window controls.

#include <optional>
#include <string>

#include "platform/app.hpp"
#include "platform/config.hpp"

namespace larkspin {

// Answers the shell's own page commands; false for any other name. A call is
// answered before this returns, except those the keyring answers: they are
// answered from the platform's worker once the keyring has (see run_blocking).
bool handle_invoke(platform::Invoke& call);

// The text as a JSON string, null for none; an error rejects the call with its text.
void respond_optional_string(platform::Invoke& call,
                             const platform::Result<std::optional<std::string>>& result);

// Whether the configuration sets up the updater: it has an "updater" section,
// whatever that holds.
bool updater_enabled(const platform::ShellConfig& config);

}  // namespace larkspin
