// Restarting the match reloads "GameScene" with everything in it; what one reload builds,
// the next must give back. Every restart from the second on must leave the world, its
// services and the heap exactly as the one before.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "flow_fixture.h"
#include "menus/match_start.h"
#include "menus/pause_menu.h"
#include "platform/audio/audio_system.h"
#include "platform/physics/physics_world.h"
#include "platform/render/renderer.h"
#include "platform/ui/event_system.h"
#include "tests/platform/scene/allocation_counter.h"

namespace {

struct Footprint {
  size_t objects = 0, routines = 0;
  size_t canvases = 0, posted = 0, pointers = 0;
  size_t colliders = 0;
  int renderComponents = 0, cameras = 0;
  int64_t blocks = 0, bytes = 0;
  // Every count exactly; the bytes may differ by what strings and text meshes of varying length
  // take (a name drawn for the new match, the hands' labels), never by a block that outlived
  // its scene.
  bool operator==(const Footprint& o) const {
    return objects == o.objects && routines == o.routines && canvases == o.canvases && posted == o.posted &&
           pointers == o.pointers && colliders == o.colliders && renderComponents == o.renderComponents &&
           cameras == o.cameras && blocks == o.blocks && std::llabs(bytes - o.bytes) <= kByteSlack;
  }
  static constexpr int64_t kByteSlack = 4096;
};

std::ostream& operator<<(std::ostream& out, const Footprint& f) {
  return out << "{objects " << f.objects << ", routines " << f.routines << ", canvases " << f.canvases
             << ", posted " << f.posted << ", pointers " << f.pointers << ", colliders " << f.colliders
             << ", render components " << f.renderComponents << ", cameras " << f.cameras << ", heap blocks "
             << f.blocks << ", heap bytes " << f.bytes << "}";
}

}  // namespace

TEST_F(FlowTest, TenRestartsLeaveNothingBehind) {
  constexpr int kRestarts = 10;
  constexpr int kSettleFrames = 3;  // the match runs a little before the next restart
  ColdStart();
  std::vector<Footprint> after;
  after.reserve(kRestarts);
  for (int i = 0; i < kRestarts; ++i) {
    ASSERT_TRUE(RestartGame(true)) << "restart " << i;
    StepUntilLoaded();
    t.Step(kSettleFrames);
    ASSERT_EQ(engine::Time::TimeScale(), 1);
    ASSERT_NE(PauseMenu::instance, nullptr);
    PauseMenu::instance->Show();  // its canvas and buttons take part too
    t.Step();
    // The silent backend keeps every sound it was asked to play; each match's music adds to
    // that record, which is the test's, not the scene's.
    t.GetRuntime().Audio().Silent()->ClearHistory();
    Footprint f;
    f.blocks = allocation_counter::InUse();
    f.bytes = allocation_counter::BytesInUse();
    f.objects = World().ObjectCount();
    f.routines = World().Routines().RunningCount();
    f.canvases = t.GetRuntime().Interface().CanvasCount();
    f.posted = t.GetRuntime().Interface().PostedCount();
    f.pointers = t.GetRuntime().Interface().PointerCount();
    f.colliders = t.Physics().ColliderCount();
    f.renderComponents = t.GetRuntime().GetRenderer().ComponentCount();
    f.cameras = t.GetRuntime().GetRenderer().CameraCount();
    after.push_back(f);
  }
  for (int i = 2; i < kRestarts; ++i) EXPECT_EQ(after[i], after[1]) << "restart " << i << " against restart 1";
  // The loading screen and the open pause menu at least; the match scene adds its own.
  EXPECT_GE(after[1].objects, 2u);
  EXPECT_GE(after[1].canvases, 1u);
}
