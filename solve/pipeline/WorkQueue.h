#pragma once
// The pipeline's job queue: filled once, then drained by any number of worker threads. TryPop
// hands every job to exactly one caller, in the order given, and returns nullopt once empty.

#include <deque>
#include <mutex>
#include <optional>
#include <vector>

template <typename T>
class WorkQueue {
 public:
  explicit WorkQueue(const std::vector<T>& jobs) : items(jobs.begin(), jobs.end()) {}

  std::optional<T> TryPop() {
    std::lock_guard<std::mutex> guard(lock);
    if (items.empty()) return std::nullopt;
    T job = items.front();
    items.pop_front();
    return job;
  }

 private:
  std::mutex lock;
  std::deque<T> items;
};
