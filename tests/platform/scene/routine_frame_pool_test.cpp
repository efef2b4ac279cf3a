// Routine frames come from the engine's pool: a frame that ends, or is stopped, is the next
// one of its size class handed out, and a second wave of routines no larger than the first
// allocates nothing.
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "allocation_counter.h"
#include "platform/scene/routine.h"
#include "platform/scene/routine_frame_pool.h"
#include "platform/scene/world.h"

using namespace engine;

namespace {

class Volleys : public Behaviour {
 public:
  int finished = 0;
  std::set<const void*> frames;  // addresses of the frames' locals, to see reuse

  // Frames of three size classes: the locals live across a wait, so they are in the frame.
  Routine Small() {
    int shots = 3;
    frames.insert(&shots);
    co_await WaitFrame{};
    finished += shots - 2;
  }
  Routine Medium() {
    std::array<char, 700> aim{};
    aim[0] = 1;
    frames.insert(&aim);
    co_await WaitFrame{};
    co_await WaitFrame{};
    finished += aim[0];
  }
  Routine Huge() {
    std::array<char, RoutineFramePool::kLargestPooled + 100> table{};
    table[5] = 1;
    co_await WaitFrame{};
    finished += table[5];
  }
  void Wave(int count) {
    for (int i = 0; i < count; ++i) {
      StartRoutine(Small());
      StartRoutine(Medium());
    }
  }
};

struct Fixture {
  World world;
  Volleys* volleys = world.CreateObject("castle")->AddBehaviour<Volleys>();
  Fixture() { world.Step(0.1f); }
};

TEST(RoutineFramePool, ASecondWaveNoLargerThanTheFirstReusesItsFramesAndAllocatesNothing) {
  Fixture f;
  f.volleys->Wave(40);
  f.world.RunFrames(3, 0.1f);
  ASSERT_EQ(f.volleys->finished, 80);
  const size_t distinct = f.volleys->frames.size();
  const RoutineFramePool::Counts before = RoutineFramePool::Figures();

  allocation_counter::Window window;
  f.volleys->Wave(40);
  f.world.RunFrames(3, 0.1f);
  EXPECT_EQ(window.Count(), 0u);
  EXPECT_EQ(f.volleys->finished, 160);
  const RoutineFramePool::Counts after = RoutineFramePool::Figures();
  EXPECT_EQ(after.fromHeap, before.fromHeap);
  EXPECT_EQ(after.reused - before.reused, 80u);
  EXPECT_EQ(f.volleys->frames.size(), distinct) << "the second wave ran in the first wave's frames";
}

TEST(RoutineFramePool, StoppedAndDeactivatedRoutinesGiveTheirFramesBack) {
  Fixture f;
  f.volleys->Wave(10);
  const size_t waiting = RoutineFramePool::Figures().waiting;
  f.volleys->Object().SetActive(false);  // drops all twenty unfinished
  EXPECT_EQ(RoutineFramePool::Figures().waiting, waiting + 20);
  f.volleys->Object().SetActive(true);

  RoutineHandle h = f.volleys->StartRoutine(f.volleys->Medium());
  EXPECT_EQ(RoutineFramePool::Figures().waiting, waiting + 19);
  f.volleys->StopRoutine(h);
  EXPECT_EQ(RoutineFramePool::Figures().waiting, waiting + 20);
  EXPECT_EQ(f.volleys->finished, 0);
}

TEST(RoutineFramePool, AFrameLargerThanThePooledSizesStillRuns) {
  Fixture f;
  const RoutineFramePool::Counts before = RoutineFramePool::Figures();
  allocation_counter::Window window;
  f.volleys->StartRoutine(f.volleys->Huge());
  f.world.RunFrames(2, 0.1f);
  EXPECT_EQ(f.volleys->finished, 1);
  EXPECT_GE(window.Count(), 1u) << "the heap served it";
  EXPECT_EQ(RoutineFramePool::Figures().fromHeap, before.fromHeap);
  EXPECT_EQ(RoutineFramePool::Figures().waiting, before.waiting);
}

}  // namespace
