// The presentation demo, until the game's own scenes exist: a small battlefield that shows
// each presentation mechanism (lit meshes, a merged model with a walk animation, lines,
// trails, particles, sprites, an interface with a cooldown icon, a fill bar and text, and a
// looping tone). Placements and colours come from content/demo_battlefield.json and
// content/demo_interface.json.
#include <cmath>
#include <memory>

#include "platform/audio/audio_source.h"
#include "platform/render/animator.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/trail_renderer.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object_template.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"
#include "scenes/interface_parts.h"
#include "scenes/scene_file.h"
#include "scenes/scene_registry.h"

using namespace engine;

namespace {

// Flies in a circle so its trail shows.
class Orbit : public Behaviour {
 public:
  Orbit(Vec3 centre, float radius, float speed) : centre_(centre), radius_(radius), speed_(speed) {}
  void OnUpdate() override {
    // The speed is in radians per second, so the default 1.5 closes a circle in about 4.2 seconds
    // at any frame rate; a negative speed flies the other way round.
    angle_ += speed_ * Time::DeltaTime();
    // The doubled angle makes the height rise and fall twice per turn, 0.3 to either side of the
    // centre.
    Object().SetPosition(centre_ + Vec3{std::cos(angle_) * radius_, 0.3f * std::sin(angle_ * 2), std::sin(angle_) * radius_});
  }

 private:
  Vec3 centre_;
  float radius_, speed_, angle_ = 0;
};

// Runs the card icon's cooldown sweep on its own material copy, as the hand's cards do.
class CooldownSweep : public Behaviour {
 public:
  // The material is copied at once, so the icon's Image has to exist before this behaviour is
  // added.
  explicit CooldownSweep(Image* icon) : material_(icon->CopyMaterial()) {}
  void OnUpdate() override {
    const double t = Time::TimeSinceStart() + offset_;
    // One sweep lasts three seconds, and the on flag flips with each sweep. At t = 4, t / 3 is
    // 1.33, which gives a cooldown of 0.33 with the flag at 0; at t = 7 it is 2.33, the same
    // cooldown with the flag at 1.
    material_->SetFloat(Material::CooldownId(), static_cast<float>(std::fmod(t / 3.0, 1.0)));
    material_->SetFloat(Material::ColorOnId(), std::fmod(t / 3.0, 2.0) < 1 ? 1.0f : 0.0f);
  }
  // Cancels the time run so far, so t counts from 0 again, in a sweep with the flag at 1. Tapped
  // at 10 seconds, the offset is -10, and at 11.5 seconds the sweep stands at 0.5.
  void Restart() { offset_ = -Time::TimeSinceStart(); }

