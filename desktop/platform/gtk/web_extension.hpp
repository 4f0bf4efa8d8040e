#pragma once
// Where the page bridge's web-process extension is. A shell without it would
// show pages that cannot call it, so its absence stops start-up instead.

#include <filesystem>

#include "platform/result.hpp"

namespace platform::gtk {

// The extension's folder for the program file `executable`: "webext" beside it
// in a build tree, or the library folder of the prefix it is installed in.
Result<std::filesystem::path> find_web_extension_dir(const std::filesystem::path& executable);

}  // namespace platform::gtk
