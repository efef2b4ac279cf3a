#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "platform/core/log.h"
#include "platform/scene/object_template.h"
#include "platform/scene/routine.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"
#include "recorder.h"

using namespace engine;

namespace {
class PhaseSystem : public System {
 public:
  explicit PhaseSystem(Journal& j) : journal_(j) {}
  void FixedStep(World&) override { journal_.Add("fixed"); }
  void Render(World&) override { journal_.Add("render"); }

 private:
  Journal& journal_;
};

class FrameRecorder : public Recorder {
 public:
  using Recorder::Recorder;
  void OnStart() override {
    Recorder::OnStart();
    StartRoutine(Loop());
    StartRoutine(EndLoop());
  }
  Routine Loop() {
    for (;;) {
      co_await WaitFrame{};
      journal_.Add("routine");
    }
  }
  Routine EndLoop() {
    for (;;) {
      co_await WaitEndOfFrame{};
      journal_.Add("end");
    }
  }
  void OnUpdate() override {
    Recorder::OnUpdate();
    if (destroyOnFrame >= 0 && Time::FrameCount() == destroyOnFrame) GetWorld().Destroy(&Object());
  }
  int destroyOnFrame = -1;
};
}  // namespace

TEST(Frame, PhasesRunInTheDocumentedOrder) {
  Journal j;
  World world;
  PhaseSystem phases(j);
  world.AddSystem(&phases);
  auto* r = world.CreateObject("a")->AddBehaviour<FrameRecorder>(j, "a");
  EXPECT_EQ(j.Joined(), "a.create a.enable");
  j.lines.clear();
  world.Step(0.0134f);  // one fixed step
  EXPECT_EQ(j.Joined(), "a.start fixed a.update a.late render end");
  j.lines.clear();
  r->destroyOnFrame = 2;
  world.Step(0.0134f);
  EXPECT_EQ(j.Joined(), "fixed a.update routine a.late render end");
  j.lines.clear();
  world.Step(0.0134f);  // marked in its update: nothing of it runs until it goes
  EXPECT_EQ(j.Joined(), "fixed a.update render a.disable a.destroy");
  EXPECT_EQ(world.ObjectCount(), 0u);
}

TEST(Frame, FirstFramesFollowExecutionOrderThenCreationOrder) {
  Journal j;
  World world;
  world.CreateObject("late")->AddBehaviour<OrderedRecorder<10>>(j, "late");
  world.CreateObject("plain")->AddBehaviour<Recorder>(j, "plain");
  world.CreateObject("manager")->AddBehaviour<OrderedRecorder<-100>>(j, "manager");
  world.CreateObject("plain2")->AddBehaviour<Recorder>(j, "plain2");
  j.lines.clear();
  world.Step(0.01f);
  EXPECT_EQ(j.Joined(),
            "manager.start plain.start plain2.start late.start "
            "manager.update plain.update plain2.update late.update "
            "manager.late plain.late plain2.late late.late");
}

namespace {
class Spawner : public Recorder {
 public:
  using Recorder::Recorder;
  void OnStart() override {
    Recorder::OnStart();
    Object().GetWorld().CreateObject("fromStart")->AddBehaviour<Recorder>(journal_, "s");
  }
  void OnUpdate() override {
    Recorder::OnUpdate();
    if (!spawned) {
      spawned = true;
      Object().GetWorld().CreateObject("fromUpdate")->AddBehaviour<Recorder>(journal_, "u");
    }
  }
  bool spawned = false;
};
}  // namespace

TEST(Frame, ObjectsMadeDuringUpdateStartOnTheNextFrame) {
  Journal j;
  World world;
  world.CreateObject("spawner")->AddBehaviour<Spawner>(j, "p");
  j.lines.clear();
  world.Step(0.01f);
  // Made in a first-frame hook: started in the same start phase. Made in OnUpdate: created
  // at once, started next frame before its first update.
  EXPECT_EQ(j.Joined(),
            "p.start s.create s.enable s.start p.update u.create u.enable s.update p.late s.late");
  j.lines.clear();
  world.Step(0.01f);
  EXPECT_EQ(j.Joined(), "u.start p.update s.update u.update p.late s.late u.late");
}

