// The dragon's template and its two effect templates: "DragonBreath" (the flame, played from
// the mouth) and "DragonBreathVolume" (the burning ground, on the projectile layer so that it
// meets the units of both sides). Their values come from content/dragon.json.
#include <memory>
#include <string>
#include <vector>

#include "match/gvar.h"
#include "platform/physics/collider.h"
#include "platform/render/animator.h"
#include "platform/render/particle_system.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "scenes/scene_file.h"
#include "scenes/scene_registry.h"
#include "scenes/unit_kind_templates.h"
#include "scenes/unit_templates.h"
#include "units/breath_damage_collider.h"
#include "units/dragon.h"

using namespace engine;

namespace {

constexpr char kDragonFile[] = "dragon.json";
constexpr char kBreath[] = "DragonBreath";
constexpr char kBreathVolume[] = "DragonBreathVolume";

// In the model's space, whose forward axis is the nose.
constexpr Vec3 kMouth{0, 1.25f, 1.8f};
// Unlike the mouth, which hangs from the model, these two are set as local positions under the
// body mesh child. Move them in that object's space.
constexpr Vec3 kHead{0, 1.25f, 1.45f};
constexpr Vec3 kTail{0, 0.55f, -1.5f};

// The initial values double as fallbacks: the reader passes each one to the file as the value to
// use instead. `breathColours` has to stay non-empty here, because its first entry is the fallback
// for a colour read from the file.
struct DragonContent {
  Curve xMovement, yMovement, zMovement;
  float xMult = 6, yMult = 4, zMult = 1.2f;
  float curveTimeMin = 10, curveTimeMax = 10;
  float breathDamageInterval = 0.5f;
  float breathSpeed = 7, breathLifetime = 0.8f, breathRate = 90, breathConeAngle = 9;
  Vec2 breathSize{0.35f, 0.7f};
  std::vector<Color> breathColours{{1, 0.95f, 0.6f, 1}, {1, 0.55f, 0.1f, 1}, {0.7f, 0.12f, 0.05f, 1}};
};

// One read for the three templates, so that a field no one reads is reported.
DragonContent ReadDragonContent() {
  DragonContent c;
  SceneFile file = SceneFile::Open(kDragonFile);
  const Curve flat = Curve::Constant(0);
  c.xMovement = file.PhaseCurve("xMovement", flat, -1, 1);
  c.yMovement = file.PhaseCurve("yMovement", flat, -1, 1);
  c.zMovement = file.PhaseCurve("zMovement", flat, -1, 1);
  c.xMult = file.Number("xMult", c.xMult, 0, 20);
  c.yMult = file.Number("yMult", c.yMult, 0, 20);
  c.zMult = file.Number("zMult", c.zMult, 0, 20);
  // The two times are taken or refused as a pair, so the range kept is never reversed. With only
  // `curveTimeMin` set to 12, the maximum falls back to 10, the problem is recorded and both stay
  // at 10.
  const float lo = file.Number("curveTimeMin", c.curveTimeMin, 1, 120);
  const float hi = file.Number("curveTimeMax", c.curveTimeMax, 1, 120);
  if (lo <= hi) {
    c.curveTimeMin = lo;
    c.curveTimeMax = hi;
  } else {
    file.Problem("curveTimeMax", "is below curveTimeMin");
  }
  c.breathDamageInterval = file.Number("breathDamageInterval", c.breathDamageInterval, 0.02f, 10);
  c.breathSpeed = file.Number("breath.speed", c.breathSpeed, 0, 50);
  c.breathLifetime = file.Number("breath.lifetime", c.breathLifetime, 0.05f, 10);
  c.breathSize = file.Vector2("breath.size", c.breathSize);
  c.breathRate = file.Number("breath.rate", c.breathRate, 0, 1000);
  c.breathConeAngle = file.Number("breath.coneAngle", c.breathConeAngle, 0, 90);
  if (const size_t n = file.Count("breath.colours"); n > 0) {
    // Collected apart because the old list's first colour is still needed as the fallback while
    // reading. The file's list then replaces the defaults whole: one colour in the file means a
    // flame of one colour, not one followed by two defaults.
    std::vector<Color> colours;
    for (size_t i = 0; i < n; ++i)
      colours.push_back(file.Colour("breath.colours." + std::to_string(i), c.breathColours.front()));
    c.breathColours = colours;
  }
  // Has to stay after the last read, or fields read below it would count as unread.
  file.CheckUnread();
  file.Report();
  return c;
}

// Spreads the colours evenly over a particle's life: three land at 0, 0.5 and 1. A single colour
// sits at 0, which also avoids dividing by zero. Opacity falls from 0.9 to 0.6 at 0.7 of the life,
// then to nothing. If the gradient can't be made, the result is plain white without the fade.
Gradient FadingGradient(const std::vector<Color>& colours) {
  std::vector<ColorKey> keys;
  for (size_t i = 0; i < colours.size(); ++i)
    keys.push_back({colours.size() > 1 ? static_cast<float>(i) / static_cast<float>(colours.size() - 1) : 0, colours[i]});
  Gradient g;
  std::string error;
  return Gradient::Create(keys, {{0, 0.9f}, {0.7f, 0.6f}, {1, 0}}, g, error) ? g : Gradient::Solid(Color::White());
}

// The flame leaves along the mouth's forward axis (a cone emits along its local up).
void BuildBreath(SceneObject& root) {
  const DragonContent c = ReadDragonContent();
  // The root only leads: playing or stopping it plays or stops the flame and its embers.
  root.AddBehaviour<ParticleSystem>()->Settings().rateOverTime = 0;
  SceneObject* flame = root.GetWorld().CreateObject("Flame", &root);
  // A quarter turn about the right axis lays the cone's up along the root's forward.
  flame->SetLocalRotation(Quat::AngleAxis(90, Vec3::Right()));
  ParticleSettings s;
  s.looping = true;
  s.duration = 1;
  // The file's lifetime and speed are upper ends; each particle draws from 80% upward. With the
  // defaults that is 0.64 to 0.8 s at 5.6 to 7 units a second, so a flame reaches roughly 3.6 to
  // 5.6 units.
  s.startLifetime = {c.breathLifetime * 0.8f, c.breathLifetime};
  s.startSpeed = {c.breathSpeed * 0.8f, c.breathSpeed};
  // The vector is a smallest and a largest size, not a width and a height.
  s.startSize = {c.breathSize.x, c.breathSize.y};
  s.rateOverTime = c.breathRate;
  s.shape = ParticleShape::Cone;
  s.shapeRadius = 0.08f;
  s.coneAngle = c.breathConeAngle;
  s.useColorOverLifetime = true;
  s.colorOverLifetime = FadingGradient(c.breathColours);
  s.useSizeOverLifetime = true;
  s.sizeOverLifetime = Curve::Linear(0, 0.5f, 1, 1.8f);
  s.gravity = 2;
  flame->AddBehaviour<ParticleSystem>(s);
  // A child of the flame, so it inherits the quarter turn and needs no rotation of its own.
  SceneObject* embers = root.GetWorld().CreateObject("Embers", flame);
  // Copied once the flame's settings are complete, so colours, lifetime and speed match. With the
  // defaults the embers come at 27 a second in an 18 degree cone, against the flame's 90 and 9.
  ParticleSettings e = s;
  e.startSize = {0.06f, 0.12f};
  e.rateOverTime = c.breathRate * 0.3f;
  e.coneAngle = c.breathConeAngle * 2;
  e.useSizeOverLifetime = false;
  e.gravity = 4;
  embers->AddBehaviour<ParticleSystem>(e);
}

void BuildBreathVolume(SceneObject& root) {
  const DragonContent c = ReadDragonContent();
  root.SetLayer(GVar::LAYER_PROJECTILES);
  // A trigger reports overlaps without pushing the units it meets. Its size is fixed here, not
  // read from the content file.
  root.AddBehaviour<BoxCollider>(Vec3{1, 2, 2})->SetTrigger(true);
  root.AddBehaviour<BreathDamageCollider>()->damageInterval = c.breathDamageInterval;
}

// The states the flyer adds: the breath (head thrown forward), the fall with folded wings
// and the body lying where it landed. None poses the model itself: its turn is the weave's.
std::shared_ptr<AnimatorController> DragonController(const AnimatorController& common) {
  // States are added to a copy, so the controller passed in stays as it was.
  auto controller = std::make_shared<AnimatorController>(common);
  AnimationClip breath;
  breath.length = 0.6f;
  breath.loop = false;
  breath.tracks.push_back(AnimationTrack::Blend("Gear", {}, {{0, -0.1f, 0.15f}, {12, 0, 0}, {1, 1, 1}}));
  controller->AddState("Breath", breath);
  AnimationClip fall;
  fall.length = 0.8f;
  fall.loop = false;
  // The narrowed x scale is what folds the wings.
  fall.tracks.push_back(AnimationTrack::Blend("Gear", {}, {{0, -0.2f, 0}, {0, 0, 0}, {0.6f, 1, 1}}));
  controller->AddState("Death", fall);
  AnimationClip lying;
  lying.length = 0.5f;
  lying.loop = false;
  // Starts from the pose in which "Death" ends, offset -0.2 and x scale 0.6, so the gear doesn't
  // jump between the two states. Change both together.
  lying.tracks.push_back(AnimationTrack::Blend("Gear", {{0, -0.2f, 0}, {}, {0.6f, 1, 1}}, {{0, -0.5f, 0}, {0, 0, 8}, {0.6f, 1, 1}}));
  // The body sinks by 0.3 and rolls 8 degrees, just as the gear does in this clip, which keeps the
  // two together.
  lying.tracks.push_back(AnimationTrack::Blend("Body", {}, {{0, -0.3f, 0}, {0, 0, 8}, {1, 1, 1}}));
  controller->AddState("DeathEnd", lying);
  return controller;
}

// Adds a trigger sphere on its own child object, so it moves with `body`. The object holds the
// collider; the caller only gets a pointer to it.
SphereCollider* ExtraCollider(SceneObject& body, const char* name, Vec3 at, float radius) {
  SceneObject* o = body.GetWorld().CreateObject(name, &body);
  o->SetLocalPosition(at);
  auto* collider = o->AddBehaviour<SphereCollider>(radius);
  collider->SetTrigger(true);
  return collider;
}

// Constructing these constants registers the builders. The names are the ones `BuildDragon` hands
// to the dragon, so both sides share one constant.
const RegisterTemplate kBreathTemplate{kBreath, BuildBreath};
const RegisterTemplate kBreathVolumeTemplate{kBreathVolume, BuildBreathVolume};

}  // namespace

