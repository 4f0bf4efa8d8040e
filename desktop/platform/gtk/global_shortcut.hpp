#pragma once
// System-wide shortcuts on X11: a passive key grab on the root window for each
// combination of the lock modifiers, and a GDK filter that turns the grabbed
// key events into presses and releases.

#include <functional>
#include <string>
#include <vector>

#include "platform/accelerator.hpp"
#include "platform/app.hpp"
#include "platform/result.hpp"

namespace platform::gtk {

class GlobalShortcuts {
 public:
  using Callback = std::function<void(const std::string& text, ShortcutState state)>;

  explicit GlobalShortcuts(Callback callback) : callback_(std::move(callback)) {}
  ~GlobalShortcuts();
  GlobalShortcuts(const GlobalShortcuts&) = delete;
  GlobalShortcuts& operator=(const GlobalShortcuts&) = delete;

  // Main thread.
  Status grab(const std::string& text, const Accelerator& accelerator);

 private:
  struct Grab {
    std::string text;
    unsigned keycode;
    unsigned modifiers;
    bool pressed = false;
  };
  static int filter(void* xevent, void* event, void* self);
  void install_filter();

  Callback callback_;
  std::vector<Grab> grabs_;
  bool filter_installed_ = false;
};

}  // namespace platform::gtk
