/*
 * Checks the text, level and context of the game log's lines by capturing what reaches the engine
 * log. The prefix switches and frame counter are static, so each test holds a Settings object that
 * puts them back.
 */
#include "effects/log.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"

namespace {
struct Settings {
  // Runs also when a failed ASSERT leaves the test early, so no prefix setting leaks into later
  // tests.
  ~Settings() {
    Log::ShowTimestamp = false;
    Log::ShowFrameNumber = false;
    Log::FrameCount = 0;
  }
};
}  // namespace

TEST(GameLog, PrefixesForEachCombinationOfSettings) {
  Settings restore;
  struct Case {
    bool timestamp, frame;
    const char* expected;
  } cases[] = {
      {false, false, "volley"},
      {true, false, "\t   volley"},
      {false, true, "12\t   volley"},
      {true, true, " f12\t   volley"},
  };
  for (const auto& c : cases) {
    // A new capture for each case, so exactly one line is expected every time.
    engine::LogCapture log;
    Log::ShowTimestamp = c.timestamp;
    Log::ShowFrameNumber = c.frame;
    Log::FrameCount = 12;
    Log::WriteDebug("volley");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, c.expected) << c.timestamp << c.frame;
  }
}

TEST(GameLog, LevelsAndContext) {
  Settings restore;
  engine::LogCapture log;
  const auto* context = reinterpret_cast<const engine::SceneObject*>(&log);  // only compared, never read
  Log::WriteDebug2("a");
  Log::WriteDebug3(context, "b");
  Log::WriteWarning("c");
  Log::WriteWarningNonEditor("d");
  Log::WriteError(context, "e");
  ASSERT_EQ(log.Lines().size(), 5u);
  EXPECT_EQ(log.Count(engine::LogLevel::Info), 2);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 2);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1);
  EXPECT_EQ(log.Lines()[1].context, context);
  EXPECT_EQ(log.Lines()[4].text, "e");
}
