/*
 * Checks that log lines go to the innermost live capture, and to the outer one again once the
 * inner scope ends.
 */
#include "platform/core/log.h"

#include <gtest/gtest.h>

using engine::Log;
using engine::LogCapture;
using engine::LogLevel;

TEST(Log, CaptureReceivesLinesAndNests) {
  LogCapture outer;
  Log::Info("one");
  {
    LogCapture inner;
    Log::Warning("two");
    Log::Error("three");
    EXPECT_TRUE(inner.Has(LogLevel::Warning, "two"));
    EXPECT_EQ(inner.Count(LogLevel::Error), 1);
    EXPECT_FALSE(inner.Has(LogLevel::Info, "one"));
  }
  Log::Info("four");
  // Only "one" and "four": the inner capture kept its lines.
  ASSERT_EQ(outer.Lines().size(), 2u);
  EXPECT_TRUE(outer.Has(LogLevel::Info, "four"));
  EXPECT_TRUE(outer.Contains("ou"));
}
