#pragma once
// One search at a time on a detached background thread, handed back through a shared slot: the
// worker writes the result and then raises `ready` (sequentially consistent atomics); the main
// thread polls Take every frame and reads the result only after seeing the flag. The thread is
// never joined nor cancelled: it owns what it works on and a share of the slot, so a result that
// lands after its owner is gone is simply never read.
#include <atomic>
#include <memory>
#include <thread>
#include <utility>

template <class T>
class BackgroundJob {
 public:
  // Runs `work` (a callable returning T, owning its inputs) on a new thread unless Busy; a
  // failure inside it gives `failed`. False when it did not start.
  template <class Work>
  bool Start(Work work, T failed) {
    if (Busy()) return false;
    slot->running.store(true, std::memory_order_seq_cst);
    std::thread([slot = slot, work = std::move(work), failed = std::move(failed)]() mutable {
      try {
        slot->result = work();
      } catch (...) {
        slot->result = std::move(failed);
      }
      slot->ready.store(true, std::memory_order_seq_cst);
      slot->running.store(false, std::memory_order_seq_cst);
    }).detach();
    return true;
  }

  bool Running() const { return slot->running.load(std::memory_order_seq_cst); }
  // Running, or a result not taken yet: the slot must not be written again.
  bool Busy() const { return Running() || slot->ready.load(std::memory_order_seq_cst); }

  // Moves a finished job's result into `out`, once; false while there is none.
  bool Take(T& out) {
    if (!slot->ready.load(std::memory_order_seq_cst)) return false;
    out = std::move(slot->result);
    slot->ready.store(false, std::memory_order_seq_cst);
    return true;
  }

 private:
  struct Slot {
    std::atomic<bool> ready{false};
    std::atomic<bool> running{false};
    T result{};  // written before ready, read after seeing it
  };
  std::shared_ptr<Slot> slot = std::make_shared<Slot>();
};
