#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/scene/routine.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"
#include "recorder.h"

using namespace engine;

namespace {
// Records the frame on which each step of a routine ran.
class Waiter : public Behaviour {
 public:
  std::vector<int64_t> frames;
  RoutineHandle handle;

  Routine Scaled(float seconds, int repeats) {
    for (int i = 0; i < repeats; ++i) {
      co_await WaitSeconds{seconds};
      frames.push_back(Time::FrameCount());
    }
  }
  Routine Unscaled(float seconds) {
    co_await WaitSecondsUnscaled{seconds};
    frames.push_back(Time::FrameCount());
  }
  Routine Frames(int n) {
    frames.push_back(Time::FrameCount());  // runs at once, before the first wait
    for (int i = 0; i < n; ++i) {
      co_await WaitFrame{};
      frames.push_back(Time::FrameCount());
    }
  }
  Routine Inner() {
    co_await WaitFrame{};
    frames.push_back(100 + Time::FrameCount());
  }
  Routine Outer() {
    co_await Inner();
    frames.push_back(200 + Time::FrameCount());
    co_await WaitFrame{};
    frames.push_back(300 + Time::FrameCount());
  }
  // Every kind of wait, passed between an awaited routine and the one awaiting it.
  Routine InnerMixed() {
    co_await WaitSeconds{0.25f};
    frames.push_back(400 + Time::FrameCount());
    co_await WaitEndOfFrame{};
    frames.push_back(500 + Time::FrameCount());
  }
  Routine OuterMixed() {
    co_await InnerMixed();
    frames.push_back(600 + Time::FrameCount());
    co_await WaitSecondsUnscaled{0.15f};
    frames.push_back(700 + Time::FrameCount());
    co_await WaitFrame{};
    frames.push_back(800 + Time::FrameCount());
  }
};

struct Fixture {
  World world;
  Waiter* waiter;
  Fixture() {
    waiter = world.CreateObject("waiter")->AddBehaviour<Waiter>();
    world.Step(0.1f);  // frame 0
  }
};
}  // namespace

TEST(Routine, WaitFrameResumesOncePerFrame) {
  Fixture f;
  f.waiter->StartRoutine(f.waiter->Frames(3));
  f.world.RunFrames(5, 0.1f);
  EXPECT_EQ(f.waiter->frames, (std::vector<int64_t>{0, 1, 2, 3}));
  EXPECT_EQ(f.world.Routines().RunningCount(), 0u);
}

TEST(Routine, ScaledSecondsFollowTheTimeScale) {
  struct Case {
    float scale;
    float wait;
    std::vector<int64_t> expected;  // frames (0.1 s each) on which the waits end
  } cases[] = {
      {1.0f, 0.25f, {3, 6}},    // 0.3 >= 0.25 at frame 3 (started at 0.1 after frame 0)
      {0.2f, 0.05f, {3, 6}},    // 0.02 s of scaled time per frame
      {0.0f, 0.01f, {}},        // frozen: never
      {1.0f, 0.0f, {1, 2}},     // a zero wait still lasts until the next frame
  };
  for (const auto& c : cases) {
    Fixture f;
    Time::SetTimeScale(c.scale);
    f.waiter->StartRoutine(f.waiter->Scaled(c.wait, 2));
    f.world.RunFrames(8, 0.1f);
    EXPECT_EQ(f.waiter->frames, c.expected) << "scale " << c.scale << " wait " << c.wait;
  }
}

TEST(Routine, UnscaledSecondsRunWhileTimeIsFrozen) {
  Fixture f;
  Time::SetTimeScale(0);
  f.waiter->StartRoutine(f.waiter->Unscaled(0.25f));
  f.world.RunFrames(4, 0.1f);
  EXPECT_EQ(f.waiter->frames, (std::vector<int64_t>{3}));
}

TEST(Routine, AwaitingAnotherRoutineRunsItToItsEnd) {
  Fixture f;
  f.waiter->StartRoutine(f.waiter->Outer());
  f.world.RunFrames(3, 0.1f);
  EXPECT_EQ(f.waiter->frames, (std::vector<int64_t>{101, 201, 302}));
}

TEST(Routine, EachWaitOfANestedRoutineIsTheOneItResumesOn) {
  Fixture f;
  f.waiter->StartRoutine(f.waiter->OuterMixed());
  f.world.RunFrames(8, 0.1f);
  // 0.1 + 0.25 s is reached at frame 3; its end follows in the same frame, the outer routine
  // at once; 0.15 unscaled seconds from 0.4 end at frame 5; one frame more.
  EXPECT_EQ(f.waiter->frames, (std::vector<int64_t>{403, 503, 603, 705, 806}));
  EXPECT_EQ(f.world.Routines().RunningCount(), 0u);
}

