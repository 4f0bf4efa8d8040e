#include "lib/setup.hpp"

#include "lib/windows.hpp"

namespace larkspin {

platform::Status setup_app(const platform::App& app) {
  return create_main_window(app);
}

}  // namespace larkspin
