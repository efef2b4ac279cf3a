// The touches file: what a good file becomes, what each kind of bad file or event gives, and a
// scripted drag replayed into a match that fires a volley where the aim guide pointed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "ballistics/aim_help.h"
#include "ballistics/projectile.h"
#include "hud/card_ui.h"
#include "hud/floor_selection_ui.h"
#include "match/game_manager.h"
#include "match/gvar.h"
#include "match/player.h"
#include "platform/core/log.h"
#include "platform/scene/input.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/time.h"
#include "platform/scene/touch_script.h"
#include "platform/ui/rect_transform.h"
#include "tests/support/match_sandbox.h"
#include "tests/support/test_world.h"
#include "units/object_pooler.h"
#include "units/unit_spawner.h"

using engine::Input;
using engine::LogCapture;
using engine::LogLevel;
using engine::ScriptedTouchPhase;
using engine::TouchScript;

namespace {

// Fixes the source name at "touches.json", the prefix of every error and warning, so the tests
// below can compare whole log lines.
std::optional<TouchScript> Parse(const std::string& text, std::string& error) {
  return TouchScript::Parse(text, "touches.json", error);
}

// The text is out of order on purpose. Sorting by frame gives 30, 30, 35, 36, 40, so the event
// written first comes out last, and the two events of frame 30 keep their order in the file,
// finger 0 before finger 2. The extra "note" field neither drops its event nor counts as ignored.
TEST(TouchScript, AGoodFileKeepsEveryEventInFrameOrder) {
  std::string error;
  const std::optional<TouchScript> script = Parse(R"([
    {"frame": 40, "finger": 0, "phase": "ended", "x": 0.2, "y": 0.6},
    {"frame": 30, "finger": 0, "phase": "began", "x": 0.25, "y": 0.5},
    {"frame": 30, "finger": 2, "phase": "began", "x": 1, "y": 0},
    {"frame": 35, "finger": 0, "phase": "moved", "x": 0.2, "y": 0.6, "note": "other tools may add fields"},
    {"frame": 36, "finger": 2, "phase": "cancelled", "x": 1, "y": 0}
  ])", error);
  ASSERT_TRUE(script) << error;
  EXPECT_EQ(script->IgnoredCount(), 0u);
  const auto& e = script->Events();
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[0].frame, 30);
  EXPECT_EQ(e[0].finger, 0);
  EXPECT_EQ(e[0].phase, ScriptedTouchPhase::Began);
  EXPECT_FLOAT_EQ(e[0].x, 0.25f);
  EXPECT_EQ(e[1].finger, 2);
  EXPECT_EQ(e[2].phase, ScriptedTouchPhase::Moved);
  EXPECT_EQ(e[3].phase, ScriptedTouchPhase::Cancelled);
  EXPECT_EQ(e[4].phase, ScriptedTouchPhase::Ended);

  // Input counts from the bottom-left; the file from the top-left.
  Input::Reset();
  // Queue scales the fractions to the given size and turns y over. On 1000 by 500, finger 0 at
  // (0.25, 0.5) becomes (250, 250), and finger 2 at (1, 0), the top-right corner, becomes (1000,
  // 500).
  script->Queue(1000, 500);
  Input::BeginFrame(30);
  ASSERT_EQ(Input::TouchCount(), 2);
  EXPECT_FLOAT_EQ(Input::GetTouch(0).position.x, 250);
  EXPECT_FLOAT_EQ(Input::GetTouch(0).position.y, 250);
  EXPECT_FLOAT_EQ(Input::GetTouch(1).position.x, 1000);
  EXPECT_FLOAT_EQ(Input::GetTouch(1).position.y, 500);
  // Going from frame 30 straight to 36 must still deliver the move of frame 35. Finger 0 is then
  // at y 0.6 from the top, which is (1 - 0.6) * 500 = 200 from the bottom; the tolerance covers
  // float rounding. The cancelled finger can still be found in the frame that cancels it.
  Input::BeginFrame(36);
  EXPECT_EQ(Input::FindTouch(2)->phase, engine::TouchPhase::Canceled);
  EXPECT_NEAR(Input::FindTouch(0)->position.y, 200, 1e-3);
  // Input is shared by the whole process, and the "ended" of frame 40 is still queued; without the
  // reset it would leak into a later test.
  Input::Reset();
}

// One file refused as a whole. The error member is only a fragment of the message, so the parser's
// wording around it may vary.
struct BadFile {
  const char* name;
  const char* text;
  const char* error;
};

class BadFiles : public ::testing::TestWithParam<BadFile> {};

// Two separate checks on the message: the fragment may stand anywhere, but rfind from position 0
// can match only at the very start, so the file name has to come first.
TEST_P(BadFiles, AreRefusedWithTheReason) {
  std::string error;
  EXPECT_FALSE(Parse(GetParam().text, error));
  EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
  EXPECT_EQ(error.rfind("touches.json: ", 0), 0u) << error;
}

