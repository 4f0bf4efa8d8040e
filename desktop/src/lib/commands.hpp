#pragma once

#include "platform/app.hpp"

namespace larkspin {

// Answers the shell's own page commands; false for any other name.
bool handle_invoke(platform::Invoke& call);

}  // namespace larkspin
