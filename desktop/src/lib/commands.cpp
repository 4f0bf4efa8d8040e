#include "lib/commands.hpp"

#include "lib/windows.hpp"

namespace larkspin {

bool handle_invoke(platform::Invoke& call) {
  const std::string& name = call.command();
  if (name == "show_main_window") {
    show_main_window(call.app());
    call.resolve(nullptr);
    return true;
  }
  if (name == "hide_quick_capture") {
    if (auto quick = call.app().get_window(kQuickLabel)) (void)quick->hide();
    call.resolve(nullptr);
    return true;
  }
  return false;
}

bool updater_enabled(const platform::ShellConfig& config) {
  return config.plugin_settings.contains("updater");
}

}  // namespace larkspin