 private:
  std::shared_ptr<Material> material_;
  double offset_ = 0;
};

// Makes a new material on each call, so recolouring one object leaves the others alone.
std::shared_ptr<Material> Lit(Color c) {
  auto m = std::make_shared<Material>(ShaderKind::Lit);
  m->SetMainColor(c);
  return m;
}

// The interface, laid out for the 1920 x 1080 reference: a part-filled bar, a clock and a
// card icon whose cooldown runs; tapping the card restarts its sweep.
void BuildDemoInterface(World& world) {
  SceneFile file = SceneFile::Open("demo_interface.json");
  const Vec2 barPosition = file.Vector2("bar.position", {340, -70});
  const Vec2 barSize = file.Vector2("bar.size", {600, 60});
  const Color barBack = file.Colour("bar.background", {0, 0, 0, 0.6f});
  const Color barFill = file.Colour("bar.fillColor", {0.2f, 0.8f, 0.3f, 1});
  const float fillAmount = file.Number("bar.fillAmount", 0.5f, 0, 1);
  const std::string clockText = file.Text("clock.text", "0:59");
  const Vec2 clockPosition = file.Vector2("clock.position", {0, -80});
  const int clockSize = file.WholeNumber("clock.fontSize", 96, 1, 400);
  const Vec2 cardPosition = file.Vector2("card.position", {-150, -160});
  const Vec2 cardSize = file.Vector2("card.size", {180, 240});
  const Color cardLight = file.Colour("card.lightColor", {0.9f, 0.6f, 0.2f, 1});
  const Color cardDark = file.Colour("card.darkColor", {0.7f, 0.2f, 0.1f, 1});
  // Read any new setting above this call, which can only take account of the reads made before it.
  file.CheckUnread();
  file.Report();

  SceneObject* canvas = world.CreateObject("Interface");
  canvas->AddBehaviour<Canvas>();
  canvas->AddBehaviour<CanvasScaler>();

  // The anchor {0, 1} is the canvas's top left corner, so the default offset goes right and down
  // from it.
  RectTransform* back = PlaceElement(world, canvas, "Bar", {0, 1}, barPosition, barSize);
  back->Object().AddBehaviour<Image>()->SetColor(barBack);
  // Centred and 10 smaller each way, the fill leaves a rim of 5 of the background showing: a bar
  // of 600 x 60 holds a fill of 590 x 50.
  RectTransform* fillRect = PlaceElement(world, &back->Object(), "Fill", {0.5f, 0.5f}, {0, 0}, barSize - Vec2{10, 10});
  Image* fill = fillRect->Object().AddBehaviour<Image>();
  fill->SetColor(barFill);
  fill->SetType(ImageType::Filled);
  fill->SetFillMethod(UiFillMethod::Horizontal);
  fill->SetFillAmount(fillAmount);

  Text* clock = PlaceElement(world, canvas, "Clock", {0.5f, 1}, clockPosition, {400, 120})->Object().AddBehaviour<Text>();
  clock->SetText(clockText);
  clock->SetFontSize(clockSize);
  clock->SetAlignment(UiTextAnchor::MiddleCenter);

  auto tex = Texture::Create(32, 32);
  // Whole-number division groups the pixels into squares of 8, four by four. Pixel (8, 0) gives 1
  // + 0, odd and light; pixel (8, 8) gives 1 + 1, even and dark.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) tex->SetPixel(x, y, ((x / 8 + y / 8) % 2) ? cardLight : cardDark);
  RectTransform* cardRect = PlaceElement(world, canvas, "Card", {1, 1}, cardPosition, cardSize);
  Image* card = cardRect->Object().AddBehaviour<Image>();
  card->SetSprite(Sprite::Create(tex));
  auto* sweep = cardRect->Object().AddBehaviour<CooldownSweep>(card);
  // The listener keeps a plain pointer to the sweep; button and sweep sit on the same card object
  // and so share its lifetime.
  cardRect->Object().AddBehaviour<Button>()->onClick.AddListener([sweep] { sweep->Restart(); });
}

// One walking unit: a merged body mesh under the root, animated from the root.
void BuildDemoGrunt(SceneObject& root) {
  auto controller = std::make_shared<AnimatorController>();
  AnimationClip move;
  move.length = 0.6f;
  // The track finds its target by name, so "Body" must match the child created below; the state
  // name "Move" must likewise match the one the battlefield plays.
  move.tracks.push_back(AnimationTrack::Swing("Body", {0, 0, 6}, {0, 0.12f, 0}, 2));
  controller->AddState("Move", move);
  // The head, of radius 0.25 at height 1.45, spans 1.2 to 1.7 and so rests on top of the 1.2 high
  // capsule. The white parts leave their tint to the material, which the battlefield replaces for
  // each unit.
  auto body = Mesh::Merge({{Mesh::Capsule(0.3f, 1.2f), Mat4::Translation({0, 0.6f, 0}), Color::White()},
                           {Mesh::Sphere(0.25f), Mat4::Translation({0, 1.45f, 0}), {1, 0.85f, 0.7f, 1}},
                           {Mesh::Cone(0.2f, 0.4f), Mat4::Translation({0, 1.8f, 0}), Color::White()}});
  // The body has to stay the root's first child, because the battlefield reaches its renderer
  // through GetChild(0).
  root.GetWorld().CreateObject("Body", &root)->AddBehaviour<MeshRenderer>(body, Lit(Color::White()));
  root.AddBehaviour<Animator>(controller);
}

// Reads all settings into locals before it creates the first object. The squad is the one part
// that relies on a template, "DemoGrunt", registered at the end.
void BuildDemoBattlefield(World& world) {
  SceneFile file = SceneFile::Open("demo_battlefield.json");
  const Vec3 cameraPosition = file.Vector3("camera.position", {0, 7, -14});
  const Vec3 cameraTarget = file.Vector3("camera.lookAt", {0, 0, 0});
  const Color sky = file.Colour("camera.background", {0.45f, 0.62f, 0.85f, 1});
  const Vec2 groundSize = file.Vector2("ground.size", {40, 20});
  const Color groundColour = file.Colour("ground.color", {0.35f, 0.55f, 0.3f, 1});
  struct CastlePlacement {
    std::string name;
    Vec3 position, size;
    Color color;
  };
  std::vector<CastlePlacement> castles;
  // Takes at most two castles, and fewer if the file lists fewer; a third entry is never read. The
  // fallbacks place entry 0 at x = -9 and entry 1 at x = 9.
  for (size_t i = 0, n = file.Count("castles"); i < n && i < 2; ++i) {
    const std::string at = "castles." + std::to_string(i);
    castles.push_back({file.Text(at + ".name", i ? "Castle P2" : "Castle P1"),
                       file.Vector3(at + ".position", {i ? 9.0f : -9.0f, 2, 0}), file.Vector3(at + ".size", {2, 4, 6}),
                       file.Colour(at + ".color", {0.6f, 0.6f, 0.65f, 1})});
  }
  const int squadCount = file.WholeNumber("squad.count", 6, 0, 100);
  const Vec3 squadFirst = file.Vector3("squad.first", {-4, 0, -2});
  const float squadSpacing = file.Number("squad.spacing", 0.9f, 0, 10);
  // The lower bound of 1 matters, since the squad loop divides by this number to find a unit's
  // row.
  const int squadRows = file.WholeNumber("squad.rows", 3, 1, 100);
  const float rowSpacing = file.Number("squad.rowSpacing", 1.5f, 0, 10);
  const Color squadColours[2] = {file.Colour("squad.colors.0", {0.9f, 0.25f, 0.2f, 1}),
                                 file.Colour("squad.colors.1", {0.2f, 0.4f, 0.9f, 1})};
  const Vec3 spherePosition = file.Vector3("sphere.position", {3, 1, 1});
  const float sphereRadius = file.Number("sphere.radius", 1, 0.01f, 100);
  const Color sphereColour = file.Colour("sphere.color", Color::Blue());
  const Vec3 orbitCentre = file.Vector3("fireball.orbitCentre", {0, 3, 2});
  const float orbitRadius = file.Number("fireball.orbitRadius", 3, 0, 100);
  const float orbitSpeed = file.Number("fireball.orbitSpeed", 1.5f, -100, 100);
  const Color fireColour = file.Colour("fireball.color", {1, 0.5f, 0.1f, 1});
  const Vec3 smokePosition = file.Vector3("smoke.position", {-9, 4, 0});
  const Vec3 bannerPosition = file.Vector3("banner.position", {9, 5, 0});
  const Color bannerColour = file.Colour("banner.color", {0.9f, 0.9f, 0.2f, 1});
  file.CheckUnread();
  file.Report();

  SceneObject* cam = world.CreateObject("Main Camera");
  cam->SetPosition(cameraPosition);
  cam->LookAt(cameraTarget);
  cam->AddBehaviour<Camera>()->SetBackgroundColor(sky);

  world.CreateObject("Ground")->AddBehaviour<MeshRenderer>(Mesh::Plane(groundSize), Lit(groundColour));
  for (const CastlePlacement& c : castles) {
    SceneObject* castle = world.CreateObject(c.name);
    castle->SetPosition(c.position);
    castle->AddBehaviour<MeshRenderer>(Mesh::Box(c.size), Lit(c.color));
  }

  for (int i = 0; i < squadCount; ++i) {
    // Each unit steps along x while its row cycles, which staggers the squad diagonally. With the
    // defaults unit 4 stands at x = -4 + 3.6 = -0.4, in row 4 % 3 = 1, at z = -2 + 1.5 = -0.5.
    const Vec3 at = squadFirst + Vec3{i * squadSpacing, 0, (i % squadRows) * rowSpacing};
    SceneObject* unit = world.Templates().Instantiate("DemoGrunt", at, Quat::Identity());
    // Without the template the unit is left out and the rest of the scene is still built.
    if (!unit) continue;
    // Colours alternate by unit, not by row: with three rows, units 0 and 3 share row 0 but differ
    // in colour.
    unit->GetChild(0)->GetBehaviour<MeshRenderer>()->SetSharedMaterial(Lit(squadColours[i % 2]));
    auto* animator = unit->GetBehaviour<Animator>();
    // Spreads the starting points over the clip so the squad does not walk in step: unit 3 of 6
    // starts at 0.5, which is 0.3 seconds into the 0.6 second clip. An empty squad never enters
    // the loop, so the count is not zero here.
    animator->Play("Move", 0, static_cast<float>(i) / static_cast<float>(squadCount));
    // A step of zero time lets the animator take up that starting pose without moving the clip on.
    animator->Update(0);
  }

  SceneObject* sphere = world.CreateObject("Sphere");
  sphere->SetPosition(spherePosition);
  sphere->AddBehaviour<MeshRenderer>(Mesh::Sphere(sphereRadius, 24), Lit(sphereColour));

  auto* line = world.CreateObject("Sight Line")->AddBehaviour<LineRenderer>();
  std::vector<Vec3> arc;
  // Samples a parabola from x = -8 to 7.2. It starts at height 3, peaks near 3.6 at x = -4.5 and
  // meets y = 0 at k = 15, where x = 4; the last four points lie below that.
  for (int k = 0; k < 20; ++k) {
    float x = -8 + k * 0.8f;
    arc.push_back({x, 3 + 0.35f * (x + 8) - 0.05f * (x + 8) * (x + 8), 0});
  }
  line->SetPositions(arc);
  line->SetWidth(0.12f);
  Gradient g;
  std::string err;
  // The first list holds colours by position along the line, the second opacity: white turns
  // yellow while the line fades to 0.3.
  Gradient::Create({{0, Color::White()}, {1, {1, 0.9f, 0.2f}}}, {{0, 1}, {1, 0.3f}}, g, err);
  line->SetColorGradient(g);

  SceneObject* bolt = world.CreateObject("Fireball");
  bolt->AddBehaviour<Orbit>(orbitCentre, orbitRadius, orbitSpeed);
  bolt->AddBehaviour<MeshRenderer>(Mesh::Sphere(0.2f), Lit(fireColour));
  auto* trail = bolt->AddBehaviour<TrailRenderer>();
  // At the default radius 3 and speed 1.5 the fireball covers about 4.5 units a second, so 0.6
  // seconds leave a trail of roughly 2.7 units.
  trail->SetTime(0.6f);
  trail->SetStartWidth(0.3f);
  Gradient tg;
  Gradient::Create({{0, {1, 0.8f, 0.2f}}, {1, {1, 0.2f, 0}}}, {{0, 1}, {1, 0}}, tg, err);
  trail->SetColorGradient(tg);

  ParticleSettings smoke;
  smoke.looping = true;
  smoke.duration = 1;
  // The steady 30 a second and the burst of 20 at the start of the one-second cycle add up to 50
  // particles per cycle.
  smoke.rateOverTime = 30;
  smoke.bursts = {{0, 20}};
  smoke.startSpeed = {0.5f, 1.5f};
  smoke.startLifetime = {0.8f, 1.4f};
  smoke.startSize = {0.3f, 0.6f};
  smoke.shape = ParticleShape::Cone;
  // Negative gravity pulls upward, so the smoke keeps rising.
  smoke.gravity = -0.5f;
  // Switches on the gradient filled in on the next line, which cools from orange to grey and fades
  // out completely.
  smoke.useColorOverLifetime = true;
  Gradient::Create({{0, {1, 0.7f, 0.3f}}, {1, {0.4f, 0.4f, 0.4f}}}, {{0, 1}, {1, 0}}, smoke.colorOverLifetime, err);
  SceneObject* chimney = world.CreateObject("Smoke");
  chimney->SetPosition(smokePosition);
  chimney->AddBehaviour<ParticleSystem>(smoke)->Play();

  auto flag = Texture::Create(16, 8, bannerColour);
  SceneObject* banner = world.CreateObject("Banner");
  banner->SetPosition(bannerPosition);
  auto sprite = Sprite::Create(flag, {0, 0, 16, 8}, {0, 0});
  // At 8 pixels per unit the 16 x 8 flag is 2 units wide and 1 high; its pivot {0, 0} puts the
  // banner's position at the flag's lower left corner.
  sprite->pixelsPerUnit = 8;
  banner->AddBehaviour<SpriteRenderer>()->SetSprite(sprite);

  SceneObject* music = world.CreateObject("Music");
  auto* src = music->AddBehaviour<AudioSource>();
  // 220 Hz for 1.5 seconds is exactly 330 waves, so the loop joins without a jump; keep the
  // product whole when changing either number.
  src->SetClip(AudioClip::Tone(220, 1.5f, 0.05f, 22050, "demo tone"));
  src->SetLoop(true);
  src->Play();
}

// After the game's scenes: the demo is not part of the game's build order.
const RegisterScene kDemoScene{"DemoScene", 1000};
const RegisterTemplate kDemoGrunt{"DemoGrunt", BuildDemoGrunt};
// Neither of these two steps looks up an object the other makes, so they do not depend on their
// order.
const RegisterSceneContribution kDemoBattlefield{"DemoScene", 100, "DemoBattlefield", BuildDemoBattlefield};
const RegisterSceneContribution kDemoInterface{"DemoScene", 200, "DemoInterface", BuildDemoInterface};

}  // namespace
