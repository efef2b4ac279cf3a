/*
 * Fills a World with sample objects whose meshes, textures and tone are generated in code.
 * BuildDemoScene runs once: it lays out the interface through BuildDemoInterface, then adds the
 * camera, the battlefield and the sound. From then on the behaviours move things frame by frame:
 * Orbit carries the fireball, whose trail follows it, and CooldownSweep drives the card's material
 * from the running time until a tap resets its offset.
 */
#include "app/desktop/demo_scene.h"

#include <cmath>
#include <memory>

#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/render/animator.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/trail_renderer.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/input.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"

using namespace engine;

namespace {

// Flies in a circle so its trail shows.
class Orbit : public Behaviour {
 public:
  // The angle starts at 0 and grows by `speed` radians per second, so the fireball's 1.5 gives a
  // lap of 2 pi / 1.5, about 4.2 seconds.
  Orbit(Vec3 centre, float radius, float speed) : centre_(centre), radius_(radius), speed_(speed) {}
  void OnUpdate() override {
    angle_ += speed_ * Time::DeltaTime();
    // Height runs on twice the angle: the path rises and falls twice a lap, 0.3 at most to either
    // side of the centre, and still closes after one turn.
    Object().SetPosition(centre_ + Vec3{std::cos(angle_) * radius_, 0.3f * std::sin(angle_ * 2), std::sin(angle_) * radius_});
  }

 private:
  Vec3 centre_;
  float radius_, speed_, angle_ = 0;
};

// Runs the card icon's cooldown sweep on its own material copy, as the hand's cards do.
class CooldownSweep : public Behaviour {
 public:
  // `icon` is dereferenced at once and not kept, so it must not be null here.
  explicit CooldownSweep(Image* icon) : material_(icon->CopyMaterial()) {}
  void OnUpdate() override {
    const double t = Time::TimeSinceStart() + offset_;
    // One sweep lasts 3 seconds and the value is the fraction done: t = 4.5 gives fmod(1.5, 1) =
    // 0.5.
    material_->SetFloat(Material::CooldownId(), static_cast<float>(std::fmod(t / 3.0, 1.0)));
    // The colour flag alternates between sweeps: t = 1.5 gives 0.5, so it is on; t = 4.5 gives
    // 1.5, so it is off. The pair repeats every 6 seconds.
    material_->SetFloat(Material::ColorOnId(), std::fmod(t / 3.0, 2.0) < 1 ? 1.0f : 0.0f);
  }
  // Cancels the time elapsed so far, so t counts from 0 again and the next update starts a sweep
  // with the colour on.
  void Restart() { offset_ = -Time::TimeSinceStart(); }

