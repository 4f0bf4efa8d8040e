/*
 * Tests SerialWorker. Posted jobs run one at a time, in post order, on a single thread other than
 * the caller's. Destroying the worker waits for the jobs already posted. A job that holds the last
 * reference to the worker's owner may destroy that owner on the worker thread.
 */
#include "platform/serial_worker.hpp"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

using platform::SerialWorker;

TEST(SerialWorker, RunsJobsInOrderOffTheCallersThread) {
  std::vector<int> ran;
  std::vector<std::thread::id> threads;
  std::promise<void> done;
  {
    SerialWorker worker;
    for (int i = 0; i < 100; ++i) {
      worker.post([&, i] {
        ran.push_back(i);
        threads.push_back(std::this_thread::get_id());
        if (i == 99) done.set_value();
      });
    }
    // Waiting for the last job keeps ran and threads from being read while the worker thread may
    // still write them.
    done.get_future().wait();
  }
  ASSERT_EQ(ran.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(ran[i], i);
  EXPECT_NE(threads.front(), std::this_thread::get_id());
  for (const auto& id : threads) EXPECT_EQ(id, threads.front());
}

TEST(SerialWorker, EndingWaitsForPostedJobs) {
  int ran = 0;
  {
    SerialWorker worker;
    for (int i = 0; i < 10; ++i) worker.post([&] { ++ran; });
  }
  EXPECT_EQ(ran, 10);
}

// The platform's worker belongs to the application, and a job holds the
// application: releasing the job may end both, on the worker itself.
TEST(SerialWorker, ReleasingTheLastJobMayEndItsOwner) {
  struct Owner {
    std::promise<std::thread::id>* ended;
    ~Owner() { ended->set_value(std::this_thread::get_id()); }
    SerialWorker worker;
  };
  std::promise<std::thread::id> ended;
  std::promise<void> dropped;
  auto owner = std::make_shared<Owner>(&ended);
  // The job keeps the owner alive until the test drops its own reference. The owner's destructor
  // then runs on the worker thread.
  owner->worker.post([held = owner, wait = dropped.get_future().share()] { wait.wait(); });
  owner.reset();
  dropped.set_value();
  EXPECT_NE(ended.get_future().get(), std::this_thread::get_id());
}

}  // namespace