// These faults cost the whole file, unlike a wrong field, which costs one event. A nested list
// inside an event belongs here too, and so does 1e999, which is too large for a double.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadFiles,
    ::testing::Values(BadFile{"NotJson", "frame 30 finger 0", "syntax error"},
                      BadFile{"CutShort", R"([{"frame": 30, "finger": 0,)", "parse error"},
                      BadFile{"AnObject", R"({"frame": 30})", "not a list of touch events"},
                      BadFile{"NestedValues", R"([{"frame": 30, "x": [0.5]}])", "not a list of touch events"},
                      BadFile{"TooLargeANumber", R"([{"frame": 1e999}])", "1e999"}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

// One event refused on its own. The event member is raw JSON put in as the second list entry; the
// warning member is the part of the log line between "event 1: " and "; ignored".
struct BadEvent {
  const char* name;
  const char* event;
  const char* warning;
};

class BadEvents : public ::testing::TestWithParam<BadEvent> {};

// The good event at index 0 makes the bad one index 1 and leaves finger 1 down. That gives
// BeganTwice something to clash with, and it means an "ended" or "moved" for finger 1 is refused
// for its own fault, not because the finger is up.
TEST_P(BadEvents, AreIgnoredWithALineAndTheRestIsKept) {
  LogCapture log;
  std::string error;
  const std::string text = std::string(R"([{"frame": 1, "finger": 1, "phase": "began", "x": 0.5, "y": 0.5}, )") +
                           GetParam().event + "]";
  const std::optional<TouchScript> script = Parse(text, error);
  ASSERT_TRUE(script) << error;
  EXPECT_EQ(script->Events().size(), 1u);
  EXPECT_EQ(script->IgnoredCount(), 1u);
  EXPECT_TRUE(log.Has(LogLevel::Warning, std::string("touches.json: event 1: ") + GetParam().warning + "; ignored"))
      << (log.Lines().empty() ? "no line" : log.Lines()[0].text);
}

// Each object here has a single fault, so the expected warning doesn't depend on the order of the
// checks. Numbers are quoted as written, and text keeps its quotes, as in not "NaN".
INSTANTIATE_TEST_SUITE_P(
    Cases, BadEvents,
    ::testing::Values(
        BadEvent{"NotAnObject", "42", "not an object: 42"},
        BadEvent{"NoFrame", R"({"finger": 1, "phase": "ended", "x": 0.5, "y": 0.5})", "no \"frame\""},
        BadEvent{"NoPhase", R"({"frame": 2, "finger": 1, "x": 0.5, "y": 0.5})", "no \"phase\""},
        BadEvent{"NoY", R"({"frame": 2, "finger": 1, "phase": "ended", "x": 0.5})", "no \"y\""},
        BadEvent{"UnknownPhase", R"({"frame": 2, "finger": 1, "phase": "stationary", "x": 0.5, "y": 0.5})",
                 "\"phase\" must be \"began\", \"moved\", \"ended\" or \"cancelled\", not \"stationary\""},
        BadEvent{"FrameZero", R"({"frame": 0, "finger": 1, "phase": "ended", "x": 0.5, "y": 0.5})",
                 "\"frame\" must be a whole number from 1 to 1000000000, not 0"},
        BadEvent{"FractionalFrame", R"({"frame": 2.5, "finger": 1, "phase": "ended", "x": 0.5, "y": 0.5})",
                 "\"frame\" must be a whole number from 1 to 1000000000, not 2.5"},
        BadEvent{"NegativeFinger", R"({"frame": 2, "finger": -1, "phase": "began", "x": 0.5, "y": 0.5})",
                 "\"finger\" must be a whole number from 0 to 1000, not -1"},
        BadEvent{"OffTheScreen", R"({"frame": 2, "finger": 1, "phase": "moved", "x": 1.5, "y": 0.5})",
                 "\"x\" must be a number from 0 to 1, not 1.5"},
        BadEvent{"PositionAsText", R"({"frame": 2, "finger": 1, "phase": "moved", "x": 0.5, "y": "NaN"})",
                 "\"y\" must be a number from 0 to 1, not \"NaN\""},
        BadEvent{"MovedBeforeBegan", R"({"frame": 2, "finger": 4, "phase": "moved", "x": 0.5, "y": 0.5})",
                 "finger 4 is not down"},
        BadEvent{"BeganTwice", R"({"frame": 2, "finger": 1, "phase": "began", "x": 0.5, "y": 0.5})",
                 "finger 1 is already down"}),
    [](const ::testing::TestParamInfo<BadEvent>& info) { return std::string(info.param.name); });

// Fingers 0 to 299 all begin in frame 5. The first ten stay, so 300 - 10 = 290 are ignored; 20 of
// those get a line each and the other 270 share one, which makes 21 warnings.
TEST(TouchScript, HundredsOfFingersKeepTheFirstTenAndTellTheRestInFewLines) {
  LogCapture log;
  std::string text = "[";
  for (int f = 0; f < 300; ++f)
    text += (f ? "," : "") + std::string(R"({"frame": 5, "phase": "began", "x": 0.5, "y": 0.5, "finger": )") +
            std::to_string(f) + "}";
  text += "]";
  std::string error;
  const std::optional<TouchScript> script = Parse(text, error);
  ASSERT_TRUE(script) << error;
  EXPECT_EQ(script->Events().size(), static_cast<size_t>(TouchScript::kMaxFingersDown));
  EXPECT_EQ(script->IgnoredCount(), 290u);
  EXPECT_TRUE(log.Has(LogLevel::Warning,
                      "touches.json: event 10: finger 10 would be more than 10 fingers down at once; ignored"));
  EXPECT_TRUE(log.Has(LogLevel::Warning, "touches.json: 270 more events ignored"));
  EXPECT_EQ(log.Count(LogLevel::Warning), static_cast<int>(TouchScript::kMaxReportedProblems) + 1);
}

// Load uses the path as the source name, so the message begins with the full path.
TEST(TouchScript, AFileThatCannotBeReadIsAnError) {
  std::string error;
  EXPECT_FALSE(TouchScript::Load("/nonexistent/touches.json", error));
  EXPECT_EQ(error, "/nonexistent/touches.json: cannot be read");
}

// --- replayed into a match --------------------------------------------------------------

class ScriptedMatch : public ::testing::Test {
 protected:
  // The input is cleared before the world exists, so no touch from an earlier test reaches the
  // first frames. The result of LoadScene is kept in started_ because ASSERT macros can't be used
  // in a constructor; each test asserts it first.
  ScriptedMatch() {
    Input::Reset();
    world_.emplace();
    started_ = world_->LoadScene(GVar::GameScene);
    world_->Step(2);
  }
  ~ScriptedMatch() override {
    // The world goes first, while the input is still as it left it; then the input is cleared for
    // the next test.
    world_.reset();
    Input::Reset();
  }

  // Declared before world_, so it is built before the world and destroyed after it.
  MatchSandbox sandbox_{"scripted_touches"};
  std::optional<TestWorld> world_;
  bool started_ = false;
};

// With f the current frame, the finger goes down at f+1, moves from f+2 to f+9, rests, and lifts
// at f+14. Step(12) stops inside the rest, where the guide can be read; Step(2) then reaches the
// release.
TEST_F(ScriptedMatch, AScriptedDragFiresAVolleyThatLandsWhereTheAimGuidePointed) {
  ASSERT_TRUE(started_);
  // Script frames are absolute, and the fixture has already stepped the world, so every event is
  // placed relative to the present count.
  const int64_t f = engine::Time::FrameCount();
  // Side 0 pulls back toward its castle and down, holds for a few frames, lets go.
  std::string text = "[";
  text += R"({"frame": )" + std::to_string(f + 1) + R"(, "finger": 0, "phase": "began", "x": 0.3, "y": 0.5})";
  // Eight equal steps end at x = 0.3 - 0.08 = 0.22 and y = 0.5 + 0.064 = 0.564. The release below
  // uses the same point, so letting go doesn't move the aim.
  for (int i = 1; i <= 8; ++i) {
    char point[64];
    std::snprintf(point, sizeof point, R"("x": %.4f, "y": %.4f)", 0.3 - 0.01 * i, 0.5 + 0.008 * i);
    text += R"(, {"frame": )" + std::to_string(f + 1 + i) + R"(, "finger": 0, "phase": "moved", )" + point + "}";
  }
  text += R"(, {"frame": )" + std::to_string(f + 14) + R"(, "finger": 0, "phase": "ended", "x": 0.22, "y": 0.564}])";
  std::string error;
  const std::optional<TouchScript> script = TouchScript::Parse(text, "drag", error);
  ASSERT_TRUE(script) << error;
  // An ignored event would leave a different drag, and the later failures would point at the
  // aiming instead of the script.
  ASSERT_EQ(script->IgnoredCount(), 0u);
  script->Queue(Input::ScreenWidth(), Input::ScreenHeight());

  Player& side = *GameManager::instance->players[0];
  AimHelp& aim = *side.aimHelp->GetBehaviour<AimHelp>();
  world_->Step(12);
  // A copy, taken while the finger is still down, so nothing after the release can change the
  // point the arrows are measured against.
  const engine::Vec3 aimed = aim.currentAimTargetPoint;
  ASSERT_GT(aimed.x, side.Object().Position().x + 5) << "the guide points out over the field";
  ASSERT_EQ(side.floorUI->shootersReady[0], 20);
  world_->Step(2);
  ASSERT_EQ(side.floorUI->shootersReady[0], 0) << "the release fired the floor";

  // Every arrow comes down around the aim point.
  const ObjectPoolItem& arrows = ObjectPooler::instance->pooledProjectiles[static_cast<int>(ProjectileId::CastleArrow)];
  world_->Step(20);
  EXPECT_EQ(side.projectilesFired, 20);
  int landed = 0;
  float sumX = 0, nearest = 1e9f, furthest = -1e9f;
  // Waits up to 600 frames and stops as soon as twenty arrows are down. Each frame counts the
  // whole pool afresh, so the totals must restart each time; otherwise an arrow lying on the
  // ground would be added again every frame.
  for (int frame = 0; frame < 600 && landed < 20; ++frame) {
    world_->Step();
    landed = 0;
    sumX = 0;
    nearest = 1e9f;
    furthest = -1e9f;
    for (engine::SceneObject* copy : arrows.pooledObjects) {
      const Projectile* p = copy->GetBehaviour<Projectile>();
      // The pool also holds copies that aren't in use, so only active arrows of side 0 that have
      // hit something count.
      if (copy->ActiveInHierarchy() && p->playerIndex == 0 && p->alreadyCollided) {
        ++landed;
        sumX += copy->Position().x;
        nearest = std::min(nearest, copy->Position().x);
        furthest = std::max(furthest, copy->Position().x);
      }
    }
  }
  // Has to stop the test here, because the mean below divides by landed.
  ASSERT_EQ(landed, 20);
  // The floor's accuracy scatters the arrows about the point (here about ±1.5 of it, more for
  // an unlucky draw), and an arrow rests a little past where its tip met the ground.
  EXPECT_NEAR(sumX / landed, aimed.x, 1.0f);
  EXPECT_GT(nearest, aimed.x - 3.0f);
  EXPECT_LT(furthest, aimed.x + 3.0f);
}

// A tap on the first card of side 0's hand, through the same input as a finger: the slot's
// button plays the card, and nothing of the tap reaches the aiming.
TEST_F(ScriptedMatch, AScriptedTapOnACardSlotPlaysIt) {
  ASSERT_TRUE(started_);
  Player& side = *GameManager::instance->players[0];
  // The hand's arrays are indexed by slot, and child 0 of the hand object is the slot of index 0.
  CardUI& hand = *side.cardUI;
  ASSERT_TRUE(hand.unitReady[0]) << "slot 0 starts ready";
  const int32_t reserves = hand.reserves[0];
  auto* slot = hand.Object().GetChild(0)->GetBehaviour<engine::RectTransform>();
  ASSERT_NE(slot, nullptr);
  const engine::UiRect r = slot->ScreenRect();
  // Fractions from the top-left corner; the screen rectangle's origin is the bottom-left.
  const float x = (r.x + r.width * 0.5f) / static_cast<float>(Input::ScreenWidth());
  // The middle of the slot, turned over for the file: a centre 50 pixels up on a screen 500 high
  // gives 1 - 0.1 = 0.9.
  const float y = 1 - (r.y + r.height * 0.5f) / static_cast<float>(Input::ScreenHeight());
  const int64_t f = engine::Time::FrameCount();
  char text[256];
  // Down at f+1 and up at f+3 at the same point, so it is a tap with no drag. Text cut off by the
  // buffer would not parse, and the assertion below would stop the test.
  std::snprintf(text, sizeof text,
                R"([{"frame": %lld, "finger": 0, "phase": "began", "x": %.4f, "y": %.4f},)"
                R"( {"frame": %lld, "finger": 0, "phase": "ended", "x": %.4f, "y": %.4f}])",
                static_cast<long long>(f + 1), x, y, static_cast<long long>(f + 3), x, y);
  std::string error;
  const std::optional<TouchScript> script = TouchScript::Parse(text, "tap", error);
  ASSERT_TRUE(script) << error;
  script->Queue(Input::ScreenWidth(), Input::ScreenHeight());
  const int32_t spawnedBefore = side.unitSpawner->unitsSpawned;
  // Covers both touches and leaves time for the squad to appear.
  world_->Step(30);
  // Exactly one less: the tap must play the card once, not once for each frame the finger is down.
  EXPECT_EQ(hand.reserves[0], reserves - 1);
  EXPECT_FALSE(hand.unitReady[0]) << "the slot counts down again";
  EXPECT_GT(side.unitSpawner->unitsSpawned, spawnedBefore) << "the squad comes out";
  EXPECT_EQ(side.projectilesFired, 0) << "a tap on the hand is not a shot";
}

}  // namespace