 private:
  std::shared_ptr<Material> material_;
  double offset_ = 0;
};

// Both anchors get the same point, which pins the element to one spot of its parent, so `size` is
// its own size and not an addition to a stretched one.
RectTransform* Element(World& world, SceneObject* parent, const char* name, Vec2 anchor, Vec2 position, Vec2 size) {
  RectTransform* rt = RectTransform::Ensure(*world.CreateObject(name, parent));
  rt->SetAnchors(anchor, anchor);
  rt->SetSizeDelta(size);
  rt->SetAnchoredPosition(position);
  return rt;
}

// The demo's interface, laid out for the 1920 x 1080 reference: a half-filled bar, a clock
// and a card icon whose cooldown runs; tapping the card restarts its sweep.
void BuildDemoInterface(World& world) {
  SceneObject* canvas = world.CreateObject("Interface");
  canvas->AddBehaviour<Canvas>();
  canvas->AddBehaviour<CanvasScaler>();

  RectTransform* back = Element(world, canvas, "Bar", {0, 1}, {340, -70}, {600, 60});
  back->Object().AddBehaviour<Image>()->SetColor({0, 0, 0, 0.6f});
  // Ten units smaller than the bar each way and centred in it, which leaves a border of 5 on every
  // side.
  RectTransform* fillRect = Element(world, &back->Object(), "Fill", {0.5f, 0.5f}, {0, 0}, {590, 50});
  Image* fill = fillRect->Object().AddBehaviour<Image>();
  fill->SetColor({0.2f, 0.8f, 0.3f, 1});
  fill->SetType(ImageType::Filled);
  fill->SetFillMethod(UiFillMethod::Horizontal);
  fill->SetFillAmount(0.5f);

  Text* clock = Element(world, canvas, "Clock", {0.5f, 1}, {0, -80}, {400, 120})->Object().AddBehaviour<Text>();
  clock->SetText("0:59");
  clock->SetFontSize(96);
  clock->SetAlignment(UiTextAnchor::MiddleCenter);

  auto tex = Texture::Create(32, 32);
  // The parity of the 8-pixel cell decides the colour: pixel (9, 3) is in cell 1 + 0, odd, so
  // orange; (9, 9) is in 1 + 1, even, so red.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) tex->SetPixel(x, y, ((x / 8 + y / 8) % 2) ? Color{0.9f, 0.6f, 0.2f} : Color{0.7f, 0.2f, 0.1f});
  RectTransform* cardRect = Element(world, canvas, "Card", {1, 1}, {-150, -160}, {180, 240});
  Image* card = cardRect->Object().AddBehaviour<Image>();
  card->SetSprite(Sprite::Create(tex));
  auto* sweep = cardRect->Object().AddBehaviour<CooldownSweep>(card);
  // The listener holds a plain pointer, so the sweep must live as long as the button can be
  // clicked; both sit on the card object.
  cardRect->Object().AddBehaviour<Button>()->onClick.AddListener([sweep] { sweep->Restart(); });
}

// Each call makes a new material, so recolouring one object leaves the others alone.
std::shared_ptr<Material> Lit(Color c) {
  auto m = std::make_shared<Material>(ShaderKind::Lit);
  m->SetMainColor(c);
  return m;
}

}  // namespace

