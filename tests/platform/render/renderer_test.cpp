/*
 * Scenes are built in a World, stepped, and judged by the renderer's counters for batches,
 * instances, vertices and draws, so these tests need no display or GL context. A world is made
 * current before objects are created in it, a renderer is attached, and Step then runs the frame
 * that fills Stats. Other tests leave the renderer out and check the geometry and arithmetic of
 * lines, trails, cameras and meshes directly. LogCapture turns bad input into something countable:
 * the call must leave a log line and a usable object behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/glyph_atlas.h"
#include "platform/render/text_metrics.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/render/trail_renderer.h"
#include "platform/scene/input.h"
#include "platform/scene/world.h"

using namespace engine;

namespace {

// A world with a headless renderer and one camera at (0, 0, -10) looking along +z.
class RenderFixture : public ::testing::Test {
 protected:
  // The world becomes current and the screen size is set before the renderer is attached and the
  // first object exists. The camera registers through the attached renderer, so tests can go
  // straight to adding meshes and stepping.
  RenderFixture() {
    world.MakeCurrent();
    Input::SetScreenSize(800, 600);
    renderer.Attach(world);
    SceneObject* c = world.CreateObject("Camera");
    c->SetPosition({0, 0, -10});
    camera = c->AddBehaviour<Camera>();
  }

  // The object belongs to the world, so the returned pointer is good until that object is
  // destroyed. Layer n is matched against bit n of a camera's culling mask.
  MeshRenderer* AddMesh(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat, Vec3 at, int layer = 0) {
    SceneObject* o = world.CreateObject("Part");
    o->SetPosition(at);
    o->SetLayer(layer);
    return o->AddBehaviour<MeshRenderer>(std::move(mesh), std::move(mat));
  }

  // Members are destroyed in reverse order, so the renderer goes while its world still stands.
  World world;
  Renderer renderer;
  Camera* camera = nullptr;
};

}  // namespace

TEST_F(RenderFixture, InstancesOfOneMeshAndMaterialShareADrawWhateverTheirColour) {
  auto box = Mesh::Box();
  auto mat = std::make_shared<Material>(ShaderKind::Lit);
  for (int i = 0; i < 50; ++i) {
    // The integer division makes five rows of ten: x runs from -5 to 4 and y from -2 to 2. At z =
    // 5 they are 15 units ahead of the camera, so none is lost to the frustum and the instance
    // count can be exact.
    MeshRenderer* r = AddMesh(box, mat, {(i % 10) - 5.0f, (i / 10) - 2.0f, 5});
    // Side colours are per-object copies; they must not split the batch.
    r->GetMaterial().SetMainColor(i % 2 ? Color::Red() : Color::Blue());
  }
  world.Step(0.016f);
  EXPECT_EQ(renderer.Stats().meshBatches, 1);
  EXPECT_EQ(renderer.Stats().meshInstances, 50);

  AddMesh(Mesh::Sphere(), mat, {0, 0, 5});  // another mesh: its own draw
  auto textured = std::make_shared<Material>(ShaderKind::Lit);
  textured->SetMainTexture(Texture::Create(2, 2, Color::Green()));
  AddMesh(box, textured, {1, 0, 5});  // another texture: its own draw
  world.Step(0.016f);
  // The fifty boxes, the sphere and the textured box make three batches. There are no lines,
  // particles or interface here, so the total of draw calls is the same three.
  EXPECT_EQ(renderer.Stats().meshBatches, 3);
  EXPECT_EQ(renderer.Stats().drawCalls, 3);
}

TEST_F(RenderFixture, CullingMaskViewportsAndFrustumDecideWhatEachCameraDraws) {
  auto box = Mesh::Box();
  auto mat = std::make_shared<Material>();
  AddMesh(box, mat, {0, 0, 5}, 3);
  AddMesh(box, mat, {0, 0, -50}, 0);  // behind the camera
  // Bit 3 admits the box on layer 3; the one on layer 0 is rejected by its layer before its place
  // behind the camera matters.
  camera->SetCullingMask(1u << 3);
  world.Step(0.016f);
  EXPECT_EQ(renderer.Stats().meshInstances, 1);

  // Now the mask rejects the front box and admits the one behind, which the frustum then drops.
  // One culled instance, not two, shows that an object refused by the mask is not counted as
  // culled.
  camera->SetCullingMask(1u << 0);
  world.Step(0.016f);
  EXPECT_EQ(renderer.Stats().meshInstances, 0);
  EXPECT_EQ(renderer.Stats().culledInstances, 1);

  // Split screen: a second camera, each in its half.
  camera->SetCullingMask(0xFFFFFFFFu);
  // Both cameras stand at the same place and see the front box, so one object counts as two
  // instances, one for each view.
  camera->SetRect({0, 0, 0.5f, 1});
  SceneObject* c2 = world.CreateObject("Camera2");
  c2->SetPosition({0, 0, -10});
  c2->AddBehaviour<Camera>()->SetRect({0.5f, 0, 0.5f, 1});
  world.Step(0.016f);
  EXPECT_EQ(renderer.Stats().views, 2);
  EXPECT_EQ(renderer.Stats().meshInstances, 2);
  int x, y, w, h;
  c2->GetBehaviour<Camera>()->PixelRect(800, 600, x, y, w, h);
  // The rect is a share of the screen: x is 0.5 * 800 = 400, the width the same, and the height 1
  // * 600.
  EXPECT_EQ(x, 400);
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 600);
}

TEST_F(RenderFixture, InactiveDisabledAndDestroyedComponentsLeaveTheRenderer) {
  auto box = Mesh::Box();
  auto mat = std::make_shared<Material>();
  MeshRenderer* a = AddMesh(box, mat, {0, 0, 5});
  MeshRenderer* b = AddMesh(box, mat, {1, 0, 5});
  MeshRenderer* c = AddMesh(box, mat, {2, 0, 5});
  EXPECT_EQ(renderer.ComponentCount(), 3);
  a->Object().SetActive(false);
  b->SetEnabled(false);
  world.Destroy(&c->Object());  // still drawn in the frame it is marked, gone after
  world.Step(0.016f);
  EXPECT_EQ(renderer.ComponentCount(), 0);
  // Stats describe the latest frame, and the step before could still draw the destroyed object, so
  // a second step is needed before the count must be zero.
  world.Step(0.016f);
  EXPECT_EQ(renderer.Stats().meshInstances, 0);
  // Reactivating brings back the first box alone: the second is still disabled and the third is
  // gone.
  a->Object().SetActive(true);
  world.Step(0.016f);
  EXPECT_EQ(renderer.Stats().meshInstances, 1);
}

TEST(Renderer, TakesUpObjectsMadeBeforeItAndOutlivesOrPrecedesItsWorld) {
  World world;
  world.MakeCurrent();
  world.CreateObject("cam")->AddBehaviour<Camera>();
  // Both components exist before any renderer does, so Attach has to find them in the world. The
  // null material must be accepted too.
  world.CreateObject("box")->AddBehaviour<MeshRenderer>(Mesh::Box(), nullptr);
  {
    // The inner scope ends the renderer's life before the world's, the reverse of the fixture's
    // order.
    Renderer renderer;
    renderer.Attach(world);
    // Cameras are counted apart from drawable components, hence one of each.
    EXPECT_EQ(renderer.ComponentCount(), 1);
    EXPECT_EQ(renderer.CameraCount(), 1);
  }
  // The renderer went first: the components must not reach for it.
  world.Step(0.016f);
  world.Destroy(world.FindObject("box"));
  world.Step(0.016f);
}

TEST_F(RenderFixture, LinesTrailsAndParticlesBatchByShaderAndTexture) {
  for (int i = 0; i < 5; ++i) {
    auto* line = world.CreateObject("Line")->AddBehaviour<LineRenderer>();
    // Three points give two segments, and a segment is two triangles, or six vertices.
    line->SetPositions({{0, 0, 5}, {1, 0, 5}, {2, 1, 5}});
  }
  for (int i = 0; i < 3; ++i) {
    auto* ps = world.CreateObject("Burst")->AddBehaviour<ParticleSystem>();
    ps->Object().SetPosition({0, 0, 5});
    ps->Emit(10);
  }
  world.Step(0.016f);
  // One draw for all lines, one for all particles.
  EXPECT_EQ(renderer.Stats().worldBatches, 2);
  // The lines give 5 * 2 * 6 = 60 vertices. The three bursts of ten give 30 particles of six
  // vertices, 180 more, for 240 in all.
  EXPECT_EQ(renderer.Stats().worldVertices, 5 * 2 * 6 + 30 * 6);
}

TEST(LineRenderer, RibbonFollowsPointsWithWidthsAndGradientColours) {
  World world;
  world.MakeCurrent();
  auto* line = world.CreateObject("Line")->AddBehaviour<LineRenderer>();
  line->SetPositions({{0, 0, 0}, {2, 0, 0}});
  line->SetStartWidth(1);
  line->SetEndWidth(0.5f);
  Gradient g;
  std::string err;
  ASSERT_TRUE(Gradient::Create({{0, Color::Red()}, {1, Color::Blue()}}, {}, g, err));
  line->SetColorGradient(g);
  WorldGeometryBuilder out;
  // The view is written out by hand: an eye ten units back on z, followed by the x, y and z axes.
  // No camera or renderer is needed to build the ribbon.
  line->AppendGeometry(out, {{1, 0, -10}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  ASSERT_EQ(out.Entries().size(), 1u);
  // Vertex 0 lies at the start of the line and vertex 1 at its end. A width of 1 puts an edge 0.5
  // from the centre line and a width of 0.5 puts it 0.25 away; fabs leaves open on which side.
  const auto& v = out.Entries()[0].vertices;
  ASSERT_EQ(v.size(), 6u);
  // Seen from -z, the ribbon spreads along y: full width at the start, half at the end.
  EXPECT_NEAR(std::fabs(v[0].position.y), 0.5f, 1e-5f);
  EXPECT_NEAR(std::fabs(v[1].position.y), 0.25f, 1e-5f);
  EXPECT_EQ(v[0].color, Color::Red());
  EXPECT_EQ(v[1].color, Color::Blue());

  LogCapture log;
  // Index 5 is past the two points and a negative count is meaningless. Either call warns once and
  // leaves the points as they were.
  line->SetPosition(5, {1, 1, 1});
  line->SetPositionCount(-1);
  EXPECT_EQ(log.Count(LogLevel::Warning), 2);
  EXPECT_EQ(line->PositionCount(), 2);
}

// A bolt with a trail of `seconds` that takes a point every 0.05 of flight.
TrailRenderer* BoltTrail(World& world, SceneObject*& bolt, float seconds) {
  world.MakeCurrent();
  bolt = world.CreateObject("Bolt");
  auto* trail = bolt->AddBehaviour<TrailRenderer>();
  trail->SetTime(seconds);
  // The callers move the bolt 0.2 a frame, four times this minimum, so a flying frame is always
  // long enough to drop a point.
  trail->SetMinVertexDistance(0.05f);
  return trail;
}

TEST(TrailRenderer, DropsPointsWhileEmittingAndLetsThemAgeOut) {
  World world;
  SceneObject* o = nullptr;
  TrailRenderer* trail = BoltTrail(world, o, 0.1f);
  for (int i = 0; i < 5; ++i) {
    o->SetPosition({i * 0.2f, 0, 0});
    world.Step(0.02f);
  }
  // The first point is four steps old here, 0.08 seconds against a life of 0.1, so none of the
  // five has expired yet.
  EXPECT_EQ(trail->PointCount(), 5);
  trail->SetEmitting(false);
  // Ten steps are 0.2 seconds, twice the trail's life, and nothing new is added meanwhile.
  for (int i = 0; i < 10; ++i) world.Step(0.02f);
  EXPECT_EQ(trail->PointCount(), 0);
  // Reuse from a pool: switched off and on, no streak back to the old place.
  trail->SetEmitting(true);
  world.Step(0.02f);
  // Deactivation empties the trail at once, without waiting for a step.
  o->SetActive(false);
  EXPECT_EQ(trail->PointCount(), 0);
}

TEST(TrailRenderer, KeepsEveryLivePointWhileItsStorageWrapsAndGrows) {
  World world;
  SceneObject* o = nullptr;
  TrailRenderer* trail = BoltTrail(world, o, 0.3f);
  int frame = 0;
  // The frame number is captured by reference and carries on between calls, so the bolt flies on
  // from where it was instead of jumping back to the start.
  auto fly = [&](int frames) {
    for (int i = 0; i < frames; ++i, ++frame) {
      o->SetPosition({frame * 0.2f, 0, 0});
      world.Step(0.02f);
    }
  };
  // About 15 points live at a time, dropped at the front and added at the back long enough
  // for the oldest to sit anywhere in storage; then a longer life makes it grow from there.
  fly(200);
  const int steady = trail->PointCount();
  // A life of 0.3 seconds at 0.02 a step is 15 points. The point whose age is right at the limit
  // may fall either way through rounding, hence the tolerance of one.
  EXPECT_NEAR(steady, 15, 1);
  trail->SetTime(2);
  fly(50);
  // Fifty steps add one second, so even the oldest point is about 1.3 seconds old, well inside the
  // new life of 2. Nothing may expire, which makes this count exact.
  EXPECT_EQ(trail->PointCount(), steady + 50);
  trail->SetTime(0.3f);
  // One step has to drop all the points that the shorter life makes too old, about fifty at once,
  // not one a frame.
  fly(1);
  EXPECT_NEAR(trail->PointCount(), steady, 1) << "the oldest go first, whatever their place in storage";
}

// A trail drops a point by comparing the square of the step with SquareReaching(the minimum)
// instead of its root with the minimum: the two compares must agree for every step, those at
// the boundary above all, for any minimum (tiny, huge, zero, negative, infinite, NaN).
TEST(TrailRenderer, TheSquaredStepCompareAgreesWithTheDistanceCompare) {
  // The fixed seed makes a failing step come up again on the next run.
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-1, 1);
  const float inf = std::numeric_limits<float>::infinity();
  // The list reaches the ends of the float range: 1e-40 squares to zero, 1.8446743e19 squares to
  // just under the largest float, and 3e30 squares to infinity. Simply using m * m as the
  // threshold would go wrong at such ends.
  const float minimums[] = {0.1f, 0.05f, 0.3333f, 1, 7.5f, 1e-20f, 1e-40f, 1.8446743e19f, 3e30f,
                            std::numeric_limits<float>::max(), inf, 0.0f, -0.0f, -1, std::nanf("")};
  for (const float m : minimums) {
    // The threshold stands for the least square whose rounded root reaches m. For 3e30 no finite
    // square does, and for NaN both compares have to be false throughout.
    const float threshold = TrailRenderer::SquareReaching(m);
    std::vector<float> squares{0.0f, inf, std::nanf(""), std::numeric_limits<float>::denorm_min()};
    for (float near : {m * m, threshold}) {
      float s = near;
      // Four floats down and then nine taken upward cover the value itself and four neighbours on
      // either side. At zero the steps down stay put, as the steps up do at infinity.
      for (int i = 0; i < 4; ++i) s = std::nextafter(s, 0.0f);
      for (int i = 0; i < 9; ++i, s = std::nextafter(s, inf)) squares.push_back(s);
    }
    for (const float s : squares) {
      EXPECT_EQ(s >= threshold, std::sqrt(s) >= m) << "minimum " << m << ", square " << s;
    }
  }
  // Steps of a trail's size, made the way the trail makes them, against its 0.1 default.
  const float threshold = TrailRenderer::SquareReaching(0.1f);
  for (int i = 0; i < 200000; ++i) {
    const Vec3 a{u(rng) * 20, u(rng) * 5, u(rng) * 10};
    // The longest step is 0.0578 * sqrt(3), about 0.1001, so the steps end right around the
    // minimum. Starting away from the origin adds the rounding that world positions bring.
    const Vec3 b = a + Vec3{u(rng), u(rng), u(rng)} * 0.0578f;
    // An assert stops at the first disagreement instead of reporting up to 200000 of them.
    ASSERT_EQ((a - b).SqrLength() >= threshold, Vec3::Distance(a, b) >= 0.1f) << i;
  }
}

TEST(Camera, ProjectsTheCentreAndRaysBackThroughIt) {
  World world;
  world.MakeCurrent();
  SceneObject* c = world.CreateObject("cam");
  c->SetPosition({0, 2, -10});
  auto* cam = c->AddBehaviour<Camera>();
  // The point is straight ahead of the camera, so it lands in the middle of the screen, and z is
  // its distance along the view, from -10 to 10.
  Vec3 s = cam->WorldToScreenPoint({0, 2, 10}, 800, 600);
  EXPECT_NEAR(s.x, 400, 1e-3f);
  EXPECT_NEAR(s.y, 300, 1e-3f);
  EXPECT_NEAR(s.z, 20, 1e-3f);
  Vec3 above = cam->WorldToScreenPoint({0, 3, 10}, 800, 600);
  // Screen y grows upward, so a higher point has a larger y.
  EXPECT_GT(above.y, 300);
  Vec3 right = cam->WorldToScreenPoint({1, 2, 10}, 800, 600);
  EXPECT_GT(right.x, 400);
  Vec3 origin, dir;
  cam->ScreenPointToRay({400, 300}, 800, 600, origin, dir);
  EXPECT_NEAR(dir.z, 1, 1e-4f);

  LogCapture log;
  cam->SetRect({-1, 0.5f, 3, 2});
  // The rect is cut to the screen: x from -1 to 2 becomes the full width, and of the height of 2
  // starting at 0.5 just 0.5 is left.
  EXPECT_EQ(cam->Rect(), (ViewportRect{0, 0.5f, 1, 0.5f}));
  cam->SetClipPlanes(5, 1);
  // The count covers both calls: cutting the rect and the near plane given beyond the far one make
  // one warning together.
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

TEST(Mesh, PrimitivesAreClosedAndMergedMeshesKeepEveryTriangle) {
  auto box = Mesh::Box({2, 4, 6});
  EXPECT_EQ(box->TriangleCount(), 12);
  // The size is the full extent, so the corner is at half of it.
  EXPECT_EQ(box->BoundsMax(), Vec3(1, 2, 3));
  for (auto m : {Mesh::Sphere(1, 12), Mesh::Capsule(0.5f, 2, 12), Mesh::Cylinder(0.5f, 2, 12), Mesh::Cone(0.5f, 1, 12)}) {
    EXPECT_GT(m->TriangleCount(), 12);
    EXPECT_LE(m->BoundsMax().y, 1.0001f);
  }
  auto merged = Mesh::Merge({{box, Mat4::Translation({10, 0, 0}), Color::Red()}, {Mesh::Plane(), Mat4{}, Color::White()}});
  // The box brings 12 triangles and the plane 2. The box's right side, at x = 1, moves by 10 to
  // 11.
  EXPECT_EQ(merged->TriangleCount(), 14);
  EXPECT_NEAR(merged->BoundsMax().x, 11, 1e-5f);
  EXPECT_EQ(merged->Vertices()[0].color, Color::Red());

  LogCapture log;
  Mesh bad;
  // Index 5 points past the single vertex, so the contents are refused whole and the mesh stays
  // empty.
  bad.Set({MeshVertex{}}, {0, 0, 5});
  EXPECT_EQ(bad.TriangleCount(), 0);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

TEST(Mesh, ADeferredMeshIsBuiltOnceWhenFirstReadAndReadsAsItsBuildWould) {
  int builds = 0;
  auto deferred = Mesh::Deferred([&] {
    ++builds;
    return Mesh::Box({2, 4, 6});
  });
  const uint64_t id = deferred->Id();
  // Asking for the id must not trigger the build.
  EXPECT_EQ(builds, 0);
  // Merged into a model before anything drew it: merging reads it.
  auto merged = Mesh::Merge({{deferred, Mat4::Translation({10, 0, 0}), Color::Red()}});
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(merged->TriangleCount(), 12);
  EXPECT_EQ(deferred->BoundsMin(), Vec3(-1, -2, -3));
  EXPECT_EQ(deferred->BoundsMax(), Vec3(1, 2, 3));
  const auto box = Mesh::Box({2, 4, 6});
  EXPECT_EQ(deferred->Indices(), box->Indices());
  ASSERT_EQ(deferred->Vertices().size(), box->Vertices().size());
  // The vertices are compared byte by byte. The size check before it is an assert because memcmp
  // would otherwise read past the shorter array.
  EXPECT_EQ(std::memcmp(deferred->Vertices().data(), box->Vertices().data(), box->Vertices().size() * sizeof(MeshVertex)), 0);
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(deferred->Id(), id);

  // Contents set before the first read replace the build, which never runs.
  auto replaced = Mesh::Deferred([&] {
    ++builds;
    return Mesh::Box();
  });
  replaced->Set({MeshVertex{}, MeshVertex{}, MeshVertex{}}, {0, 1, 2});
  EXPECT_EQ(replaced->TriangleCount(), 1);
  // The counter is shared with the first mesh, so it stays at that mesh's single build.
  EXPECT_EQ(builds, 1);
}

namespace {
// Submits a four-character text and an image over the same rectangle. The vertex count tells what
// was drawn: 6 for the image and 6 more for each glyph.
class OneText : public System, public UiDrawSource {
 public:
  void BuildDrawList(UiDrawList& list, int, int) override {
    UiText t;
    t.quad = {{{0, 0}, {0, 50}, {200, 50}, {200, 0}}};
    t.runs = {{U"0:59", 32, Color::White()}};
    list.AddText(t);
    UiImage i;
    i.quad = t.quad;
    list.AddImage(i);
  }
};
}  // namespace

TEST(Renderer, AMissingFontOrGlContextIsALogLineAndTheFrameGoesOn) {
  LogCapture log;
  EXPECT_EQ(CreateGlRenderBackend(640, 360, false), nullptr);
  EXPECT_TRUE(log.Has(LogLevel::Error, "Renderer: no current GL context"));

  // The renderer reads the variable while it is constructed, so it is set just before and removed
  // right after, and later tests do not inherit the bad path.
  setenv("SIEGELINE_FONT", "/nowhere/DejaVuSans.ttf", 1);
  World world;
  world.MakeCurrent();
  Renderer renderer;
  unsetenv("SIEGELINE_FONT");
  EXPECT_TRUE(log.Has(LogLevel::Error, "Font not found: /nowhere/DejaVuSans.ttf"));
  EXPECT_EQ(renderer.Atlas(), nullptr);
  // Without an atlas, text can still be measured, by the approximate metrics.
  EXPECT_EQ(dynamic_cast<const ApproximateTextMetrics*>(&TextMetrics::Current()) != nullptr, true);
  renderer.Attach(world);
  OneText ui;
  world.AddSystem(&ui);
  world.Step(0.016f);
  EXPECT_EQ(renderer.Stats().interfaceBatches, 1);  // the image; the text is skipped
  EXPECT_EQ(renderer.Stats().interfaceVertices, 6);

  if (!renderer.LoadFont(GlyphAtlas::kDefaultFontPath)) return;  // DejaVu not installed
  world.Step(0.016f);
  EXPECT_EQ(renderer.Stats().interfaceVertices, 6 + 4 * 6);  // four glyphs now
  EXPECT_EQ(renderer.Stats().interfaceBatches, 1);           // text and plain quads share the atlas
}

namespace {

// Counts every call a frame makes of its backend.
struct CountingBackend : HeadlessRenderBackend {
  // One total serves all the overrides, since the test asks just whether the backend was called at
  // all.
  int calls = 0;
  void BeginFrame() override { ++calls; }
  void BeginView(const RenderView&) override { ++calls; }
  void DrawMeshes(const MeshBatch&) override { ++calls; }
  void DrawWorld(const std::vector<WorldVertex>&, const WorldBatch&) override { ++calls; }
  void DrawWorldInterface(const std::vector<WorldInterfaceVertex>&, const InterfaceBatch&) override { ++calls; }
  void DrawInterface(const std::vector<InterfaceVertex>&, const InterfaceBatch&) override { ++calls; }
  void EndFrame() override { ++calls; }
};

}  // namespace

TEST(RendererDrawsNothing, NoViewWorkAndNoBackendCallsButEveryRegistrationAndTheScreenSize) {
  World world;
  world.MakeCurrent();
  Input::SetScreenSize(800, 600);
  auto owned = std::make_unique<CountingBackend>();
  // The renderer takes ownership in the next line, so the pointer for reading the counter is taken
  // first. It is good as long as the renderer lives.
  CountingBackend* backend = owned.get();
  Renderer renderer(std::move(owned));
  // Switched off before attaching, so no frame is drawn in between.
  renderer.SetDrawsFrames(false);
  renderer.Attach(world);
  SceneObject* eye = world.CreateObject("Camera");
  eye->SetPosition({0, 0, -10});
  eye->AddBehaviour<Camera>();
  auto mat = std::make_shared<Material>(ShaderKind::Lit);
  SceneObject* part = world.CreateObject("Part");
  part->AddBehaviour<MeshRenderer>(Mesh::Box(), mat);
  auto* line = world.CreateObject("Line")->AddBehaviour<LineRenderer>();
  line->SetPositions({{0, 0, 5}, {1, 1, 5}});
  EXPECT_EQ(renderer.CameraCount(), 1);
  EXPECT_EQ(renderer.ComponentCount(), 2);

  world.Step(0.016f);
  EXPECT_EQ(backend->calls, 0);
  EXPECT_EQ(renderer.Stats().views, 0);
  EXPECT_EQ(renderer.Stats().meshInstances, 0);
  Input::SetScreenSize(640, 480);
  world.Step(0.016f);
  EXPECT_EQ(renderer.ScreenWidth(), 640) << "the frame size still follows the screen";
  EXPECT_EQ(backend->calls, 0);
  part->SetActive(false);
  // Registration follows SetActive at once, with no step between, even while drawing is off.
  EXPECT_EQ(renderer.ComponentCount(), 1);
  part->SetActive(true);
  EXPECT_EQ(renderer.ComponentCount(), 2);

  // On again: the frame is what a renderer that always drew makes of the same scene.
  renderer.SetDrawsFrames(true);
  world.Step(0.016f);
  EXPECT_GT(backend->calls, 0);
  EXPECT_EQ(renderer.Stats().views, 1);
  EXPECT_EQ(renderer.Stats().meshInstances, 1);
  EXPECT_EQ(renderer.Stats().meshBatches, 1);
  EXPECT_GE(renderer.Stats().worldBatches, 1);
  renderer.Detach(world);
}
