// The ballistics of "GameScene": the accuracy curves on the Tools object, each side's aim guide
// on its castle's child 5, and the projectile templates the pools copy (one per Projectile.Id,
// named as content/pools.json names them), all with their looks from content/ballistics.json.
#include <memory>
#include <string>
#include <vector>

#include "ballistics/aim_help.h"
#include "ballistics/castle_rock.h"
#include "ballistics/projectile.h"
#include "ballistics/trajectory_tools.h"
#include "effects/particle_unit.h"
#include "effects/sound_unit.h"
#include "match/enum_names.h"
#include "match/gvar.h"
#include "match/player.h"
#include "match/tools.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/render/line_renderer.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/trail_renderer.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "scenes/battlefield_names.h"
#include "scenes/scene_file.h"
#include "scenes/scene_registry.h"

using namespace engine;

namespace {

constexpr const char* kBallisticsFile = "ballistics.json";
constexpr int kAimHelpChild = 5;
constexpr Color kWood{0.5f, 0.33f, 0.18f, 1};
constexpr Color kShadow{0, 0, 0, 0.35f};

// ReadLook passes these initial values along with the keys it looks up. A trailTime of 0 means
// that the projectile is built without a trail.
struct Look {
  float colliderRadius = 0.1f;
  float length = 0.5f;
  float thickness = 0.03f;
  Color tip{0.75f, 0.76f, 0.8f, 1};
  float trailTime = 0;
};

// The keys contain the id's name, so the length of an id named "Sword" is looked up as
// "projectiles.Sword.length".
Look ReadLook(SceneFile& file, ProjectileId id) {
  const std::string at = std::string("projectiles.") + ToString(id) + ".";
  Look look;
  look.colliderRadius = file.Number(at + "colliderRadius", look.colliderRadius, 0.01f, 2);
  look.length = file.Number(at + "length", look.length, 0.01f, 5);
  look.thickness = file.Number(at + "thickness", look.thickness, 0.005f, 2);
  look.tip = file.Colour(at + "tip", look.tip);
  look.trailTime = file.Number(at + "trail", look.trailTime, 0, 5);
  return look;
}

// Indexed by the value of ProjectileId. BuildBallistics fills the table and BuildProjectile reads
// it, so a template built earlier than that would get the default look. The vector is never
// resized, which keeps references to its elements valid.
std::vector<Look>& Looks() {
  static std::vector<Look> looks(kProjectileIdCount);
  return looks;
}

bool IsRound(ProjectileId id) { return id == ProjectileId::CastleRock || id == ProjectileId::DragonFireball; }

// The model lies along +x, the projectile's flight axis; the side colour tints its shaft.
std::shared_ptr<const Mesh> ModelMesh(ProjectileId id, const Look& l) {
  // A round projectile is a single sphere as wide as the thickness; its length and tip colour play
  // no part in the mesh.
  if (IsRound(id)) return Mesh::Merge({{Mesh::Sphere(l.thickness / 2, 12), Mat4::Identity(), Color::White()}});
  // A turn of -90 degrees about z carries +y onto +x, which lays the upright parts along the
  // flight axis.
  const Mat4 alongX = Mat4::TRS({}, Quat::Euler(0, 0, -90), Vec3::One());
  // With a length of 0.5 the tip takes 0.1 and the shaft 0.4, and the cone is moved 0.2 along x,
  // half the shaft's length. The cone gets the full thickness where the shaft gets half, so it
  // stands out around it.
  const float tip = l.length * 0.2f;
  return Mesh::Merge({{Mesh::Cylinder(l.thickness / 2, l.length - tip, 6), alongX, Color::White()},
                      {Mesh::Cone(l.thickness, tip, 6),
                       Mat4::Translation({(l.length - tip) / 2, 0, 0}) * alongX, l.tip}});
}

// Every copy of a kind, pooled or grown mid-match, draws the same meshes: they are made for
// the kind's first copy after the looks are read, built when first drawn, and never change.
struct KindMeshes {
  std::shared_ptr<const Mesh> model, shadow;
};

std::vector<KindMeshes>& Meshes() {
  static std::vector<KindMeshes> meshes(kProjectileIdCount);
  return meshes;
}

const KindMeshes& MeshesOf(ProjectileId id, const Look& look) {
  KindMeshes& kind = Meshes()[static_cast<int>(id)];
  // The look is captured by value because the mesh is built later, when the table may already hold
  // other looks.
  if (!kind.model) kind.model = Mesh::Deferred([id, look] { return ModelMesh(id, look); });
  // The castle rock is the one kind with a shadow; for the others this mesh stays null. With a
  // thickness of 1 the rock has a radius of 0.5 and its shadow 0.6, so the disc is a little wider
  // than the rock.
  if (id == ProjectileId::CastleRock && !kind.shadow)
    kind.shadow = Mesh::Deferred([radius = look.thickness * 0.6f] { return Mesh::Cylinder(radius, 0.005f, 16); });
  return kind;
}

// White, fading from 0.6 to nothing along the trail; the same for every kind.
const Gradient& TrailFade() {
  static const Gradient fade = [] {
    Gradient g;
    std::string error;
    Gradient::Create({{0, Color::White()}, {1, Color::White()}}, {{0, 0.6f}, {1, 0}}, g, error);
    return g;
  }();
  return fade;
}

struct Sounds {
  AudioManager::Sound launch, ground, unit, castle;
};

// Bolts and rocks have sounds of their own. The remaining kinds, the sword, dagger and fireball
// among them, share the arrow's, and so would a newly added id.
Sounds SoundsOf(ProjectileId id) {
  using S = AudioManager::Sound;
  switch (id) {
    case ProjectileId::CastleBolt:
      return {S::BoltLaunch, S::BoltHitGround, S::BoltHitUnit, S::BoltHitCastle};
    case ProjectileId::CastleRock:
      return {S::TrebuchetLaunch, S::TrebuchetHitGround, S::TrebuchetHitUnit, S::TrebuchetHitCastle};
    default:
      return {S::ArrowLaunch, S::ArrowHitGround, S::ArrowHitUnit, S::ArrowHitCastle};
  }
}

void AddEffects(SceneObject& root, ProjectileId id, Projectile& projectile) {
  using L = ParticleManager::Layer;
  const std::vector<L> layers{L::Terrain, L::P1Unit, L::P2Unit, L::P1CastleUnit, L::P2CastleUnit, L::P1Castle, L::P2Castle};
  const Sounds s = SoundsOf(id);
  auto* sound = root.AddBehaviour<SoundUnit>();
  sound->enableSound = s.launch;
  sound->triggerLayers = layers;
  // Laid out in step with `layers`: terrain, the four unit layers, then the two castles. A change
  // to one list needs the same change in the other.
  sound->triggerSounds = {s.ground, s.unit, s.unit, s.unit, s.unit, s.castle, s.castle};
  // The index is looked up when the function is called, since it is not set while the template is
  // built. The reference stays good as long as the projectile does, and both behaviours sit on the
  // same object.
  sound->projectilePlayerIndex = [&projectile] { return projectile.playerIndex; };
  using P = ParticleManager::Particle;
  auto* particles = root.AddBehaviour<ParticleUnit>();
  // The rock has its own effect on the ground and shares the shock wave on castles with the
  // fireball; other kinds puff on both. The unit layers get no particles from here.
  const P ground = id == ProjectileId::CastleRock ? P::RockCollision : P::MiniPuff;
  const P castle = IsRound(id) ? P::ShockWave : P::MiniPuff;
  particles->triggerLayers = {L::Terrain, L::P1Castle, L::P2Castle};
  particles->triggerParticles = {ground, castle, castle};
  particles->projectilePlayerIndex = [&projectile] { return projectile.playerIndex; };
}

// The kind is a template parameter, so each instance is a plain function that can be registered by
// itself, and the parts special to one kind are chosen at compile time.
template <ProjectileId kId>
void BuildProjectile(SceneObject& root) {
  const Look& look = Looks()[static_cast<int>(kId)];
  World& world = root.GetWorld();
  root.SetLayer(GVar::LAYER_PROJECTILES);
  root.SetBody(true);
  auto* collider = root.AddBehaviour<SphereCollider>(look.colliderRadius);
  collider->SetTrigger(true);

  const KindMeshes& meshes = MeshesOf(kId, look);
  SceneObject* model = world.CreateObject("Model", &root);
  model->AddBehaviour<MeshRenderer>(meshes.model, std::make_shared<Material>(ShaderKind::Lit, Color::White()));
  if (look.trailTime > 0) {
    SceneObject* trailObject = world.CreateObject("Trail", model);
    // Places the trail at the rear end, half the length behind the centre: -0.25 for a length of
    // 0.5. As a child of the model it follows the model's movement and turning.
    trailObject->SetLocalPosition({-look.length / 2, 0, 0});
    auto* trail = trailObject->AddBehaviour<TrailRenderer>();
    trail->SetTime(look.trailTime);
    trail->SetStartWidth(look.thickness);
    trail->SetEndWidth(0);
    trail->SetColorGradient(TrailFade());
  }

  Projectile* projectile = nullptr;
  // The shared setup below goes through the base pointer, so CastleRock has to remain a kind of
  // Projectile.
  if constexpr (kId == ProjectileId::CastleRock) {
    projectile = root.AddBehaviour<CastleRock>();
    SceneObject* shadow = world.CreateObject("Shadow", &root);
    shadow->AddBehaviour<MeshRenderer>(meshes.shadow, std::make_shared<Material>(ShaderKind::UnlitTransparent, kShadow));
  } else {
    projectile = root.AddBehaviour<Projectile>();
  }
  if constexpr (kId == ProjectileId::DragonFireball) {
    SceneObject* flame = world.CreateObject("Flame", &root);
    ParticleSettings settings;
    // The fireball's sphere has no cone to colour, so its tip colour goes to the flame instead.
    settings.startColor = look.tip;
    flame->AddBehaviour<ParticleSystem>(settings);
  }
  projectile->id = kId;
  // Set for every kind, not just for the rock, and taken from the collider's radius, which can
  // differ from the drawn thickness.
  projectile->rockRadius = look.colliderRadius;
  // Needs the projectile to exist already, because the effects keep a reference to it.
  AddEffects(root, kId, *projectile);
}

// The template names must match content/pools.json; each kind is registered under its id's name.
const RegisterTemplate kCastleArrow{"CastleArrow", BuildProjectile<ProjectileId::CastleArrow>};
const RegisterTemplate kCastleBolt{"CastleBolt", BuildProjectile<ProjectileId::CastleBolt>};
const RegisterTemplate kCastleRockTemplate{"CastleRock", BuildProjectile<ProjectileId::CastleRock>};
const RegisterTemplate kArcherArrow{"ArcherArrow", BuildProjectile<ProjectileId::ArcherArrow>};
const RegisterTemplate kDragonFireball{"DragonFireball", BuildProjectile<ProjectileId::DragonFireball>};
const RegisterTemplate kSword{"Sword", BuildProjectile<ProjectileId::Sword>};
const RegisterTemplate kDagger{"Dagger", BuildProjectile<ProjectileId::Dagger>};

void BuildAimHelp(World& world, SceneFile& file, Player& player) {
  // An aim guide object already set on the player takes precedence; child 5 is the fallback.
  SceneObject* holder = player.aimHelp;
  if (!holder) {
    // Children are counted from 0, so index 5 needs at least six of them.
    if (player.Object().ChildCount() <= kAimHelpChild) {
      Log::Error("Ballistics: '" + player.Object().Name() + "' has no aim guide object (child 5)");
      return;
    }
    holder = player.Object().GetChild(kAimHelpChild);
  }
  const float width = file.Number("aimHelp.sightLineWidth", 0.08f, 0.005f, 1);
  // x is the opacity at the start of the sight line and y the opacity at its end; 0.9 and 0.25
  // make it fade along its length.
  const Vec2 alpha = file.Vector2("aimHelp.sightAlpha", {0.9f, 0.25f});
  const Color lane = file.Colour("aimHelp.laneColour", {1, 1, 1, 0.35f});
  const float halfLength = file.Number("aimHelp.laneHalfLength", 6, 0.5f, 50);

  auto* aim = holder->AddBehaviour<AimHelp>();
  aim->player = &player;
  std::string error;
  Gradient::Create({{0, Color::White()}, {1, Color::White()}}, {{0, alpha.x}, {1, alpha.y}}, aim->sightBaseGradient,
                   error);
  // The opacity goes in as two equal alpha keys, so the lane line, unlike the sight line, does not
  // fade.
  Gradient::Create({{0, lane}, {1, lane}}, {{0, lane.a}, {1, lane.a}}, aim->laneBaseGradient, error);

  SceneObject* sight = world.CreateObject("Sight Line", holder);
  aim->sightLine = sight->AddBehaviour<LineRenderer>();
  aim->sightLine->SetWidth(width);
  aim->sightLine->SetSharedMaterial(std::make_shared<Material>(ShaderKind::UnlitTransparent, Color::White()));

  SceneObject* laneObject = world.CreateObject("Lane Target Line", holder);
  aim->laneTargetLine = laneObject->AddBehaviour<LineRenderer>();
  aim->laneTargetLine->SetUseWorldSpace(false);
  // The points are relative to the lane object, so moving that object moves the whole line. A half
  // length of 6 makes it 12 long, and the 0.02 lifts it slightly above the object's origin.
  aim->laneTargetLine->SetPositions({{0, 0.02f, -halfLength}, {0, 0.02f, halfLength}});
  // The width is the game's own aim area and not a setting of the looks file, so the drawn lane
  // matches that constant.
  aim->laneTargetLine->SetWidth(GVar::projectileAimAreaWidth);
  aim->laneTargetLine->SetSharedMaterial(std::make_shared<Material>(ShaderKind::UnlitTransparent, Color::White()));
  // A ring of eight marks, so its turning shows.
  const auto ring = [] {
    std::vector<Mesh::Part> marks;
    for (int i = 0; i < 8; ++i) {
      const float a = static_cast<float>(i) * 45;
      // The marks sit on a circle of radius 0.5, and the extra 90 degrees turn the long side of
      // each along the circle. Mark 0 lies at (0.5, 0) pointing along y, and mark 2, at 90
      // degrees, lies at (0, 0.5) pointing along x.
      marks.push_back({Mesh::Box({0.12f, 0.04f, 0.01f}),
                       Mat4::TRS(Quat::Euler(0, 0, a) * Vec3{0.5f, 0, 0}, Quat::Euler(0, 0, a + 90), Vec3::One()),
                       Color::White()});
    }
    return Mesh::Merge(marks);
  };
  SceneObject* circle = world.CreateObject("Aim Circle", laneObject);
  // Raised by the ring's own radius, so its lowest mark is centred at the height of the lane
  // object.
  circle->SetLocalPosition({0, 0.5f, 0});
  aim->aimCircleSprite = circle->AddBehaviour<MeshRenderer>(Mesh::Deferred(ring),
                                                            std::make_shared<Material>(ShaderKind::Unlit, Color::White()));
  // Nothing is aimed yet: the marker and its circle show from the first drag on.
  aim->laneTargetLine->SetEnabled(false);
  aim->aimCircleSprite->SetEnabled(false);
}

void BuildBallistics(World& world) {
  SceneFile file = SceneFile::Open(kBallisticsFile);
  // Covers every id from 0 up to the count, so no entry keeps a look from an earlier build of the
  // scene.
  for (int i = 0; i < kProjectileIdCount; ++i) Looks()[i] = ReadLook(file, static_cast<ProjectileId>(i));
  // The looks may have changed with the file: the meshes are made again from them.
  for (KindMeshes& kind : Meshes()) kind = {};

  if (SceneObject* toolsObject = world.FindObject(BattlefieldNames::kTools)) {
    auto* trajectory = toolsObject->AddBehaviour<TrajectoryTools>();
    // The curve the behaviour already has is passed in with the key, so the lookup has to come
    // after the behaviour is added.
    trajectory->accuracySpreadCurve = file.PhaseCurve("accuracySpreadCurve", trajectory->accuracySpreadCurve);
    trajectory->accuracyDistanceCurve = file.PhaseCurve("accuracyDistanceCurve", trajectory->accuracyDistanceCurve);
    if (Tools* tools = toolsObject->GetBehaviour<Tools>()) tools->trajectoryTools = trajectory;
  } else {
    Log::Error("Ballistics: no Tools object; the accuracy curves are straight lines");
  }
  // A side without its object or its Player is passed over without a message, and the other side
  // still gets its aim guide.
  for (int side = 0; side < 2; ++side) {
    if (SceneObject* o = world.FindObject(BattlefieldNames::Player(side))) {
      if (Player* player = o->GetBehaviour<Player>()) BuildAimHelp(world, file, *player);
    }
  }
  // These two calls stay behind the last lookup, which is made for the second aim guide, so that
  // they cover everything the build has asked the file for.
  file.CheckUnread();
  file.Report();
}

// After the match's objects (the Tools object) at 200, beside the pools.
const RegisterSceneContribution kBallistics{std::string(GVar::GameScene), 300, "Ballistics", BuildBallistics};

}  // namespace
