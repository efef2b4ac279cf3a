// Sleeping behaviours: the loop passes over them, and on waking they catch up on the skipped
// frames with the same float steps, so a sleeper and an awake twin never differ by a bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/random.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"
#include "recorder.h"

using namespace engine;

namespace {

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A timer run down by each frame's delta that switches its object off at zero, like a landed
// projectile. The sleeping one skips the frames while enough is left and replays them on waking.
class Countdown : public Behaviour {
 public:
  Countdown(float seconds, bool sleeps) : timer(seconds), sleeps_(sleeps) {}
  void OnUpdate() override {
    ++updates;
    const float t = Time::DeltaTime();
    elapsed += t;
    timer -= t;
    if (timer <= 0) {
      offAtFrame = Time::FrameCount();
      Object().SetActive(false);
    } else if (sleeps_ && timer > 1) {
      SleepUpdates(timer * 0.99f);
    }
  }
  void OnUpdatesSkipped(const SkippedFrames& deltas) override {
    ++wakes;
    skipped += static_cast<int>(deltas.size());
    for (size_t i = 0; i < deltas.size(); ++i) {
      elapsed += deltas[i];
      timer -= deltas[i];
    }
  }
  float timer, elapsed = 0;
  int updates = 0, wakes = 0, skipped = 0;
  int64_t offAtFrame = -1;

