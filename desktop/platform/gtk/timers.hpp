#pragma once
// Timers and posted work on the default main context, which GTK's loop runs.

#include <chrono>
#include <functional>

#include "platform/timers.hpp"

namespace platform::gtk {

class GtkTimers final : public Timers {
 public:
  void run_later(std::chrono::milliseconds delay, std::function<void()> fn) override;
};

// Runs `fn` on the main thread: right away when called there, else queued
// without waiting for it.
void post_to_main(std::function<void()> fn);

}  // namespace platform::gtk
