#pragma once
// The player's sign-in state as the SDK last reported it. Main thread only.

#include <string>

#include "engine/Event.h"

class SdkAccount {
 public:
  static inline bool IsReady = false;
  static inline std::string UserId;
  static inline std::string DisplayName;
  static Event<> Changed;

  static void SetReady(const std::string& userId, const std::string& displayName);
  static void Clear();
  // Start state, listeners dropped (tests).
  static void Reset();
};
