#pragma once
// Moves work from the SDK component's threads to the engine's main thread. Items run strictly one
// at a time, in the order they were enqueued, when the per-frame driver (a DispatcherDriver on
// the persistent node "KestrelSdkDispatcher") drains the queue.
// No lock is held while an item runs. Set up once per process by the first call on the main
// thread; the main thread is the thread that first calls InitializeOnMainThread.

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace KestrelSDK {

class EngineMainThreadDispatcher {
 public:
  using Work = std::function<void()>;

  static constexpr int MainThreadDispatchTimeoutMs = 10000;
  // Name of the persistent node that carries the driver in the scene.
  static constexpr const char* DriverNodeName = "KestrelSdkDispatcher";

  // Records the calling thread as the main thread and creates the driver; false when another
  // thread is already the main thread.
  static bool InitializeOnMainThread();
  static void EnsureExists();
  static bool IsMainThread();
  static bool HasDriver();

  // Appends an item; written to stderr and dropped when the dispatcher is not set up yet.
  static void Enqueue(Work work);

  // Runs the item on the main thread and waits for it, at most timeoutMilliseconds. On the main
  // thread itself the item runs at once. False on time-out: the item is then never run.
  // An item's failure is raised as "Engine main-thread dispatch failed." with it nested.
  static bool TryEnqueueBlocking(Work work, int timeoutMilliseconds);
  static void EnqueueBlocking(Work work);

  // The per-frame driver: called once per frame on the main thread (the engine's frame loop or
  // the DispatcherDriver component). Drains the queue, items enqueued meanwhile included; a failing item is logged.
  static void Pump();

  static size_t QueuedCount();

  // Back to the start state of a process (tests): queue dropped, no main thread, no driver.
  static void Reset();
  // Called by the driver component when the engine destroys it.
  static void DriverGone();

 private:
  static bool TakeNext(Work& work);

  static std::mutex Lock;
  static std::deque<Work> Queue;
  static std::atomic<bool> hasMainThread;
  static std::atomic<std::thread::id> _mainThreadId;
  static std::atomic<bool> _driver;
};

}  // namespace KestrelSDK
