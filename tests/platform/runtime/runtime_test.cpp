// The shared runtime: its world has working physics, interface, renderer and sound, the
// caller's contact table decides which layers meet, and teardown frees the objects while the
// services they registered with still stand.
#include <gtest/gtest.h>

#include <array>

#include "platform/assets/asset_library.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/world.h"
#include "platform/scene/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/event_handlers.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

using namespace engine;

namespace {

// Three distinct layers, all below 32, so each has its own bit in a contact row and in a query
// mask.
constexpr int kTarget = 3;
constexpr int kProbe = 5;
constexpr int kOther = 7;

// Starts from an empty table, so only the listed pairs meet; an empty list gives a world in which
// no layers meet. Naming a pair in one order is enough, because the matrix is symmetric.
RuntimeOptions OptionsWith(std::initializer_list<std::pair<int, int>> touching) {
  RuntimeOptions options;
  options.contacts = ContactMatrix::Nothing();
  for (auto [a, b] : touching) options.contacts.Set(a, b, true);
  return options;
}

// Counts beginnings apart from continuations, so a test can tell one lasting contact from a
// contact that keeps starting again.
struct ContactLog : Behaviour {
  int begins = 0;
  int stays = 0;
  void OnContactBegin(Collider&) override { ++begins; }
  void OnContactStay(Collider&) override { ++stays; }
};

// The box is one unit wide and centred on the position, so it reaches 0.5 to each side; the
// overlap and ray distances in the tests rest on that.
SceneObject* Box(World& world, const char* name, int layer, Vec3 position, bool trigger) {
  SceneObject* o = world.CreateObject(name);
  o->SetLayer(layer);
  o->SetPosition(position);
  o->AddBehaviour<BoxCollider>(Vec3{1, 1, 1})->SetTrigger(trigger);
  return o;
}

}  // namespace

TEST(RuntimeTest, WorldHasEveryServiceAndIsCurrent) {
  Runtime runtime{RuntimeOptions{}};
  World& world = runtime.GetWorld();
  // Addresses are compared, not just presence: the lookup by type, the accessor and the current
  // pointer must all lead to the same instance.
  EXPECT_EQ(World::Current(), &world);
  EXPECT_EQ(world.FindSystem<PhysicsWorld>(), &runtime.Physics());
  EXPECT_EQ(world.FindSystem<Renderer>(), &runtime.GetRenderer());
  EXPECT_EQ(world.FindSystem<AudioSystem>(), &runtime.Audio());
  EXPECT_EQ(world.FindSystem<EventSystem>(), &runtime.Interface());
  EXPECT_EQ(world.FindSystem<AssetLibrary>(), &runtime.Assets());
  EXPECT_EQ(AssetLibrary::Current(), &runtime.Assets());
  EXPECT_STREQ(runtime.GetRenderer().Backend().Name(), "headless");
  EXPECT_NE(runtime.Audio().Silent(), nullptr);
  EXPECT_EQ(runtime.GetRenderer().ScreenWidth(), 1280);
  EXPECT_EQ(runtime.GetRenderer().ScreenHeight(), 720);
}

TEST(RuntimeTest, TriggerContactReachesTheBehaviourOnlyWhereTheTableSaysSo) {
  Runtime runtime(OptionsWith({{kTarget, kProbe}}));
  World& world = runtime.GetWorld();
  // The listener sits on the solid box while the probe is the trigger, so this also shows that the
  // contact is reported to the side that is not a trigger.
  auto* touched = Box(world, "Target", kTarget, {0, 0, 0}, false)->AddBehaviour<ContactLog>();
  Box(world, "Probe", kProbe, {0.5f, 0, 0}, true);
  // Its centre is 0.5 from Target in y, and 0.5 from Probe in both x and y. Both gaps are under
  // the box width of 1, so only the table can keep it silent.
  auto* ignored = Box(world, "Other", kOther, {0, 0.5f, 0}, false)->AddBehaviour<ContactLog>();

  world.Step(1.0f / 30);  // at least two fixed steps: a begin, then a stay
  // Exactly one begin, but at least one stay, since the number of fixed steps in the frame is not
  // pinned down.
  EXPECT_EQ(touched->begins, 1);
  EXPECT_GE(touched->stays, 1);
  // Layer 7 meets nothing: it overlaps both boxes and hears of neither.
  EXPECT_EQ(ignored->begins, 0);
  EXPECT_EQ(ignored->stays, 0);
}

