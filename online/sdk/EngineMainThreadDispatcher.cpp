/*
 * Carries work from other threads to the main thread through a locked queue that Pump empties.
 * InitializeOnMainThread has to run first: before it, Enqueue drops work and TryEnqueueBlocking
 * throws. A blocking call shares a BlockingCall with its queued item, and the atomic cancelled
 * settles whether the main thread runs the work or the waiter gives up. Reset uses the same atomic
 * to release waiting callers.
 */
#include "online/sdk/EngineMainThreadDispatcher.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "online/sdk/DispatcherDriver.h"
#include "online/sdk/ErrorText.h"

namespace KestrelSDK {

std::mutex EngineMainThreadDispatcher::Lock;
std::deque<EngineMainThreadDispatcher::Work> EngineMainThreadDispatcher::Queue;
std::atomic<bool> EngineMainThreadDispatcher::hasMainThread{false};
std::atomic<std::thread::id> EngineMainThreadDispatcher::_mainThreadId{std::thread::id()};
std::atomic<bool> EngineMainThreadDispatcher::_driver{false};

namespace {

// The state a blocking dispatch shares between the waiting thread and the main thread.
// cancelled: 0 waiting, 1 given up by the waiter, 2 claimed by the main thread to run.
struct BlockingCall {
  std::mutex lock;
  std::condition_variable signal;
  bool done = false;
  bool abandoned = false;  // the dispatcher was reset under the waiting caller
  // The failure's text, copied on the main thread: the exception object itself is
  // reference-counted inside the runtime, where a sanitizer cannot see its hand-over.
  std::optional<std::string> error;
  std::atomic<int> cancelled{0};

