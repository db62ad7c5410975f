/*
 * Checks that handlers can change an event's subscriber list while it is being raised.
 */
#include "engine/Event.h"

#include <gtest/gtest.h>

#include <string>

TEST(Event, RunsInOrderAndToleratesChangesDuringRaise) {
  Event<int> changed;
  std::string calls;
  Event<int>::Token second = 0;
  changed.Subscribe([&](int v) {
    calls += "a" + std::to_string(v);
    changed.Unsubscribe(second);  // removed before it runs in this raise
    // Joins in from the next raise, so raise 2 logs a2c.
    changed.Subscribe([&](int) { calls += "c"; });
  });
  second = changed.Subscribe([&](int) { calls += "b"; });
  changed.Raise(1);
  EXPECT_EQ(calls, "a1");
  calls.clear();
  changed.Raise(2);
  EXPECT_EQ(calls, "a2c");
}