TEST(Frame, DeactivationDisablesAndReactivationEnables) {
  Journal j;
  World world;
  SceneObject* parent = world.CreateObject("parent");
  SceneObject* child = world.CreateObject("child", parent);
  child->AddBehaviour<Recorder>(j, "c");
  world.Step(0.01f);
  j.lines.clear();
  parent->SetActive(false);
  EXPECT_FALSE(child->ActiveInHierarchy());
  EXPECT_TRUE(child->ActiveSelf());
  world.Step(0.01f);
  parent->SetActive(true);
  world.Step(0.01f);
  EXPECT_EQ(j.Joined(), "c.disable c.enable c.update c.late");
}

namespace {
// Moves its object when enabled: out of the parent, or to the front of its siblings.
class Mover : public Recorder {
 public:
  Mover(Journal& j, std::string tag, bool leave) : Recorder(j, std::move(tag)), leave_(leave) {}
  void OnEnable() override {
    Recorder::OnEnable();
    if (leave_)
      Object().SetParent(nullptr);
    else
      Object().SetAsFirstSibling();
  }

 private:
  bool leave_;
};
}  // namespace

TEST(Frame, ActivationReachesEveryChildOnceWhileHooksMoveThem) {
  Journal j;
  World world;
  SceneObject* parent = world.CreateObject("parent");
  parent->SetActive(false);
  world.CreateObject("a", parent)->AddBehaviour<Recorder>(j, "a");
  world.CreateObject("b", parent)->AddBehaviour<Mover>(j, "b", true);
  world.CreateObject("c", parent)->AddBehaviour<Mover>(j, "c", false);
  world.CreateObject("d", parent)->AddBehaviour<Recorder>(j, "d");
  parent->SetActive(true);
  EXPECT_EQ(j.Joined(), "a.create a.enable b.create b.enable c.create c.enable d.create d.enable");
  EXPECT_EQ(parent->ChildCount(), 3);
  EXPECT_EQ(parent->GetChild(0)->Name(), "c");
}

TEST(Frame, DisabledBehaviourStartsOnlyOnceEnabled) {
  Journal j;
  World world;
  auto* r = world.CreateObject("a")->AddBehaviour<Recorder>(j, "a");
  r->SetEnabled(false);
  world.Step(0.01f);
  EXPECT_EQ(j.Joined(), "a.create a.enable a.disable");
  j.lines.clear();
  r->SetEnabled(true);
  world.Step(0.01f);
  EXPECT_EQ(j.Joined(), "a.enable a.start a.update a.late");
}

TEST(Frame, InactiveObjectCreatesOnFirstActivation) {
  Journal j;
  World world;
  SceneObject* o = world.CreateObject("pooled");
  o->SetActive(false);
  o->AddBehaviour<Recorder>(j, "p");
  world.Step(0.01f);
  EXPECT_TRUE(j.lines.empty());
  o->SetActive(true);
  EXPECT_EQ(j.Joined(), "p.create p.enable");
}

TEST(Frame, FixedStepsPerFrame) {
  struct Case {
    float frame;
    float scale;
    std::vector<int> steps;  // per consecutive frame
  } cases[] = {
      {0.04f, 1, {3, 3, 3}},        // 0.04 / 0.01333 = 3.0007
      {0.01333f, 1, {1, 1, 1}},
      {0.005f, 1, {0, 0, 1, 0, 0, 1}},
      {0.5f, 1, {11, 11}},          // cut to 0.15 s: 0.15 / 0.01333 = 11.25
      {0.04f, 0, {0, 0, 0}},        // frozen
      {0.04f, 0.2f, {0, 1, 0, 1}},  // 0.008 s of scaled time per frame
  };
  for (const auto& c : cases) {
    World world;
    Time::SetTimeScale(c.scale);
    std::vector<int> got;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      world.Step(c.frame);
      got.push_back(Time::FixedStepsThisFrame());
    }
    EXPECT_EQ(got, c.steps) << "frame " << c.frame << " scale " << c.scale;
  }
}

TEST(Frame, DeltaTimesAreScaledAndCapped) {
  World world;
  Time::SetTimeScale(0.5f);
  world.Step(1.0f);
  EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 1.0f);
  EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.075f);  // 0.15 cap, then half
  EXPECT_EQ(Time::FrameCount(), 0);
  world.Step(0.02f);
  EXPECT_EQ(Time::FrameCount(), 1);
  EXPECT_NEAR(Time::TimeSinceStart(), 0.085, 1e-6);
  LogCapture log;
  Time::SetTimeScale(-1);
  world.Step(std::nanf(""));
  EXPECT_FLOAT_EQ(Time::TimeScale(), 0.5f);
  EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.0f);
  EXPECT_EQ(log.Count(LogLevel::Warning), 2);
}