  void SetDone(std::optional<std::string> failure) {
    std::lock_guard<std::mutex> guard(lock);
    error = std::move(failure);
    done = true;
    signal.notify_all();
  }
};

// Blocking calls still waiting, so a reset can release their callers.
std::vector<std::weak_ptr<BlockingCall>> waiting;  // guarded by EngineMainThreadDispatcher::Lock

}  // namespace

// The first thread to call this becomes the main thread, and calls from others fail until Reset.
// Calling it again on that thread restores the driver after DriverGone.
bool EngineMainThreadDispatcher::InitializeOnMainThread() {
  const std::thread::id self = std::this_thread::get_id();
  if (hasMainThread.load()) {
    if (_mainThreadId.load() != self) return false;
  } else {
    // The id is stored before the flag, so a thread that sees the flag also sees the id.
    _mainThreadId.store(self);
    hasMainThread.store(true);
  }
  DispatcherDriver::EnsureInScene();
  _driver.store(true);
  return true;
}

void EngineMainThreadDispatcher::EnsureExists() {
  if (!InitializeOnMainThread())
    Log::Error("[KestrelSDK] dispatcher initialization requires Engine main thread.");
}

bool EngineMainThreadDispatcher::IsMainThread() {
  return hasMainThread.load() && _mainThreadId.load() == std::this_thread::get_id();
}

bool EngineMainThreadDispatcher::HasDriver() { return _driver.load(); }

void EngineMainThreadDispatcher::Enqueue(Work work) {
  if (!work) return;
  if (_driver.load() && hasMainThread.load()) {
    std::lock_guard<std::mutex> guard(Lock);
    Queue.push_back(std::move(work));
    return;
  }
  std::fputs(
      "[KestrelSDK] dispatcher is not initialized; initialize KestrelSdkEngine on Engine main "
      "thread before callbacks.\n",
      stderr);
}

bool EngineMainThreadDispatcher::TryEnqueueBlocking(Work work, int timeoutMilliseconds) {
  if (!work) return true;
  // Queued work would wait for a Pump that this very thread has to run. Run directly, its
  // exceptions reach the caller unwrapped.
  if (IsMainThread()) {
    work();
    return true;
  }
  if (!_driver.load() || !hasMainThread.load())
    throw std::runtime_error("KestrelSDK dispatcher is not initialized on Engine main thread.");

  auto call = std::make_shared<BlockingCall>();
  {
    std::lock_guard<std::mutex> guard(Lock);
    // Entries of finished calls are cleared here, which keeps the list from growing.
    std::erase_if(waiting, [](const std::weak_ptr<BlockingCall>& w) { return w.expired(); });
    waiting.push_back(call);
    // The item shares ownership of the call, so the state outlives a waiter that has timed out.
    Queue.push_back([call, work = std::move(work)] {
      int expected = 0;
      std::optional<std::string> failure;
      // Succeeds only from 0. After the waiter or Reset has written 1 the work is skipped.
      if (call->cancelled.compare_exchange_strong(expected, 2)) {
        try {
          work();
        } catch (...) {
          failure = ErrorText(std::current_exception());
        }
      }
      call->SetDone(std::move(failure));
    });
  }

  std::unique_lock<std::mutex> wait(call->lock);
  const bool signalled = call->signal.wait_for(wait, std::chrono::milliseconds(timeoutMilliseconds),
                                               [&] { return call->done; });
  if (signalled && call->abandoned) return false;
  if (!signalled) {
    // Give up unless the main thread has already started the item: then its outcome is only
    // moments away, and reporting a time-out for work that did happen would be a lie.
    if (call->cancelled.exchange(1) != 2) {
      Log::Warning("[KestrelSDK] main-thread dispatch timed out after " +
                   std::to_string(timeoutMilliseconds) +
                   "ms (the engine main loop is probably paused); the queued work is discarded "
                   "on resume");
      return false;
    }
    // The exchange overwrote the 2, so it is put back. This wait has no limit: with a 100 ms
    // time-out, work that starts at 90 ms and takes 50 ms returns true after about 140 ms.
    call->cancelled.store(2);
    call->signal.wait(wait, [&] { return call->done; });
  }
  if (call->error) {
    // The text is thrown and caught on the spot because std::throw_with_nested nests the exception
    // being handled.
    try {
      throw std::runtime_error(*call->error);
    } catch (...) {
      std::throw_with_nested(std::runtime_error("Engine main-thread dispatch failed."));
    }
  }
  return true;
}

void EngineMainThreadDispatcher::EnqueueBlocking(Work work) {
  (void)TryEnqueueBlocking(std::move(work), MainThreadDispatchTimeoutMs);
}

bool EngineMainThreadDispatcher::TakeNext(Work& work) {
  std::lock_guard<std::mutex> guard(Lock);
  if (Queue.empty()) return false;
  // Only the removal happens under the lock; the work runs outside it and may itself enqueue.
  work = std::move(Queue.front());
  Queue.pop_front();
  return true;
}

// Runs until the queue is empty, including items added by the work itself. A failing item is
// logged and the next one still runs.
void EngineMainThreadDispatcher::Pump() {
  if (!_driver.load() || !IsMainThread()) return;
  Work work;
  while (TakeNext(work)) {
    try {
      work();
    } catch (...) {
      Log::Error("[KestrelSDK] dispatch error: " + ErrorText(std::current_exception()));
    }
    // Frees the item's captures before the next one is taken.
    work = nullptr;
  }
}

size_t EngineMainThreadDispatcher::QueuedCount() {
  std::lock_guard<std::mutex> guard(Lock);
  return Queue.size();
}

// The main thread's id and the queued items are kept, so a new driver can carry on with them.
void EngineMainThreadDispatcher::DriverGone() { _driver.store(false); }

void EngineMainThreadDispatcher::Reset() {
  // Swapped out under the lock but destroyed at the end of the function, so destructors of dropped
  // work run without the lock held.
  std::deque<Work> dropped;
  std::vector<std::weak_ptr<BlockingCall>> released;
  {
    std::lock_guard<std::mutex> guard(Lock);
    dropped.swap(Queue);
    released.swap(waiting);
  }
  for (const auto& weak : released) {
    auto call = weak.lock();
    int expected = 0;
    // A call already claimed by the main thread is left alone and ends through SetDone; the others
    // wake up and return false.
    if (!call || !call->cancelled.compare_exchange_strong(expected, 1)) continue;
    std::lock_guard<std::mutex> guard(call->lock);
    call->abandoned = true;
    call->done = true;
    call->signal.notify_all();
  }
  _driver.store(false);
  hasMainThread.store(false);
  _mainThreadId.store(std::thread::id());
}

}  // namespace KestrelSDK