// The behaviour comes first because `BuildUnitBody` takes it, and the body comes before the
// lookups below, which go through its children without checking for null.
void BuildDragon(SceneObject& root) {
  auto* dragon = root.AddBehaviour<Dragon>();
  BuildUnitBody(root, "Dragon", *dragon);
  const DragonContent c = ReadDragonContent();
  dragon->xMovement = c.xMovement;
  dragon->yMovement = c.yMovement;
  dragon->zMovement = c.zMovement;
  dragon->xMult = c.xMult;
  dragon->yMult = c.yMult;
  dragon->zMult = c.zMult;
  dragon->curveTimeMin = c.curveTimeMin;
  dragon->curveTimeMax = c.curveTimeMax;
  // Passed by name; no breath object is created while the dragon is built.
  dragon->breathParticleTemplate = kBreath;
  dragon->breathDamageColliderTemplate = kBreathVolume;

  SceneObject* model = root.GetChild(Unit::kBodyPivotChild)->GetChild(Unit::kModelChild);
  SceneObject* body = model->GetChild(Unit::kBodyMeshChild);
  // The body lies along the nose.
  if (auto* capsule = root.GetChild(Unit::kColliderChild)->GetBehaviour<CapsuleCollider>())
    capsule->SetDirection(CapsuleCollider::ZAxis);
  dragon->additionalColliders = {ExtraCollider(*body, "Head Collider", kHead, 0.35f),
                                 ExtraCollider(*body, "Tail Collider", kTail, 0.3f)};
  // Hung on the model, so the point the breath is played from follows the model's turn.
  SceneObject* mouth = root.GetWorld().CreateObject("Mouth", model);
  mouth->SetLocalPosition(kMouth);
  dragon->shootPos = mouth;
  // A model without an animator or controller is left alone, and the dragon then lacks the three
  // added states.
  if (auto* animator = model->GetBehaviour<Animator>(); animator && animator->Controller())
    animator->SetController(DragonController(*animator->Controller()));
}