namespace {
class Thrower : public Behaviour {
 public:
  void OnUpdate() override { throw std::runtime_error("boom"); }
};
}  // namespace

TEST(Frame, AThrowingHookIsLoggedAndTheFrameGoesOn) {
  Journal j;
  World world;
  LogCapture log;
  world.CreateObject("bad")->AddBehaviour<Thrower>();
  world.CreateObject("good")->AddBehaviour<Recorder>(j, "g");
  world.Step(0.01f);
  EXPECT_TRUE(log.Has(LogLevel::Error, "Exception in OnUpdate of 'bad': boom"));
  EXPECT_NE(j.Joined().find("g.update"), std::string::npos);
}

namespace {
class TeardownWatcher : public Behaviour {
 public:
  explicit TeardownWatcher(std::vector<bool>* seen) : seen_(seen) {}
  void OnDisable() override { seen_->push_back(Object().IsDestroyed()); }
  std::vector<bool>* seen_;
};
}  // namespace

TEST(Frame, OnDisableTellsDestructionFromDeactivation) {
  std::vector<bool> seen;
  World world;
  SceneObject* parent = world.CreateObject("parent");
  world.CreateObject("child", parent)->AddBehaviour<TeardownWatcher>(&seen);
  parent->SetActive(false);
  parent->SetActive(true);
  world.Destroy(parent);
  world.Step(0.01f);
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

namespace {
// The usual singleton: a second copy destroys itself as soon as it is made.
class Singleton : public FrameRecorder {
 public:
  using FrameRecorder::FrameRecorder;
  static inline Singleton* instance = nullptr;
  void OnCreate() override {
    Recorder::OnCreate();
    if (instance && instance != this) {
      GetWorld().Destroy(&Object());
      return;
    }
    instance = this;
  }
  void OnEnable() override {
    Recorder::OnEnable();
    StartRoutine(Loop());  // runs to its first wait as a plain call would, then never again
  }
  void OnDestroy() override {
    Recorder::OnDestroy();
    if (instance == this) instance = nullptr;
  }
};
}  // namespace

TEST(Frame, AnObjectMarkedForDestructionRunsNoFurtherHooks) {
  Journal j;
  World world;
  world.CreateObject("first")->AddBehaviour<Singleton>(j, "first");
  world.Step(0.01f);
  j.lines.clear();
  SceneObject* copy = world.CreateObject("copy");
  copy->AddBehaviour<Singleton>(j, "copy");
  world.CreateObject("part", copy)->AddBehaviour<Recorder>(j, "part");  // marked through its parent
  EXPECT_TRUE(world.FindObject("part")->IsDestroyed());
  world.Step(0.01f);
  EXPECT_EQ(j.Joined(),
            "copy.create copy.enable part.create part.enable "
            "first.update routine routine first.late end "  // first's routines: from OnEnable and OnStart
            "part.disable copy.disable part.destroy copy.destroy");
  EXPECT_EQ(Singleton::instance->Object().Name(), "first");
  EXPECT_EQ(world.FindObject("copy"), nullptr);
}

// A part destroyed after its whole (or before it) in the same frame goes once, with the whole.
TEST(Frame, APartDestroyedWithItsWholeInOneFrameGoesOnceWithIt) {
  for (bool partFirst : {false, true}) {
    Journal j;
    World world;
    SceneObject* whole = world.CreateObject("whole");
    whole->AddBehaviour<Recorder>(j, "whole");
    SceneObject* part = world.CreateObject("part", whole);
    part->AddBehaviour<Recorder>(j, "part");
    world.Step(0.01f);
    j.lines.clear();
    if (partFirst) world.Destroy(part);
    world.Destroy(whole);
    if (!partFirst) world.Destroy(part);
    world.Step(0.01f);
    EXPECT_EQ(j.Joined(), "part.disable whole.disable part.destroy whole.destroy") << partFirst;
    EXPECT_EQ(world.ObjectCount(), 0u);
  }
}

TEST(Frame, HeldHooksWaitForTheLastHoldAndWakeParentsFirst) {
  Journal j;
  World world;
  world.Templates().Register("Knight", [&j](SceneObject& root) {
    root.AddBehaviour<Recorder>(j, "knight");
  });
  SceneObject* existing = world.CreateObject("existing");
  {
    auto outer = world.HoldHooks();
    SceneObject* horse = world.CreateObject("horse");
    world.CreateObject("saddle", horse)->AddBehaviour<Recorder>(j, "saddle");
    horse->AddBehaviour<Recorder>(j, "horse");
    {
      auto inner = world.HoldHooks();
      world.Templates().Instantiate("Knight", horse);
    }
    existing->AddBehaviour<Recorder>(j, "existing");
    EXPECT_TRUE(world.HooksHeld());
    EXPECT_TRUE(j.lines.empty()) << j.Joined();
  }
  EXPECT_FALSE(world.HooksHeld());
  EXPECT_EQ(j.Joined(),
            "horse.create horse.enable saddle.create saddle.enable knight.create knight.enable "
            "existing.create existing.enable");
}

namespace {
// Runs a script in its update: switches others on and off mid-loop.
class Switcher : public Recorder {
 public:
  using Recorder::Recorder;
  static constexpr int kExecutionOrder = -10;
  void OnUpdate() override {
    Recorder::OnUpdate();
    if (script) script();
  }
  std::function<void()> script;
};
}  // namespace

TEST(Frame, LaterEntriesOfALoopSeeWhatEarlierHooksSwitched) {
  Journal j;
  World world;
  auto* first = world.CreateObject("a")->AddBehaviour<Switcher>(j, "a");
  auto* b = world.CreateObject("b")->AddBehaviour<Recorder>(j, "b");
  SceneObject* c = world.CreateObject("c");
  c->AddBehaviour<Recorder>(j, "c");
  auto* d = world.CreateObject("d")->AddBehaviour<Recorder>(j, "d");
  world.Step(0.01f);
  d->SetEnabled(false);
  j.lines.clear();
  first->script = [&] {
    b->SetEnabled(false);
    d->SetEnabled(true);
    c->SetActive(false);
  };
  world.Step(0.01f);
  EXPECT_EQ(j.Joined(), "a.update b.disable d.enable c.disable d.update a.late d.late");
  j.lines.clear();
  first->script = [&] {
    b->SetEnabled(true);
    c->SetActive(true);
  };
  world.Step(0.01f);
  EXPECT_EQ(j.Joined(), "a.update b.enable c.enable b.update c.update d.update a.late b.late c.late d.late");
}

// Switched off for a frame, b and e are out of the loop; switched on again from the middle of it,
// the one behind the running entry waits for the next frame and the one ahead runs in this one,
// and nobody runs twice or is passed over.
TEST(Frame, EntriesSwitchedBackOnMidLoopRunOnlyWhenTheirTurnIsAhead) {
  class Middle : public Recorder {
   public:
    using Recorder::Recorder;
    void OnUpdate() override {
      Recorder::OnUpdate();
      if (script) std::exchange(script, nullptr)();
    }
    std::function<void()> script;
  };
  Journal j;
  World world;
  world.CreateObject("a")->AddBehaviour<Recorder>(j, "a");
  auto* b = world.CreateObject("b")->AddBehaviour<Recorder>(j, "b");
  auto* c = world.CreateObject("c")->AddBehaviour<Middle>(j, "c");
  world.CreateObject("d")->AddBehaviour<Recorder>(j, "d");
  auto* e = world.CreateObject("e")->AddBehaviour<Recorder>(j, "e");
  world.Step(0.01f);
  b->SetEnabled(false);
  e->SetEnabled(false);
  world.Step(0.01f);
  j.lines.clear();
  c->script = [&] {
    b->SetEnabled(true);
    e->SetEnabled(true);
  };
  world.Step(0.01f);
  EXPECT_EQ(j.Joined(), "a.update c.update b.enable e.enable d.update e.update a.late b.late c.late d.late e.late");
  j.lines.clear();
  world.Step(0.01f);
  EXPECT_EQ(j.Joined(), "a.update b.update c.update d.update e.update a.late b.late c.late d.late e.late");
}

TEST(Frame, NewcomersTakeTheirPlaceByOrderAndReuseTheStateOfFreedOnes) {
  // Batches of one, a few and many newcomers (put in place one by one, or sorted whole),
  // with objects freed in between, so the per-behaviour state of the loops is handed on.
  Journal j;
  World world;
  struct Made {
    int order;
    int serial;
    SceneObject* object;
    ObjectHandle handle;
  };
  std::vector<Made> alive;
  int serial = 0;
  auto make = [&](int order) {
    SceneObject* o = world.CreateObject("m" + std::to_string(serial));
    const std::string tag = std::to_string(serial);
    switch (order) {
      case -5: o->AddBehaviour<OrderedRecorder<-5>>(j, tag); break;
      case 5: o->AddBehaviour<OrderedRecorder<5>>(j, tag); break;
      default: o->AddBehaviour<Recorder>(j, tag); break;
    }
    alive.push_back({order, serial++, o, o->Handle()});
  };
  const int orders[] = {5, 0, -5};
  for (int batch : {1, 3, 40, 2, 1, 50}) {
    for (int i = 0; i < batch; ++i) make(i == 0 ? -5 : orders[(serial * 7 + i) % 3]);  // one goes far forward
    // Free every third one made so far and switch one off: their slots go to the next batch.
    for (size_t i = 1; i < alive.size(); i += 3) world.Destroy(alive[i].object);
    world.Step(0.01f);
    std::erase_if(alive, [&](const Made& m) { return !world.Resolve(m.handle); });
    alive.front().object->SetActive(false);
    j.lines.clear();
    world.Step(0.01f);
    std::vector<Made> expected(alive.begin() + 1, alive.end());
    std::stable_sort(expected.begin(), expected.end(), [](const Made& x, const Made& y) { return x.order < y.order; });
    std::string want;
    for (const char* hook : {".update", ".late"})
      for (const Made& m : expected) want += (want.empty() ? "" : " ") + std::to_string(m.serial) + hook;
    EXPECT_EQ(j.Joined(), want) << "after a batch of " << batch;
    alive.front().object->SetActive(true);
  }
}

TEST(Frame, TheProfilesPhasesAddUpToTheFrameAndAnIdleStartPhaseCostsNothing) {
  // The frame's total is where its last phase ended, so the phases share it out whole; a frame
  // with nothing to start reads no clock for the start phase and reports it as 0, and so do a
  // frame's scenes phase without a background load and its destroy phase with nothing to free.
  Journal j;
  World world;
  world.CreateObject("a")->AddBehaviour<Recorder>(j, "a");
  for (int frame = 0; frame < 3; ++frame) {
    world.Step(0.01f);
    const FrameProfile& p = world.Profile();
    const double sum = p.input + p.scenes + p.start + p.fixed + p.update + p.routines + p.late + p.render +
                       p.endOfFrame + p.destroy;
    EXPECT_NEAR(p.total, sum, 1e-6 * std::max(1.0, p.total)) << "frame " << frame;
    EXPECT_EQ(p.scenes, 0) << "frame " << frame;
    EXPECT_EQ(p.destroy, 0) << "frame " << frame;
    if (frame > 0) {
      EXPECT_EQ(p.start, 0) << "frame " << frame;
    }
  }
}

TEST(Frame, TimeReadsTheClockOfTheCurrentWorldAsWorldsComeAndGo) {
  // Time reads a clock the worlds hand over whenever the current world changes: made, made
  // current, stepped while another is current, destroyed (back to the one before, or to a
  // fallback clock when none is left).
  {
    World a;
    Time::SetTimeScale(0.5f);
    {
      World b;  // a new world is current at once
      EXPECT_EQ(Time::TimeScale(), 1.0f);
      Time::SetTimeScale(2.0f);
      a.MakeCurrent();
      EXPECT_EQ(Time::TimeScale(), 0.5f);
      b.Step(0.1f);  // current while it runs; the one before is current again after
      EXPECT_EQ(Time::TimeScale(), 0.5f);
      EXPECT_EQ(Time::FrameCount(), 0);
      EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.0f);
      b.MakeCurrent();
      EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.2f);
      a.MakeCurrent();
      a.Step(0.1f);
      a.Step(0.1f);
      EXPECT_EQ(Time::FrameCount(), 1);
      EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.05f);
      b.MakeCurrent();
    }
    EXPECT_EQ(World::Current(), &a);  // b went while current: the one before it
    EXPECT_EQ(Time::TimeScale(), 0.5f);
  }
  EXPECT_EQ(World::Current(), nullptr);
  EXPECT_EQ(Time::FrameCount(), 0);  // the fallback clock has no frames
  EXPECT_FLOAT_EQ(Time::FixedDeltaTime(), Time::kDefaultFixedDeltaTime);
}