void BuildDemoScene(World& world, Renderer&, AudioSystem&) {
  BuildDemoInterface(world);

  SceneObject* cam = world.CreateObject("Main Camera");
  cam->SetPosition({0, 7, -14});
  cam->LookAt({0, 0, 0});
  cam->AddBehaviour<Camera>()->SetBackgroundColor({0.45f, 0.62f, 0.85f, 1});

  world.CreateObject("Ground")->AddBehaviour<MeshRenderer>(Mesh::Plane({40, 20}), Lit({0.35f, 0.55f, 0.3f}));
  for (int side = 0; side < 2; ++side) {
    SceneObject* castle = world.CreateObject(side ? "Castle P2" : "Castle P1");
    castle->SetPosition({side ? 9.0f : -9.0f, 2, 0});
    castle->AddBehaviour<MeshRenderer>(Mesh::Box({2, 4, 6}), Lit({0.6f, 0.6f, 0.65f}));
  }

  // A little squad: one merged body mesh per unit, walking with a bob.
  auto controller = std::make_shared<AnimatorController>();
  AnimationClip move;
  move.length = 0.6f;
  // The track's "Body" matches the name of each unit's child object below, so the two names must
  // change together.
  move.tracks.push_back(AnimationTrack::Swing("Body", {0, 0, 6}, {0, 0.12f, 0}, 2));
  controller->AddState("Move", move);
  auto body = Mesh::Merge({{Mesh::Capsule(0.3f, 1.2f), Mat4::Translation({0, 0.6f, 0}), Color::White()},
                           {Mesh::Sphere(0.25f), Mat4::Translation({0, 1.45f, 0}), {1, 0.85f, 0.7f, 1}},
                           {Mesh::Cone(0.2f, 0.4f), Mat4::Translation({0, 1.8f, 0}), Color::White()}});
  for (int i = 0; i < 6; ++i) {
    SceneObject* unit = world.CreateObject("Grunt");
    // x runs from -4 in steps of 0.9 while z cycles through three rows: i = 4 stands at x = -0.4,
    // z = -0.5.
    unit->SetPosition({-4.0f + i * 0.9f, 0, -2.0f + (i % 3) * 1.5f});
    SceneObject* model = world.CreateObject("Body", unit);
    model->AddBehaviour<MeshRenderer>(body, Lit(i % 2 ? Color{0.2f, 0.4f, 0.9f} : Color{0.9f, 0.25f, 0.2f}));
    auto* animator = unit->AddBehaviour<Animator>(controller);
    // Spreads the starting phases over one cycle so the squad does not bob in unison; unit 3
    // starts halfway, at 0.5.
    animator->Play("Move", 0, i / 6.0f);
    animator->Update(0);
  }

  SceneObject* sphere = world.CreateObject("Sphere");
  sphere->SetPosition({3, 1, 1});
  sphere->AddBehaviour<MeshRenderer>(Mesh::Sphere(1, 24), Lit(Color::Blue()));

  auto* line = world.CreateObject("Sight Line")->AddBehaviour<LineRenderer>();
  std::vector<Vec3> arc;
  for (int k = 0; k < 20; ++k) {
    float x = -8 + k * 0.8f;
    // A parabola in x + 8: it leaves y = 3 at x = -8 and peaks near 3.61 at x = -4.5.
    arc.push_back({x, 3 + 0.35f * (x + 8) - 0.05f * (x + 8) * (x + 8), 0});
  }
  line->SetPositions(arc);
  line->SetWidth(0.12f);
  Gradient g;
  std::string err;
  Gradient::Create({{0, Color::White()}, {1, {1, 0.9f, 0.2f}}}, {{0, 1}, {1, 0.3f}}, g, err);
  line->SetColorGradient(g);

  SceneObject* bolt = world.CreateObject("Fireball");
  bolt->AddBehaviour<Orbit>(Vec3{0, 3, 2}, 3, 1.5f);
  bolt->AddBehaviour<MeshRenderer>(Mesh::Sphere(0.2f), Lit({1, 0.5f, 0.1f}));
  auto* trail = bolt->AddBehaviour<TrailRenderer>();
  // At the orbit's 1.5 radians per second, 0.6 seconds of trail covers 0.9 radians, about a
  // seventh of the circle.
  trail->SetTime(0.6f);
  trail->SetStartWidth(0.3f);
  Gradient tg;
  Gradient::Create({{0, {1, 0.8f, 0.2f}}, {1, {1, 0.2f, 0}}}, {{0, 1}, {1, 0}}, tg, err);
  trail->SetColorGradient(tg);

  ParticleSettings smoke;
  smoke.looping = true;
  smoke.duration = 1;
  smoke.rateOverTime = 30;
  smoke.bursts = {{0, 20}};
  smoke.startSpeed = {0.5f, 1.5f};
  smoke.startLifetime = {0.8f, 1.4f};
  smoke.startSize = {0.3f, 0.6f};
  smoke.shape = ParticleShape::Cone;
  // Negative gravity makes the smoke drift upwards.
  smoke.gravity = -0.5f;
  smoke.useColorOverLifetime = true;
  Gradient::Create({{0, {1, 0.7f, 0.3f}}, {1, {0.4f, 0.4f, 0.4f}}}, {{0, 1}, {1, 0}}, smoke.colorOverLifetime, err);
  SceneObject* chimney = world.CreateObject("Smoke");
  chimney->SetPosition({-9, 4, 0});
  chimney->AddBehaviour<ParticleSystem>(smoke)->Play();

  auto flag = Texture::Create(16, 8, {0.9f, 0.9f, 0.2f, 1});
  SceneObject* banner = world.CreateObject("Banner");
  banner->SetPosition({9, 5, 0});
  banner->SetEulerAngles({0, 0, 0});
  auto sprite = Sprite::Create(flag, {0, 0, 16, 8}, {0, 0});
  // At 8 pixels per unit the 16 x 8 texture becomes a banner 2 units wide and 1 high.
  sprite->pixelsPerUnit = 8;
  banner->AddBehaviour<SpriteRenderer>()->SetSprite(sprite);

  SceneObject* music = world.CreateObject("Music");
  auto* src = music->AddBehaviour<AudioSource>();
  src->SetClip(AudioClip::Tone(220, 1.5f, 0.05f, 22050, "demo tone"));
  src->SetLoop(true);
  src->Play();
}
