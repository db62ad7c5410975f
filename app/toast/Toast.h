#pragma once
// Toasts: short messages over everything that stay a moment and fade, without blocking input.
// Toast is the static entry point; the work is done by the one persistent ToastHost, created on
// the first Show. A ToastHandle lets the caller close its toast; a toast that was never created
// (empty text, throttled, dropped) gives an inactive handle. Main thread only.

#include <memory>
#include <string>

#include "app/toast/ToastConfig.h"

struct ToastEntry;

class ToastHandle {
 public:
  ToastHandle() = default;
  explicit ToastHandle(std::weak_ptr<ToastEntry> entry) : entry(std::move(entry)) {}

  // The toast exists (waiting or on screen) and has not finished.
  bool IsActive() const;
  // Takes a waiting toast out of the queue, or starts fading out one on screen.
  void Close() const;

  std::shared_ptr<ToastEntry> Entry() const { return entry.lock(); }

 private:
  std::weak_ptr<ToastEntry> entry;
};

class Toast {
 public:
  static ToastHandle Show(const std::string& text, const ToastOptions& options = {});
  // These act only when the host exists.
  static void HideAll();
  static void ClearByKey(const std::string& mergeKey);

  // Routes the save's coin toast (CoinToast) into Show: "coin +" with the merged total. Call
  // once at start-up, after CoinToast::Install.
  static void InstallCoinToast();

  // Destroys the host now and forgets every toast (tests).
  static void Reset();
};
