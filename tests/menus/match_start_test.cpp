/*
 * Follows a requested match from its text form to a running game. A table of strings goes through
 * ParseMatchStart, and the FlowTest cases hand requests to StartMatch, then step frames until the
 * loading screen is done. The request travels through the static fields of PermanentDataStorage,
 * while LoadingScreen::instance and the engine's time scale show how far the load has come. A flow
 * test must therefore bring up the loading screen, through ColdStart or "InitScene", before it
 * asks for a match.
 */
#include <gtest/gtest.h>

#include <string>

#include "flow_fixture.h"
#include "input/split_screen_controller.h"
#include "menus/match_start.h"
#include "platform/core/log.h"

using engine::LogCapture;
using engine::LogLevel;
using Split = SplitScreenControllerSplitMode;

namespace {

// One row of the table. The name becomes part of the test's name, so it must be unique and hold
// only letters, digits or underscores. On rows with valid false, kind and mission are fillers that
// are not compared.
struct ParseCase {
  const char* name;
  const char* text;
  bool valid;
  MatchStart::Kind kind;
  int mission;
  // Rows that name no layout leave this out and so expect Unset, which differs from an explicit
  // "none".
  Split split = Split::Unset;
};

// The text counts missions from 1 and the result from 0, so "mission:36" gives 35 and "mission:07"
// gives 6. Kinds without a mission carry -1.
const ParseCase kParseCases[] = {
    {"Singleplayer", "singleplayer", true, MatchStart::Kind::Singleplayer, -1},
    {"Multiplayer", "multiplayer", true, MatchStart::Kind::Multiplayer, -1},
    {"MultiplayerAboveEachOther", "multiplayer:horizontal", true, MatchStart::Kind::Multiplayer, -1, Split::Horizontal},
    {"MultiplayerSideBySide", "multiplayer:vertical", true, MatchStart::Kind::Multiplayer, -1, Split::Vertical},
    {"MultiplayerOneView", "multiplayer:none", true, MatchStart::Kind::Multiplayer, -1, Split::None},
    {"UnknownLayout", "multiplayer:diagonal", false, {}, 0},
    {"NoLayout", "multiplayer:", false, {}, 0},
    {"LayoutForTheComputer", "singleplayer:vertical", false, {}, 0},
    {"FirstMission", "mission:1", true, MatchStart::Kind::Mission, 0},
    {"LastMission", "mission:36", true, MatchStart::Kind::Mission, 35},
    {"LeadingZero", "mission:07", true, MatchStart::Kind::Mission, 6},
    {"MissionZero", "mission:0", false, {}, 0},
    {"PastTheLastMission", "mission:37", false, {}, 0},
    {"NegativeMission", "mission:-1", false, {}, 0},
    {"PlusSign", "mission:+3", false, {}, 0},
    {"HugeMission", "mission:99999999999999999999", false, {}, 0},
    {"NoNumber", "mission:", false, {}, 0},
    {"TrailingText", "mission:3x", false, {}, 0},
    {"InnerSpace", "mission: 3", false, {}, 0},
    {"UpperCase", "Singleplayer", false, {}, 0},
    {"Empty", "", false, {}, 0},
    {"Unknown", "online", false, {}, 0},
};

class ParseMatchStartTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseMatchStartTest, ReadsTheValueOrNamesTheMistake) {
  const ParseCase& c = GetParam();
  const MatchStartParse parsed = ParseMatchStart(c.text);
  // An assertion, because the lines below dereference the optional, which is undefined when it is
  // empty.
  ASSERT_EQ(parsed.start.has_value(), c.valid) << parsed.error;
  if (c.valid) {
    EXPECT_EQ(parsed.start->kind, c.kind);
    EXPECT_EQ(parsed.start->mission, c.mission);
    EXPECT_EQ(parsed.start->split, c.split);
    EXPECT_TRUE(parsed.error.empty());
  } else {
    // The message must quote the text as it was given, so "mission:37" has to show up as --start
    // 'mission:37'.
    EXPECT_NE(parsed.error.find("--start '" + std::string(c.text) + "'"), std::string::npos) << parsed.error;
    EXPECT_NE(parsed.error.find("mission:N with N from 1 to 36"), std::string::npos) << parsed.error;
  }
}

