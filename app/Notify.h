#pragma once
// The app's one way to show a toast: forwards to the toast host when it is built in, and
// raises Shown for every toast asked for (tests and diagnostics listen there). Main thread only.
#include <string>

#include "engine/Event.h"

class Notify {
 public:
  static void Toast(const std::string& text, const std::string& mergeKey);
  static inline Event<const std::string&, const std::string&> Shown;
  static void Reset() { Shown.Clear(); }
};
