#include "platform/serial_worker.hpp"

#include <utility>

namespace platform {

SerialWorker::~SerialWorker() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->wake.notify_all();
  if (!thread_.joinable()) return;
  // The last job may be what destroys the owner, on the worker itself.
  if (thread_.get_id() == std::this_thread::get_id())
    thread_.detach();
  else
    thread_.join();
}

void SerialWorker::post(std::function<void()> job) {
  {
    std::lock_guard lock(state_->mutex);
    state_->jobs.push_back(std::move(job));
    if (!thread_.joinable()) thread_ = std::thread(loop, state_);
  }
  state_->wake.notify_one();
}

void SerialWorker::loop(std::shared_ptr<State> state) {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(state->mutex);
      state->wake.wait(lock, [&] { return state->stopping || !state->jobs.empty(); });
      if (state->jobs.empty()) return;
      job = std::move(state->jobs.front());
      state->jobs.pop_front();
    }
    job();
    // Released here, outside the lock: it may hold the last reference to the owner.
    job = nullptr;
  }
}

}  // namespace platform