TEST(Routine, StoppedByHandleAndByDeactivationAndNeverResumedAfter) {
  Fixture f;
  RoutineHandle h = f.waiter->StartRoutine(f.waiter->Frames(10));
  f.world.Step(0.1f);
  f.waiter->StopRoutine(h);
  f.waiter->StopRoutine(h);  // a stale handle is harmless
  f.world.RunFrames(2, 0.1f);
  EXPECT_EQ(f.waiter->frames, (std::vector<int64_t>{0, 1}));

  f.waiter->frames.clear();
  f.waiter->StartRoutine(f.waiter->Frames(10));
  f.world.Step(0.1f);
  f.waiter->Object().SetActive(false);
  EXPECT_EQ(f.world.Routines().RunningCount(), 0u);
  f.waiter->Object().SetActive(true);
  f.world.RunFrames(3, 0.1f);
  EXPECT_EQ(f.waiter->frames.size(), 2u);  // the start and one frame; nothing after reactivation

  // Starting on an inactive object does nothing.
  f.waiter->Object().SetActive(false);
  EXPECT_FALSE(f.waiter->StartRoutine(f.waiter->Frames(1)));
}

namespace {
class SelfStopper : public Behaviour {
 public:
  int steps = 0;
  Routine Run() {
    for (;;) {
      ++steps;
      if (steps == 2) Object().SetActive(false);  // stops this very routine from inside
      co_await WaitFrame{};
    }
  }
};
class Spawnee : public Behaviour {
 public:
  int* resumed;
  explicit Spawnee(int* r) : resumed(r) {}
  Routine Run() {
    co_await WaitSeconds{0.25f};
    ++*resumed;
  }
};
}  // namespace

TEST(Routine, StoppingItselfAndOwnerDestructionAreSafe) {
  World world;
  auto* s = world.CreateObject("s")->AddBehaviour<SelfStopper>();
  s->StartRoutine(s->Run());
  world.RunFrames(4, 0.1f);
  EXPECT_EQ(s->steps, 2);

  int resumed = 0;
  auto* d = world.CreateObject("d")->AddBehaviour<Spawnee>(&resumed);
  d->StartRoutine(d->Run());
  world.Destroy(&d->Object());  // freed at the end of the next frame, before the wait is over
  world.RunFrames(3, 0.1f);
  EXPECT_EQ(resumed, 0);
  EXPECT_EQ(world.Routines().RunningCount(), 0u);
}

namespace {
class ThrowingRoutine : public Behaviour {
 public:
  Routine Run() {
    co_await WaitFrame{};
    throw std::runtime_error("bad volley");
  }
};
}  // namespace

TEST(Routine, AnExceptionEndsOnlyThatRoutine) {
  World world;
  LogCapture log;
  auto* t = world.CreateObject("t")->AddBehaviour<ThrowingRoutine>();
  t->StartRoutine(t->Run());
  world.RunFrames(2, 0.1f);
  EXPECT_TRUE(log.Contains("bad volley"));
  EXPECT_EQ(world.Routines().RunningCount(), 0u);
}

TEST(Routine, EndOfFrameWaitsResumeInTheFramesTheyAreOwedAfterOthersCameAndWent) {
  // The end-of-frame pass is passed over while nothing waits for it: waits that begin, end,
  // finish the routine or are stopped must each leave it seeing the ones still there.
  struct EndWaiter : Behaviour {
    std::vector<int64_t> frames;
    Routine Ends(int n, int tag) {
      for (int i = 0; i < n; ++i) {
        co_await WaitEndOfFrame{};
        frames.push_back(tag + Time::FrameCount());
      }
    }
    Routine FrameThenEnd(int tag) {
      co_await WaitFrame{};
      co_await WaitEndOfFrame{};
      frames.push_back(tag + Time::FrameCount());
    }
  };
  World world;
  auto* w = world.CreateObject("w")->AddBehaviour<EndWaiter>();
  world.Step(0.1f);                                        // frame 0
  w->StartRoutine(w->Ends(2, 100));                        // ends of frames 1 and 2
  const RoutineHandle stopped = w->StartRoutine(w->Ends(5, 900));
  world.Step(0.1f);                                        // frame 1
  w->StopRoutine(stopped);
  world.RunFrames(3, 0.1f);                                // frames 2 to 4: nothing waits after 2
  w->StartRoutine(w->FrameThenEnd(300));                   // a frame wait (over in frame 5), then its end
  world.RunFrames(3, 0.1f);                                // frames 5 to 7
  EXPECT_EQ(w->frames, (std::vector<int64_t>{101, 901, 102, 305}));
  EXPECT_EQ(world.Routines().RunningCount(), 0u);
}
