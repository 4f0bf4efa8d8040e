/*
 * Queues callbacks without looking at their delay and runs them only when a test calls fire().
 */
#include "mock/mock_timers.hpp"

#include <utility>

namespace platform::mock {

void MockTimers::run_later(std::chrono::milliseconds, std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  pending_.push_back(std::move(fn));
}

std::size_t MockTimers::fire() {
  std::vector<std::function<void()>> due;
  {
    std::lock_guard lock(mutex_);
    // The list is swapped out under the lock and run after it is released, so a callback may call
    // run_later without blocking on the mutex.
    due = std::exchange(pending_, {});
  }
  for (auto& fn : due) fn();
  return due.size();
}

std::size_t MockTimers::pending() {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

}  // namespace platform::mock
