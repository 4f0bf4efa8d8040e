#include "platform/plugins.hpp"

namespace platform::plugins {

Plugin window_state(WindowStateOptions) {
  Plugin p;
  p.name = "window-state";
  return p;
}

}  // namespace platform::plugins
