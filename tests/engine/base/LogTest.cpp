/*
 * Checks that nested log captures each see only what is logged while they are innermost.
 */
#include "engine/Log.h"

#include <gtest/gtest.h>

TEST(Log, CaptureSeesLevelsAndRestoresPreviousSink) {
  Log::Capture outer;
  {
    Log::Capture inner;
    Log::Warning("[Save] could not write");
    EXPECT_TRUE(inner.Has(Log::Level::Warning, "[Save] "));
    EXPECT_FALSE(inner.Has(Log::Level::Error, "[Save] "));
  }
  EXPECT_FALSE(outer.Has("[Save] "));
  // With inner destroyed, outer is the sink again.
  Log::Error("[Story] broken");
  ASSERT_EQ(outer.Entries().size(), 1u);
  EXPECT_EQ(outer.Entries()[0].level, Log::Level::Error);
}