INSTANTIATE_TEST_SUITE_P(Values, ParseMatchStartTest, ::testing::ValuesIn(kParseCases),
                         [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

}  // namespace

TEST_F(FlowTest, AMatchStartKeepsTimeFrozenDuringTheLoadAndRunsItAfter) {
  ColdStart();
  ASSERT_TRUE(StartMatch({MatchStart::Kind::Singleplayer, -1}));
  EXPECT_EQ(PermanentDataStorage::overrideGameMode, GameManagerGameMode::Singleplayer);
  EXPECT_EQ(PermanentDataStorage::currentMission, -1);
  EXPECT_TRUE(PermanentDataStorage::beginGameImmediately);
  EXPECT_TRUE(LoadingScreen::instance->IsShown()) << "the picture goes up at once";
  // The checks come before each step, so every frame of the load is covered. Nothing is stepped
  // after the loop: the frame that ends the load must also have hidden the picture and set time
  // running.
  while (LoadingScreen::instance->IsLoading()) {
    ASSERT_EQ(engine::Time::TimeScale(), 0);
    ASSERT_TRUE(LoadingScreen::instance->IsShown());
    t.Step();
  }
  EXPECT_FALSE(LoadingScreen::instance->IsShown());
  EXPECT_EQ(engine::Time::TimeScale(), 1);
  EXPECT_EQ(ActiveScene(), GVar::GameScene);
  EXPECT_TRUE(PermanentDataStorage::beginGameImmediately) << "a restart from the match HUD keeps it";
}

TEST_F(FlowTest, StartsEachKindOfMatch) {
  ColdStart();
  // A value other than the initial 0, so that a local match which reset the mission would be
  // noticed.
  PermanentDataStorage::currentMission = 7;
  ASSERT_TRUE(StartMatch(*ParseMatchStart("multiplayer").start));
  EXPECT_EQ(PermanentDataStorage::overrideGameMode, GameManagerGameMode::Local);
  EXPECT_EQ(PermanentDataStorage::currentMission, 7) << "a local match reads no mission";
  EXPECT_EQ(PermanentDataStorage::overrideSplitMode, Split::Unset) << "the scene's own layout";
  StepUntilLoaded();

  ASSERT_TRUE(StartMatch(*ParseMatchStart("multiplayer:vertical").start));
  EXPECT_EQ(PermanentDataStorage::overrideSplitMode, Split::Vertical);
  StepUntilLoaded();
  // The request has reached the loaded scene's controller and is more than a stored wish.
  EXPECT_EQ(SplitScreenController::CurrentMode(), Split::Vertical);

  ASSERT_TRUE(StartMatch(*ParseMatchStart("mission:12").start));
  EXPECT_EQ(PermanentDataStorage::overrideGameMode, GameManagerGameMode::Singleplayer);
  EXPECT_EQ(PermanentDataStorage::currentMission, 11);
  StepUntilLoaded();
  EXPECT_EQ(engine::Time::TimeScale(), 1);

  LogCapture log;
  // Valid indices end at 35. The parser already refuses "mission:37", so the struct is filled by
  // hand to reach StartMatch's own range check, which must leave the stored mission at 11 and
  // begin no load.
  EXPECT_FALSE(StartMatch({MatchStart::Kind::Mission, 36}));
  EXPECT_TRUE(log.Has(LogLevel::Error, "StartMatch: there is no campaign mission index 36"));
  EXPECT_EQ(PermanentDataStorage::currentMission, 11);
  EXPECT_FALSE(LoadingScreen::instance->IsLoading());
}

// The command line asks for the match before the loading screen's first frame: the match
// comes up in the one load, and the cold start does not turn it into the main menu.
TEST_F(FlowTest, AMatchAskedForBeforeTheFirstFrameIsTheOneThatLoads) {
  ASSERT_TRUE(t.LoadScene(GVar::InitScene));
  ASSERT_TRUE(StartMatch(*ParseMatchStart("mission:5").start));
  t.Step();
  EXPECT_TRUE(PermanentDataStorage::beginGameImmediately);
  EXPECT_EQ(engine::Application::TargetFrameRate(), 60) << "the run-time settings still apply";
  StepUntilLoaded();
  EXPECT_EQ(ActiveScene(), GVar::GameScene);
  EXPECT_EQ(engine::Time::TimeScale(), 1);
  EXPECT_EQ(PermanentDataStorage::currentMission, 4);
}

TEST_F(FlowTest, AMatchStartDuringALoadChangesNothing) {
  ASSERT_TRUE(t.LoadScene(GVar::InitScene));
  t.Step();  // the cold start's load of the main menu is running
  LogCapture log;
  EXPECT_FALSE(StartMatch({MatchStart::Kind::Mission, 3}));
  // Both names are the same because the menu and the match share one scene; only the stored fields
  // tell them apart. A refused start must leave those fields alone, or the running load would come
  // up as a match.
  EXPECT_TRUE(log.Has(LogLevel::Info, "LoadingScreen: 'GameScene' ignored while 'GameScene' is loading"));
  EXPECT_EQ(PermanentDataStorage::overrideGameMode, GameManagerGameMode::Unset);
  EXPECT_EQ(PermanentDataStorage::currentMission, 0);
  EXPECT_FALSE(PermanentDataStorage::beginGameImmediately);
  StepUntilLoaded();
  EXPECT_EQ(engine::Time::TimeScale(), 0) << "still the main menu";
}

TEST_F(FlowTest, AnImmediateRestartRunsTimeAtOnce) {
  ColdStart();
  // A handle is kept instead of a pointer, because the reload destroys the object and a handle can
  // still be asked about it afterwards.
  const engine::ObjectHandle menu = World().FindObject("PauseMenu")->Handle();
  // No frame is stepped after this call, so all the checks below describe the state at its return.
  ASSERT_TRUE(RestartGame(false));
  EXPECT_TRUE(PermanentDataStorage::beginGameImmediately);
  EXPECT_EQ(engine::Time::TimeScale(), 1);
  EXPECT_EQ(World().Resolve(menu), nullptr) << "reloaded at once between frames";
  EXPECT_FALSE(LoadingScreen::instance->IsShown());
  EXPECT_EQ(ActiveScene(), GVar::GameScene);
}
