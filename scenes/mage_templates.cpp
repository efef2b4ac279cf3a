// The two casters' templates ("Mage", "CastleMage", with their casting pose) and the shield
// they raise, "DeflectShield": a translucent dome with its collider on the root, which the
// cast puts on the side's deflect layer, and the three particle effects whose colours the
// cast sets per side (child 0, 0 → 0, 0 → 0 → 0). Values from content/deflect_shield.json.
#include <memory>
#include <string>
#include <vector>

#include "effects/disable_timer.h"
#include "platform/assets/asset_library.h"
#include "platform/physics/collider.h"
#include "platform/render/animator.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "scenes/scene_file.h"
#include "scenes/scene_registry.h"
#include "scenes/unit_kind_templates.h"
#include "scenes/unit_templates.h"
#include "units/castle_unit.h"
#include "units/deflect.h"
#include "units/mage.h"

using namespace engine;

namespace {

constexpr char kShieldFile[] = "deflect_shield.json";
constexpr char kShield[] = "DeflectShield";

// `colours` must never be empty, since its first and last entries are read directly. `size` and
// `lifetime` are upper ends of the ranges the particles draw from.
struct Effect {
  std::vector<Color> colours;
  float rate, size, lifetime;
};

// The staff raised over the head and brought down.
void AddCastingPose(SceneObject& root) {
  // Needs the unit's body in place, as the animator is found through its children.
  auto* animator = root.GetChild(Unit::kBodyPivotChild)->GetChild(Unit::kModelChild)->GetBehaviour<Animator>();
  if (!animator || !animator->Controller()) return;
  // The state goes into a copy, so whatever else uses the original controller doesn't gain it.
  auto controller = std::make_shared<AnimatorController>(*animator->Controller());
  AnimationClip cast;
  cast.length = 0.8f;
  cast.loop = false;
  // Here the pose is the start and the rest is the end: the clip opens with the staff already
  // raised and tilted 20 degrees, then lowers it.
  cast.tracks.push_back(AnimationTrack::Blend("Gear", {{0, 0.25f, 0}, {0, 0, 20}, {1, 1, 1}}, {}));
  controller->AddState("SpellDeflect", cast);
  animator->SetController(controller);
}

void BuildShield(SceneObject& root) {
  SceneFile file = SceneFile::Open(kShieldFile);
  const float radius = file.Number("radius", 2.2f, 0.2f, 10);
  const float domeAlpha = file.Number("domeAlpha", 0.22f, 0, 1);
  // Built-in values for the three effects, replaced field by field by the file's.
  std::vector<Effect> effects{{{{0.55f, 0.85f, 1, 1}, {0.2f, 0.45f, 1, 1}}, 40, 0.35f, 0.9f},
                              {{{0.85f, 0.95f, 1, 1}, {0.35f, 0.6f, 1, 1}}, 25, 0.2f, 1.2f},
                              {{{0.3f, 0.5f, 1, 1}, {0.1f, 0.2f, 0.8f, 1}}, 12, 0.6f, 1.5f}};
  // A wrong count is reported but doesn't stop the build: the loop below still goes over exactly
  // these three entries.
  if (file.Count("effects") != effects.size()) file.Problem("effects", "must hold exactly 3 effects");
  for (size_t i = 0; i < effects.size(); ++i) {
    const std::string at = "effects." + std::to_string(i);
    Effect& e = effects[i];
    std::vector<Color> colours;
    for (size_t k = 0; k < file.Count(at + ".colours"); ++k)
      colours.push_back(file.Colour(at + ".colours." + std::to_string(k), e.colours.front()));
    // An effect without colours in the file keeps its built-in ones, so the list stays non-empty
    // for the gradient and the dome's tint.
    if (!colours.empty()) e.colours = colours;
    e.rate = file.Number(at + ".rate", e.rate, 0, 500);
    e.size = file.Number(at + ".size", e.size, 0.01f, 5);
    e.lifetime = file.Number(at + ".lifetime", e.lifetime, 0.05f, 10);
  }
  file.CheckUnread();
  file.Report();

  root.AddBehaviour<DisableTimer>();
  // The same radius scales the dome below, so what is seen matches what is hit.
  root.AddBehaviour<SphereCollider>(radius)->SetTrigger(true);
  // Each effect is the child of the one before: the cast finds them by that chain.
  SceneObject* parent = &root;
  for (size_t i = 0; i < effects.size(); ++i) {
    SceneObject* o = root.GetWorld().CreateObject("Effect " + std::to_string(i), parent);
    ParticleSettings s;
    s.looping = true;
    s.playOnEnable = true;
    s.startLifetime = {effects[i].lifetime * 0.7f, effects[i].lifetime};
    s.startSpeed = {0.05f, 0.3f};
    s.startSize = {effects[i].size * 0.6f, effects[i].size};
    s.rateOverTime = effects[i].rate;
    // The sparks ride the dome's skin.
    s.shape = ParticleShape::Hemisphere;
    // Each effect sits 8% of the radius further in: 2.2, 2.024 and 1.848 for a radius of 2.2. This
    // keeps the layers apart.
    s.shapeRadius = radius * (1 - 0.08f * static_cast<float>(i));
    std::vector<ColorKey> keys;
    // Colours are spaced evenly from 0 to 1; a lone colour goes at 0, avoiding a division by zero.
    for (size_t k = 0; k < effects[i].colours.size(); ++k)
      keys.push_back({effects[i].colours.size() > 1 ? static_cast<float>(k) / static_cast<float>(effects[i].colours.size() - 1) : 0,
                      effects[i].colours[k]});
    std::string error;
    // Particles fade in over the first fifth of their life and out over the rest, so none pops
    // into view.
    Gradient::Create(keys, {{0, 0}, {0.2f, 0.9f}, {1, 0}}, s.colorOverLifetime, error);
    s.useColorOverLifetime = true;
    o->AddBehaviour<ParticleSystem>(s);
    parent = o;
  }
  // Created after the effects, so that the first effect stays the root's child 0.
  SceneObject* dome = root.GetWorld().CreateObject("Dome", &root);
  const auto mesh = [] { return Mesh::Sphere(1, 24); };
  AssetLibrary* assets = AssetLibrary::Current();
  // The factory is added only if the name is still free, so later shields reuse the entry. Without
  // a library the shield makes its own mesh.
  if (assets && !assets->Has<Mesh>("Spell/Dome")) assets->AddFactory<Mesh>("Spell/Dome", mesh);
  // The dome takes the last colour of the first effect, with its opacity replaced by `domeAlpha`.
  const Color tint = effects[0].colours.back();
  dome->AddBehaviour<MeshRenderer>(assets ? assets->Get<Mesh>("Spell/Dome") : mesh(),
                                   std::make_shared<Material>(ShaderKind::UnlitTransparent,
                                                              Color{tint.r, tint.g, tint.b, domeAlpha}));
  // The mesh is a unit sphere shared by shields of any size, so the radius is applied as scale.
  dome->SetLocalScale(Vec3::One() * radius);
}

// Shared by both casters, which differ only in behaviour type and look. The casting pose comes
// last because it extends the animator of the finished body.
template <class Caster>
void BuildCaster(SceneObject& root, const char* look) {
  BuildUnitBody(root, look, *root.AddBehaviour<Caster>());
  AddCastingPose(root);
}

const RegisterTemplate kShieldTemplate{kShield, BuildShield};

}  // namespace

void BuildMage(SceneObject& root) { BuildCaster<Mage>(root, "Mage"); }
void BuildCastleMage(SceneObject& root) { BuildCaster<Castle_Mage>(root, "CastleMage"); }
