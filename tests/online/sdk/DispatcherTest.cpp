/*
 * Checks a process-wide queue that carries work from other threads to one main thread, with the
 * test's own thread playing that main thread. Work goes in through Enqueue, which does not wait
 * for it, or TryEnqueueBlocking, which waits up to a number of milliseconds, and queued work runs
 * when the test calls Pump. The dispatcher is static state, so the fixture resets it before and
 * after each test, and EnsureExists must run before work is accepted.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/Log.h"
#include "online/sdk/EngineMainThreadDispatcher.h"

using KestrelSDK::EngineMainThreadDispatcher;

namespace {

class Dispatcher : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineMainThreadDispatcher::Reset();
    EngineMainThreadDispatcher::EnsureExists();
  }
  void TearDown() override { EngineMainThreadDispatcher::Reset(); }
};

TEST_F(Dispatcher, RunsItemsFromOtherThreadsInArrivalOrderDuringTheNextDrain) {
  std::vector<int> ran;
  // Joining before Pump makes the empty check reliable: all five items are queued by then, and
  // none may have run on the thread that queued them.
  std::thread([&] {
    // The index is copied into the item because the loop variable is gone by the time Pump runs
    // it.
    for (int i = 0; i < 5; ++i) EngineMainThreadDispatcher::Enqueue([&ran, i] { ran.push_back(i); });
  }).join();
  EXPECT_TRUE(ran.empty());
  EngineMainThreadDispatcher::Pump();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(Dispatcher, ItemsEnqueuedWhileDrainingRunInTheSameFrameAndFailuresDoNotStopTheQueue) {
  Log::Capture log;
  std::vector<std::string> ran;
  EngineMainThreadDispatcher::Enqueue([&] {
    ran.push_back("first");
    EngineMainThreadDispatcher::Enqueue([&] { ran.push_back("nested"); });
  });
  EngineMainThreadDispatcher::Enqueue([] { throw std::runtime_error("boom"); });
  EngineMainThreadDispatcher::Enqueue([&] { ran.push_back("after"); });
  EngineMainThreadDispatcher::Pump();
  // "nested" joins the queue behind the two items already waiting, so it runs last, yet the same
  // Pump still reaches it.
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "after", "nested"}));
  EXPECT_TRUE(log.Has(Log::Level::Error, "[KestrelSDK] dispatch error: boom"));
}

TEST_F(Dispatcher, OnlyTheFirstThreadIsTheMainThread) {
  // Starts as true so that only a refusal from the other thread can make the check below pass.
  bool accepted = true;
  std::thread([&] { accepted = EngineMainThreadDispatcher::InitializeOnMainThread(); }).join();
  EXPECT_FALSE(accepted);
  EXPECT_TRUE(EngineMainThreadDispatcher::InitializeOnMainThread());
}

TEST_F(Dispatcher, ItemsBeforeSetUpAreDropped) {
  EngineMainThreadDispatcher::Reset();
  bool ran = false;
  EngineMainThreadDispatcher::Enqueue([&] { ran = true; });
  // The count is zero before EnsureExists, so the item was dropped on entry and not kept for a
  // later drain.
  EXPECT_EQ(EngineMainThreadDispatcher::QueuedCount(), 0u);
  EngineMainThreadDispatcher::EnsureExists();
  EngineMainThreadDispatcher::Pump();
  EXPECT_FALSE(ran);
}

TEST_F(Dispatcher, BlockingOnTheMainThreadRunsAtOnce) {
  bool ran = false;
  // No Pump is needed: a wait on the very thread that drains the queue could only end in the
  // time-out, so the item runs inline.
  EXPECT_TRUE(EngineMainThreadDispatcher::TryEnqueueBlocking([&] { ran = true; }, 10));
  EXPECT_TRUE(ran);
  // Inline, the thrown type reaches the caller as it is; across threads it comes wrapped, as the
  // next test shows.
  EXPECT_THROW(EngineMainThreadDispatcher::TryEnqueueBlocking([] { throw std::runtime_error("x"); }, 10),
               std::runtime_error);
}

TEST_F(Dispatcher, BlockingFromAnotherThreadWaitsForTheMainThreadAndCarriesErrors) {
  std::atomic<bool> result{false};
  std::atomic<bool> finished{false};
  // A plain int is enough, since the item writes it inside Pump on this thread and the check reads
  // it on the same thread.
  int value = 0;
  std::thread caller([&] {
    result = EngineMainThreadDispatcher::TryEnqueueBlocking([&] { value = 42; }, 5000);
    finished = true;
  });
  while (!finished) EngineMainThreadDispatcher::Pump();
  caller.join();
  EXPECT_TRUE(result);
  EXPECT_EQ(value, 42);

  std::string outer, inner;
  finished = false;
  std::thread failing([&] {
    try {
      EngineMainThreadDispatcher::TryEnqueueBlocking([] { throw std::runtime_error("provider broke"); }, 5000);
    } catch (const std::exception& e) {
      outer = e.what();
      try {
        // Throws the cause carried inside the wrapper; without one, inner stays empty and the last
        // check fails.
        std::rethrow_if_nested(e);
      } catch (const std::exception& cause) {
        inner = cause.what();
      }
    }
    finished = true;
  });
  while (!finished) EngineMainThreadDispatcher::Pump();
  failing.join();
  EXPECT_EQ(outer, "Engine main-thread dispatch failed.");
  EXPECT_EQ(inner, "provider broke");
}

TEST_F(Dispatcher, AStalledMainLoopTimesTheRequestOutAndTheLateItemNeverRuns) {
  Log::Capture log;
  std::atomic<bool> ran{false};
  bool result = true;
  // The main loop is stalled: nobody pumps while the caller waits.
  std::thread caller([&] { result = EngineMainThreadDispatcher::TryEnqueueBlocking([&] { ran = true; }, 30); });
  caller.join();
  EXPECT_FALSE(result);
  EXPECT_TRUE(log.Has(Log::Level::Warning, "[KestrelSDK] main-thread dispatch timed out after 30ms"));
  // The caller has already been told false, so this drain must find the request withdrawn.
  EngineMainThreadDispatcher::Pump();  // the loop resumes
  EXPECT_FALSE(ran);
  EXPECT_EQ(EngineMainThreadDispatcher::QueuedCount(), 0u);
}

TEST_F(Dispatcher, ManyCallersRacingTheTimeOutEitherRunOrReportTimeOutNeverBoth) {
  constexpr int Callers = 16;
  // Counters instead of flags, so an item that ran twice would show as 2 against a reported 1.
  std::atomic<int> runs[Callers] = {};
  std::atomic<int> reported[Callers] = {};
  std::atomic<int> done{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < Callers; ++i)
    threads.emplace_back([&, i] {
      // The limits cycle through 1, 2 and 3 ms (caller 4 gets 1 + 4 % 3 = 2), short enough for
      // time-outs to compete with the pumping loop.
      const bool ok = EngineMainThreadDispatcher::TryEnqueueBlocking([&, i] { ++runs[i]; }, 1 + i % 3);
      reported[i] = ok ? 1 : 0;
      ++done;
    });
  while (done < Callers) EngineMainThreadDispatcher::Pump();
  for (auto& t : threads) t.join();
  // One more drain after every caller has returned: an item that timed out but was still queued
  // would run here and give 1 run against 0 reported.
  EngineMainThreadDispatcher::Pump();
  for (int i = 0; i < Callers; ++i) EXPECT_EQ(runs[i].load(), reported[i].load()) << "caller " << i;
}

TEST_F(Dispatcher, BlockingWithoutSetUpIsRefused) {
  EngineMainThreadDispatcher::Reset();
  std::string error;
  // The call comes from a second thread and must throw, so that a missing set-up is not mistaken
  // for a time-out, which returns false.
  std::thread([&] {
    try {
      EngineMainThreadDispatcher::TryEnqueueBlocking([] {}, 10);
    } catch (const std::exception& e) {
      error = e.what();
    }
  }).join();
  EXPECT_EQ(error, "KestrelSDK dispatcher is not initialized on Engine main thread.");
}

}  // namespace
