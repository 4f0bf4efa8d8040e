#pragma once
// Timers that wait for the test: nothing runs until the test fires them.

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/timers.hpp"

namespace platform::mock {

class MockTimers final : public Timers {
 public:
  void run_later(std::chrono::milliseconds delay, std::function<void()> fn) override;

  // Runs the timers pending now, as if their time had come; those they set
  // in turn wait for the next call. Returns how many ran.
  std::size_t fire();
  std::size_t pending();

 private:
  std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
};

}  // namespace platform::mock
