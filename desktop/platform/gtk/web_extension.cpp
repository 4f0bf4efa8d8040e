#include "gtk/web_extension.hpp"

#include <array>
#include <system_error>

namespace platform::gtk {

Result<std::filesystem::path> find_web_extension_dir(const std::filesystem::path& executable) {
  const std::filesystem::path bin = executable.parent_path();
  // The build puts the extension beside the program; an install puts the
  // program in the prefix's bin folder and the extension under its lib folder.
  const std::array<std::filesystem::path, 2> places{bin / "webext",
                                                    bin / PLATFORM_WEBEXT_FROM_BINDIR};
  std::string looked;
  for (const auto& dir : places) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(dir / PLATFORM_WEBEXT_FILE, ec))
      return dir.lexically_normal();
    looked += (looked.empty() ? "" : " and ") + dir.lexically_normal().string();
  }
  return error(std::string("the page bridge's web-process extension ") + PLATFORM_WEBEXT_FILE +
               " is in neither " + looked);
}

}  // namespace platform::gtk