 private:
  bool sleeps_;
};

// Sleeps whenever it runs, with no time limit; counts what it is handed on waking.
class Napper : public Recorder {
 public:
  using Recorder::Recorder;
  void OnUpdate() override {
    Recorder::OnUpdate();
    if (napping) SleepUpdates();
  }
  void OnUpdatesSkipped(const SkippedFrames& deltas) override {
    journal_.Add(tag_ + ".skipped" + std::to_string(deltas.size()));
  }
  bool napping = true;
};

// Runs a hook of its own at its turn: a behaviour between the others that does something to them.
class Hand : public Recorder {
 public:
  using Recorder::Recorder;
  void OnUpdate() override {
    Recorder::OnUpdate();
    if (act) act();
    act = nullptr;
  }
  std::function<void()> act;
};

// A sleeper between two behaviours that can act on it at their turns, three frames in: it ran
// in the first and has slept through two.
struct SleeperInLine {
  SleeperInLine() {
    early = world.CreateObject("early")->AddBehaviour<Hand>(j, "early");
    b = world.CreateObject("b")->AddBehaviour<Napper>(j, "b");
    late = world.CreateObject("late")->AddBehaviour<Hand>(j, "late");
    world.RunFrames(3, 0.02f);
    j.lines.clear();
  }
  Journal j;
  World world;
  Hand *early, *late;
  Napper* b;
};

struct DeltaCase {
  const char* name;
  float seconds;          // on the timer
  int frames;               // frames stepped at most
  float shortest, longest;  // each frame's real length is drawn between these
  float timeScale;
  bool runsOut;
};

class CatchUp : public testing::TestWithParam<DeltaCase> {};

TEST_P(CatchUp, ASleeperEndsOnTheSameFrameWithTheSameBitsAsAnAwakeTwin) {
  const DeltaCase& c = GetParam();
  World world;
  Time::SetTimeScale(c.timeScale);
  auto* sleeper = world.CreateObject("sleeper")->AddBehaviour<Countdown>(c.seconds, true);
  auto* twin = world.CreateObject("twin")->AddBehaviour<Countdown>(c.seconds, false);
  Random::InitState(7);
  for (int f = 0; f < c.frames && twin->offAtFrame < 0; ++f) {
    world.Step(Random::Range(c.shortest, c.longest));
    // Now and then someone looks: woken, the sleeper is caught up to the bit.
    if (f % 97 == 0) {
      sleeper->WakeUpdates();
      ASSERT_TRUE(SameBits(sleeper->timer, twin->timer)) << "frame " << f;
      ASSERT_TRUE(SameBits(sleeper->elapsed, twin->elapsed)) << "frame " << f;
    }
  }
  ASSERT_EQ(twin->offAtFrame >= 0, c.runsOut);
  EXPECT_EQ(sleeper->offAtFrame, twin->offAtFrame);
  sleeper->WakeUpdates();
  EXPECT_TRUE(SameBits(sleeper->timer, twin->timer));
  EXPECT_TRUE(SameBits(sleeper->elapsed, twin->elapsed));
  EXPECT_EQ(sleeper->updates + sleeper->skipped, twin->updates) << "every frame counted once";
  EXPECT_LT(sleeper->updates * 4, twin->updates) << "most frames slept through";
}

INSTANTIATE_TEST_SUITE_P(
    Deltas, CatchUp,
    testing::Values(DeltaCase{"SteadyFrames", 20, 2000, 1 / 60.0f, 1 / 60.0f, 1, true},
                    DeltaCase{"UnevenAndCappedFrames", 30, 2000, 0.001f, 0.2f, 1, true},
                    DeltaCase{"FastTime", 40, 2000, 0.01f, 0.03f, 3.5f, true},
                    // Deltas about the timer's rounding: its float steps and the time sum part ways.
                    DeltaCase{"TinyStepsOnALongTimer", 3000, 5000, 0.00001f, 0.0004f, 1, false}),
    [](const testing::TestParamInfo<DeltaCase>& info) { return std::string(info.param.name); });

TEST(Sleeping, TheLoopPassesOverASleeperAndKeepsTheOthersInOrder) {
  Journal j;
  World world;
  world.CreateObject("a")->AddBehaviour<Recorder>(j, "a");
  auto* b = world.CreateObject("b")->AddBehaviour<Napper>(j, "b");
  world.CreateObject("c")->AddBehaviour<Recorder>(j, "c");
  world.Step(0.02f);  // b runs once and falls asleep
  j.lines.clear();
  world.Step(0.02f);
  world.Step(0.02f);
  EXPECT_EQ(j.Joined(), "a.update c.update a.late b.late c.late a.update c.update a.late b.late c.late");
  EXPECT_TRUE(b->UpdatesAsleep());
  j.lines.clear();
  b->napping = false;
  b->WakeUpdates();  // between frames: the two frames it missed
  world.Step(0.02f);
  EXPECT_EQ(j.Joined(), "b.skipped2 a.update b.update c.update a.late b.late c.late");
}

// Woken by a hook in the same update phase: before its turn it runs the frame itself, after its
// turn the frame is one of those it missed.
TEST(Sleeping, AWakeInTheUpdatePhaseCountsThisFrameOnlyOnceItsTurnHasPassed) {
  for (bool wokenAfterItsTurn : {false, true}) {
    SleeperInLine line;
    Napper* b = line.b;
    b->napping = false;
    (wokenAfterItsTurn ? line.late : line.early)->act = [b] { b->WakeUpdates(); };
    line.world.Step(0.02f);
    EXPECT_EQ(line.j.Joined(), wokenAfterItsTurn
                              ? "early.update late.update b.skipped3 early.late b.late late.late"
                              : "early.update b.skipped2 b.update late.update early.late b.late late.late");
  }
}

// Whatever switches a sleeper off wakes it first, with the frames it ran in, and it comes back
// awake when switched on again.
TEST(Sleeping, SwitchingASleeperOffCatchesItUpAndItReturnsAwake) {
  struct Case {
    const char* name;
    std::function<void(SceneObject& parent, Napper&)> off, on;
  };
  const Case cases[] = {
      {"disabled", [](SceneObject&, Napper& b) { b.SetEnabled(false); },
       [](SceneObject&, Napper& b) { b.SetEnabled(true); }},
      {"its object deactivated", [](SceneObject&, Napper& b) { b.Object().SetActive(false); },
       [](SceneObject&, Napper& b) { b.Object().SetActive(true); }},
      {"a parent deactivated", [](SceneObject& p, Napper&) { p.SetActive(false); },
       [](SceneObject& p, Napper&) { p.SetActive(true); }},
  };
  for (const Case& c : cases) {
    Journal j;
    World world;
    SceneObject* parent = world.CreateObject("parent");
    auto* b = world.CreateObject("b", parent)->AddBehaviour<Napper>(j, "b");
    world.RunFrames(4, 0.02f);
    j.lines.clear();
    c.off(*parent, *b);
    world.Step(0.02f);
    b->napping = false;
    c.on(*parent, *b);
    world.Step(0.02f);
    EXPECT_EQ(j.Joined(), "b.skipped3 b.disable b.enable b.update b.late") << c.name;
    EXPECT_FALSE(b->UpdatesAsleep()) << c.name;
  }
}

// Marked before its turn, a sleeper would not have run that frame; marked after, it would have.
TEST(Sleeping, ADestroyedSleeperCountsTheFramesItWouldHaveRun) {
  for (bool markedAfterItsTurn : {false, true}) {
    SleeperInLine line;
    World* w = &line.world;
    Napper* b = line.b;
    (markedAfterItsTurn ? line.late : line.early)->act = [w, b] { w->Destroy(&b->Object()); };
    line.world.Step(0.02f);
    EXPECT_EQ(line.j.Joined(), markedAfterItsTurn ? "early.update late.update early.late late.late b.skipped3 b.disable b.destroy"
                                             : "early.update b.skipped2 late.update early.late late.late b.disable b.destroy");
  }
}

// Marked through a parent it is moved under after that parent was marked: the same as its own mark.
TEST(Sleeping, ASleeperMovedUnderAMarkedParentBeforeItsTurnIsCaughtUpAtIt) {
  SleeperInLine line;
  World* w = &line.world;
  Napper* b = line.b;
  SceneObject* doomed = w->CreateObject("doomed");
  line.early->act = [w, b, doomed] {
    w->Destroy(doomed);
    b->Object().SetParent(doomed);
  };
  line.world.Step(0.02f);
  EXPECT_EQ(line.j.Joined(), "early.update b.skipped2 late.update early.late late.late b.disable b.destroy");
}

TEST(Sleeping, ASleeperOutlivingTheDeltaLogIsWokenInTimeAndLosesNoFrame) {
  World world;
  auto* sleeper = world.CreateObject("sleeper")->AddBehaviour<Countdown>(1e6f, true);
  auto* twin = world.CreateObject("twin")->AddBehaviour<Countdown>(1e6f, false);
  Random::InitState(3);
  const int frames = 2 * World::kDeltaLogFrames + 500;
  for (int f = 0; f < frames; ++f) world.Step(Random::Range(0.005f, 0.05f));
  EXPECT_EQ(sleeper->wakes, 2) << "once each time the log was about to forget";
  sleeper->WakeUpdates();
  EXPECT_TRUE(SameBits(sleeper->timer, twin->timer));
  EXPECT_TRUE(SameBits(sleeper->elapsed, twin->elapsed));
  EXPECT_EQ(sleeper->updates + sleeper->skipped, frames);
}

TEST(Sleeping, ALateSleeperIsPassedOverUntilWokenOrSwitchedOff) {
  class LateNapper : public Recorder {
   public:
    using Recorder::Recorder;
    void OnLateUpdate() override {
      Recorder::OnLateUpdate();
      SleepLateUpdates();
    }
  };
  Journal j;
  World world;
  auto* b = world.CreateObject("b")->AddBehaviour<LateNapper>(j, "b");
  world.RunFrames(3, 0.02f);
  EXPECT_EQ(j.Joined(), "b.create b.enable b.start b.update b.late b.update b.update");
  j.lines.clear();
  b->WakeLateUpdates();
  world.RunFrames(2, 0.02f);
  EXPECT_EQ(j.Joined(), "b.update b.late b.update");
  j.lines.clear();
  b->Object().SetActive(false);
  b->Object().SetActive(true);
  world.Step(0.02f);
  EXPECT_EQ(j.Joined(), "b.disable b.enable b.update b.late");
}

}  // namespace
