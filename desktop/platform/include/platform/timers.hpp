#pragma once
// Deferred work on the main thread, for plug-ins that wait for things to settle.

#include <chrono>
#include <functional>

namespace platform {

class Timers {
 public:
  virtual ~Timers() = default;
  // Any thread: runs `fn` once on the main thread after `delay`, while the
  // loop runs; never when it has ended.
  virtual void run_later(std::chrono::milliseconds delay, std::function<void()> fn) = 0;
};

}  // namespace platform
