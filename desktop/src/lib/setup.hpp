#pragma once

#include "platform/app.hpp"

namespace larkspin {

// Runs once, on the main thread, when the loop starts and before it delivers
// any event to the shell.
platform::Status setup_app(const platform::App& app);

}  // namespace larkspin