TEST(RuntimeTest, QueriesOfTheCurrentWorldFindItsColliders) {
  // No layers meet in this world, yet the queries below must still find colliders: they filter by
  // the mask passed in, not by the contact table.
  Runtime runtime(OptionsWith({}));
  World& world = runtime.GetWorld();
  SceneObject* wall = Box(world, "Wall", kTarget, {5, 0, 0}, false);
  Box(world, "Crate", kOther, {0, 0, 3}, false);

  std::array<Collider*, 4> found{};
  ASSERT_EQ(Physics::OverlapBox({5, 0, 0}, {1, 1, 1}, found, Quat::Identity(), LayerBit(kTarget)), 1);
  EXPECT_EQ(&found[0]->Object(), wall);
  // The same box with the other layer's bit. The wall is filtered out, and the crate on that layer
  // is five units away along x.
  EXPECT_EQ(Physics::OverlapBox({5, 0, 0}, {1, 1, 1}, found, Quat::Identity(), LayerBit(kOther)), 0);

  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, 10, LayerBit(kTarget)));
  EXPECT_EQ(&hit.collider->Object(), wall);
  // The wall is centred at x = 5 and reaches 0.5 towards the ray, so its near face is at 4.5.
  EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
  // A range of 4.4 ends 0.1 short of that face, so the maximum distance must cut the ray off.
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, 4.4f, LayerBit(kTarget)));
}

namespace {
// Both flags start false, so a callback that never runs fails the test just like one that runs
// after a service has gone.
struct Teardown {
  bool disabledWithServices = false;
  bool destroyedWithServices = false;
};
// Looks the services up through the current world, as a behaviour would. A null current world
// counts as services gone, and the short circuit keeps it from being dereferenced.
bool ServicesStand() {
  World* w = World::Current();
  return w && w->FindSystem<PhysicsWorld>() && w->FindSystem<Renderer>() && w->FindSystem<AudioSystem>() &&
         w->FindSystem<EventSystem>();
}
// Holds a reference to the caller's record, which must therefore outlive the runtime that destroys
// this behaviour.
struct WatchesTeardown : Behaviour {
  explicit WatchesTeardown(Teardown& t) : seen(t) {}
  void OnDisable() override { seen.disabledWithServices = ServicesStand(); }
  void OnDestroy() override { seen.destroyedWithServices = ServicesStand(); }
  Teardown& seen;
};
}  // namespace

TEST(RuntimeTest, ObjectsGoBeforeTheServicesTheyUse) {
  // Declared outside the block so it is still alive when the runtime's destructor triggers the
  // callbacks that write to it.
  Teardown seen;
  {
    Runtime runtime{RuntimeOptions{}};
    SceneObject* root = runtime.GetWorld().CreateObject("Kept");
    // An object marked to survive loads must still go when the runtime does, together with its
    // child.
    runtime.GetWorld().KeepAcrossLoads(root);
    SceneObject* child = runtime.GetWorld().CreateObject("Child", root);
    child->AddBehaviour<BoxCollider>(Vec3{1, 1, 1});
    child->AddBehaviour<WatchesTeardown>(seen);
    runtime.GetWorld().Step(1.0f / 60);
  }
  EXPECT_TRUE(seen.disabledWithServices);
  EXPECT_TRUE(seen.destroyedWithServices);
}

TEST(RuntimeTest, ContactMatrixIsSymmetricAndIgnoresLayersOutOfRange) {
  ContactMatrix m = ContactMatrix::Nothing();
  m.Set(2, 30, true);
  EXPECT_TRUE(m.Get(30, 2));
  // A row is a bit mask of partner layers: setting 2 with 30 sets bit 30 in row 2.
  EXPECT_EQ(m.Row(2), 1u << 30);
  m.Set(-1, 4, true);
  m.Set(4, 32, true);
  // Layer 4 was the valid half of both calls, so a matrix that checked just one argument could
  // leave a bit here.
  EXPECT_EQ(m.Row(4), 0u);
  EXPECT_FALSE(m.Get(4, 32));
  // Cleared in the opposite order to the set. Both halves must go, or the comparison with an empty
  // matrix fails.
  m.Set(30, 2, false);
  EXPECT_EQ(m, ContactMatrix::Nothing());
  EXPECT_TRUE(ContactMatrix::Everything().Get(31, 0));
}

namespace {

struct ClickLog : Behaviour, IPointerClickHandler {
  int clicks = 0;
  void OnPointerClick(const PointerEventData&) override { ++clicks; }
};

}  // namespace

// A world nobody watches: everything registers as in a drawing one, nothing is prepared,
// and the interface still lays out and takes a tap.
TEST(RuntimeTest, AWorldThatDrawsNothingKeepsItsRegistrationsAndItsInterface) {
  // Input state is static and outlasts a test, so it is reset here and again at the end.
  Input::Reset();
  RuntimeOptions options;
  options.render = RenderChoice::None;
  Runtime runtime{options};
  World& world = runtime.GetWorld();
  Renderer& renderer = runtime.GetRenderer();
  EXPECT_FALSE(renderer.DrawsFrames());
  // Drawing nothing was asked for, so it must not be reported as a fallback.
  EXPECT_FALSE(runtime.FellBackToHeadless());
  EXPECT_EQ(renderer.ScreenWidth(), 1280);

  SceneObject* eye = world.CreateObject("Camera");
  eye->SetPosition({0, 0, -10});
  eye->AddBehaviour<Camera>();
  SceneObject* box = world.CreateObject("Box");
  box->AddBehaviour<MeshRenderer>(Mesh::Box(), std::make_shared<Material>(ShaderKind::Lit));
  SceneObject* canvas = world.CreateObject("Canvas");
  canvas->AddBehaviour<Canvas>();
  canvas->AddBehaviour<CanvasScaler>();
  SceneObject* panel = world.CreateObject("Panel", canvas);
  RectTransform* rect = RectTransform::Ensure(*panel);
  rect->SetSizeDelta({200, 200});
  panel->AddBehaviour<Image>();
  auto* log = panel->AddBehaviour<ClickLog>();
  EXPECT_EQ(renderer.CameraCount(), 1);
  EXPECT_EQ(renderer.ComponentCount(), 1);

  // The middle of the 1280 by 720 screen, where the 200 by 200 panel is expected to lie.
  const Vec2 centre{640, 360};
  // Press and release fall in separate steps, so the interface sees the touch held for a frame
  // before it ends. Both calls use the same touch id.
  Input::TouchDown(1, centre);
  world.Step(1 / 60.0f);
  Input::TouchUp(1, centre);
  world.Step(1 / 60.0f);
  EXPECT_EQ(log->clicks, 1);
  // One camera and one mesh are registered, so zeros here mean the frame was skipped, not that
  // there was nothing to show.
  EXPECT_EQ(renderer.Stats().views, 0);
  EXPECT_EQ(renderer.Stats().meshInstances, 0);
  EXPECT_EQ(renderer.Stats().drawCalls, 0);
  EXPECT_EQ(rect->ScreenRect().Center().x, 640) << "laid out without a draw";

  box->SetActive(false);
  EXPECT_EQ(renderer.ComponentCount(), 0) << "unregisters as always";
  box->SetActive(true);
  // Drawing can be switched on in a living world. The next step must find the camera and the
  // reactivated box through their registrations, giving one view and one mesh instance.
  renderer.SetDrawsFrames(true);
  world.Step(1 / 60.0f);
  EXPECT_EQ(renderer.Stats().views, 1);
  EXPECT_EQ(renderer.Stats().meshInstances, 1);
  Input::Reset();
}
