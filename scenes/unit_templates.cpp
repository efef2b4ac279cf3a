// The object templates of the field units, one per unit card's template name: a model of
// simple solids per kind (the side-coloured body, the neutral gear: heads, weapons, wings),
// procedural walk and death poses, the collider, the shadow and the floating health bar, in
// the child layout the unit machine expects (docs/SCENES.md). Meshes are made once per kind
// and shared through the asset library.
#include "scenes/unit_templates.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/asset_library.h"
#include "platform/physics/collider.h"
#include "platform/render/animator.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "scenes/scene_registry.h"
#include "scenes/unit_kind_templates.h"
#include "units/giant.h"
#include "units/grunt.h"
#include "units/horse.h"
#include "units/knight.h"

using namespace engine;

namespace {

constexpr Color kSkin{0.93f, 0.78f, 0.62f, 1};
constexpr Color kOgreSkin{0.55f, 0.66f, 0.38f, 1};
constexpr Color kGiantSkin{0.74f, 0.62f, 0.52f, 1};
constexpr Color kSteel{0.72f, 0.74f, 0.78f, 1};
constexpr Color kWood{0.5f, 0.33f, 0.18f, 1};
constexpr Color kDark{0.2f, 0.18f, 0.16f, 1};
constexpr Color kHorseCoat{0.45f, 0.3f, 0.18f, 1};
constexpr Color kDragonScale{0.3f, 0.42f, 0.28f, 1};
constexpr Color kWing{0.55f, 0.2f, 0.15f, 1};
constexpr Color kGlow{0.6f, 0.9f, 1.0f, 1};
// White doubles as a marker: the corpse in BuildUnitBody turns every part of exactly this colour
// into kDark. That includes white gear such as the archer's bowstring, so a white gear part stays
// white on the living unit and turns dark on the corpse.
constexpr Color kWhite{1, 1, 1, 1};

using Parts = std::vector<Mesh::Part>;

Mat4 At(Vec3 p) { return Mat4::Translation(p); }
// The rotation turns the part about its own origin before it is moved to p, so changing the angles
// leaves the part's centre where it was.
Mat4 At(Vec3 p, Vec3 eulerDegrees) { return Mat4::TRS(p, Quat::Euler(eulerDegrees), Vec3::One()); }

// How one kind looks and where its parts sit; the facing axis is +x.
struct Look {
  // Serves as the lookup key in BuildUnitBody and as the middle of the asset names
  // ("Unit/Grunt/Body"). It must therefore be unique: two looks with one name would share the
  // meshes of whichever was built first. Only the pointer is kept, so it must point to text that
  // outlives the table, such as a literal.
  const char* name;
  // A function rather than a finished list, so the parts are only put together when a mesh is
  // really built. It can run more than once, for the living mesh and again for the corpse, so it
  // must return the same parts each time.
  std::function<Parts()> body;  // side-coloured (white, tinted by "_Color")
  std::function<Parts()> gear;  // keeps its own colours
  float colliderRadius, colliderHeight;
  bool lying;                   // a four-legged or flying body: collider along x
  // Both are in world units: the height of the bar above the unit's root and its full width.
  float barHeight, barWidth;
  float shadowRadius;
  // Positions relative to the "Model" object. Their order becomes the order of the unit's
  // projectileAttachPositions.
  std::vector<Vec3> attachPoints;
  // Zero for the two engines, which takes the bob out of their "Move" clip but leaves its tilt.
  float stride;                 // walk bob in world units
};

// The scale stretches everything, while girth widens the capsule without making it taller. The
// ogre, with 1.55 and 1.35, gets a capsule of radius 0.22 * 1.35 * 1.55 = 0.46 and height 0.9 *
// 1.55 = 1.395, centred at 0.775. The shoulder box takes girth on all three axes.
Parts HumanBody(float scale, float girth) {
  return {{Mesh::Capsule(0.22f * girth * scale, 0.9f * scale), At({0, 0.5f * scale, 0}), kWhite},
          {Mesh::Box(Vec3{0.16f, 0.14f, 0.5f} * scale * girth), At({0, 0.78f * scale, 0}), kWhite}};
}

Parts HeadAt(float y, float radius, Color skin) { return {{Mesh::Sphere(radius, 12), At({0, y, 0}), skin}}; }

// The first list is taken by value, so it can be extended and moved out without touching the
// caller's copy.
Parts Join(Parts a, const Parts& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The scale is multiplied on the left, so it shrinks each part's offset along with its size. The
// model shrinks toward its origin at ground level and its feet stay on the floor: at 0.6 the
// archer's head drops from 1.1 to 0.66.
Parts Scaled(const Parts& parts, float scale) {
  Parts scaled;
  const Mat4 s = Mat4::Scale(Vec3::One() * scale);
  for (const Mesh::Part& p : parts) scaled.push_back({p.mesh, s * p.transform, p.color});
  return scaled;
}

// A model built facing +x turned to face its forward axis (+z), for kinds whose code steers
// the model by its forward axis.
Parts NoseForward(const Parts& parts) {
  // The turn is applied on the left of each part's transform, so it swings the offsets round as
  // well as the shapes: the dragon's head at x = 1.45 ends up at z = 1.45. Body and gear are
  // separate meshes and both must go through here, or they would face different ways.
  Parts turned;
  const Mat4 turn = Mat4::TRS({}, Quat::AngleAxis(-90, Vec3::Up()), Vec3::One());
  for (const Mesh::Part& p : parts) turned.push_back({p.mesh, turn * p.transform, p.color});
  return turned;
}

// A field kind shrunk to stand on a castle floor.
Look OnTheWall(const Look& field, const char* name, float scale) {
  // Starts from a full copy, so whatever is not scaled below, such as the lying flag, carries over
  // from the field kind.
  Look look = field;
  look.name = name;
  // The field's function is captured by value, so the new look does not depend on the old one
  // staying alive. The parts are still built late: the field model is made first and then scaled.
  look.body = [body = field.body, scale] { return Scaled(body(), scale); };
  look.gear = [gear = field.gear, scale] { return Scaled(gear(), scale); };
  // Every length must shrink by the same factor as the meshes, or the collider, bar, shadow and
  // attach points would no longer fit the model. For the archer at 0.6 the radius goes from 0.22
  // to 0.132 and the bar height from 1.6 to 0.96.
  look.colliderRadius *= scale;
  look.colliderHeight *= scale;
  look.barHeight *= scale;
  look.barWidth *= scale;
  look.shadowRadius *= scale;
  for (Vec3& p : look.attachPoints) p = p * scale;
  look.stride *= scale;
  return look;
}

// The castle's defenders: archers and a mage smaller than their field kin (floor 0's twenty
// stand 0.38 apart), and the two engines, whose frames take the side colour.
void AddDefenderLooks(std::vector<Look>& looks) {
  // Returns a copy of the first look with that name, or of the first look in the table when none
  // matches. The list must not be empty by then.
  const auto find = [&](std::string_view name) {
    for (const Look& l : looks)
      if (name == l.name) return l;
    return looks.front();
  };
  // At 0.6 the collider is 0.264 across, which fits the 0.38 spacing of the defenders on floor 0.
  looks.push_back(OnTheWall(find("Archer"), "CastleArcher", 0.6f));
  looks.push_back(OnTheWall(find("Mage"), "CastleMage", 0.75f));
  // The numbers after the two part lists follow the field order of Look: collider radius and
  // height, lying, bar height and width, shadow radius, attach points, stride.
  looks.push_back({"Ballista",
                   [] {
                     return Parts{{Mesh::Box({0.7f, 0.12f, 0.5f}), At({0, 0.06f, 0}), kWhite},
                                  {Mesh::Cylinder(0.06f, 0.35f, 8), At({0, 0.28f, 0}), kWhite},
                                  {Mesh::Box({0.9f, 0.1f, 0.14f}), At({0.05f, 0.48f, 0}), kWhite}};
                   },
                   [] {
                     // The bow arms swept back from the stock's head, the string and a loaded bolt.
                     return Parts{{Mesh::Box({0.07f, 0.07f, 0.5f}), At({0.38f, 0.5f, 0.22f}, {0, 28, 0}), kWood},
                                  {Mesh::Box({0.07f, 0.07f, 0.5f}), At({0.38f, 0.5f, -0.22f}, {0, -28, 0}), kWood},
                                  {Mesh::Cylinder(0.008f, 0.84f, 4), At({0.17f, 0.52f, 0}, {90, 0, 0}), kWhite},
                                  {Mesh::Cylinder(0.018f, 0.85f, 6), At({0.12f, 0.56f, 0}, {0, 0, 90}), kWood},
                                  {Mesh::Cone(0.04f, 0.12f, 8), At({0.6f, 0.56f, 0}, {0, 0, -90}), kSteel}};
                   },
                   0.25f, 0.9f, true, 0.9f, 0.6f, 0.45f, {{0, 0.3f, 0}, {0.2f, 0.5f, 0.1f}, {-0.2f, 0.5f, -0.1f}}, 0.0f});
  // The gear's positions depend on each other. The arm is 1.3 long, centred at (-0.2, 1.0) and
  // tilted by 25 degrees, so its long end lies near (-0.79, 1.27) and its short end near (0.39,
  // 0.73). The sling and rock at x = -0.78 and the counterweight at x = 0.38 must move with it if
  // the arm changes.
  looks.push_back({"Trebuchet",
                   [] {
                     return Parts{{Mesh::Box({1.0f, 0.1f, 0.55f}), At({0, 0.05f, 0}), kWhite},
                                  {Mesh::Box({0.08f, 0.85f, 0.08f}), At({0, 0.47f, 0.22f}), kWhite},
                                  {Mesh::Box({0.08f, 0.85f, 0.08f}), At({0, 0.47f, -0.22f}), kWhite},
                                  {Mesh::Box({0.6f, 0.06f, 0.06f}), At({0.22f, 0.4f, 0.22f}, {0, 0, -50}), kWhite},
                                  {Mesh::Box({0.6f, 0.06f, 0.06f}), At({0.22f, 0.4f, -0.22f}, {0, 0, -50}), kWhite}};
                   },
                   [] {
                     // The throwing arm at rest: its long end raised toward the back, the
                     // counterweight hanging below the short end, the rock in its sling.
                     return Parts{{Mesh::Cylinder(0.04f, 0.52f, 8), At({0, 0.88f, 0}, {90, 0, 0}), kDark},
                                  {Mesh::Box({1.3f, 0.07f, 0.07f}), At({-0.2f, 1.0f, 0}, {0, 0, -25}), kWood},
                                  {Mesh::Box({0.26f, 0.26f, 0.3f}), At({0.38f, 0.6f, 0}), kDark},
                                  {Mesh::Cylinder(0.006f, 0.3f, 4), At({-0.78f, 1.1f, 0}), kWhite},
                                  {Mesh::Sphere(0.09f, 10), At({-0.78f, 0.92f, 0}), kSteel}};
                   },
                   0.3f, 1.0f, true, 1.4f, 0.7f, 0.55f, {{0, 0.4f, 0}, {0.3f, 0.5f, 0.15f}, {-0.3f, 0.5f, -0.15f}}, 0.0f});
}

std::vector<Look> Looks() {
  std::vector<Look> looks;
  // The grunt must stay first: the first entry is what an unknown name falls back to, both in
  // BuildUnitBody and in the defenders' lookup.
  looks.push_back({"Grunt", [] { return HumanBody(1, 1); },
                   [] {
                     return Join(HeadAt(1.12f, 0.17f, kSkin),
                                 {{Mesh::Cone(0.19f, 0.18f, 12), At({0, 1.3f, 0}), kSteel},
                                  {Mesh::Box({0.7f, 0.06f, 0.04f}), At({0.35f, 0.6f, 0.3f}), kSteel},
                                  {Mesh::Box({0.06f, 0.06f, 0.2f}), At({0.02f, 0.6f, 0.3f}), kWood}});
                   },
                   0.25f, 1.35f, false, 1.6f, 0.7f, 0.3f, {{0, 0.5f, 0}, {0, 0.85f, 0.15f}, {0, 0.85f, -0.15f}}, 0.06f});
  looks.push_back({"Archer",
                   [] {
                     // The hood belongs to the body list, so it takes the side colour and moves
                     // with "Body" rather than with the head, which is gear.
                     return Join(HumanBody(1, 0.85f), {{Mesh::Cone(0.2f, 0.35f, 12), At({-0.02f, 1.3f, 0}), kWhite}});
                   },
                   [] {
                     Parts bow = HeadAt(1.1f, 0.15f, kSkin);
                     // The bow: three staves bent toward the target, and the string.
                     bow.push_back({Mesh::Cylinder(0.025f, 0.4f, 6), At({0.3f, 0.85f, 0.28f}), kWood});
                     bow.push_back({Mesh::Cylinder(0.025f, 0.35f, 6), At({0.22f, 1.18f, 0.28f}, {0, 0, 35}), kWood});
                     bow.push_back({Mesh::Cylinder(0.025f, 0.35f, 6), At({0.22f, 0.52f, 0.28f}, {0, 0, -35}), kWood});
                     bow.push_back({Mesh::Cylinder(0.006f, 0.8f, 4), At({0.13f, 0.85f, 0.28f}), kWhite});
                     bow.push_back({Mesh::Cylinder(0.07f, 0.45f, 8), At({-0.2f, 0.85f, -0.05f}, {0, 0, 20}), kWood});
                     return bow;
                   },
                   0.22f, 1.3f, false, 1.6f, 0.7f, 0.28f, {{0, 0.5f, 0}, {0, 0.85f, 0.12f}, {0, 0.85f, -0.12f}}, 0.05f});
  looks.push_back({"Ogre", [] { return HumanBody(1.55f, 1.35f); },
                   [] {
                     return Join(HeadAt(1.75f, 0.28f, kOgreSkin),
                                 {{Mesh::Capsule(0.1f, 0.75f, 8), At({0, 0.95f, 0.55f}), kOgreSkin},
                                  {Mesh::Capsule(0.1f, 0.75f, 8), At({0, 0.95f, -0.55f}), kOgreSkin},
                                  {Mesh::Cylinder(0.06f, 1.1f, 8), At({0.45f, 0.9f, 0.6f}, {0, 0, -60}), kWood},
                                  {Mesh::Sphere(0.16f, 10), At({0.92f, 1.17f, 0.6f}), kWood}});
                   },
                   0.45f, 2.1f, false, 2.4f, 1.0f, 0.55f, {{0, 0.8f, 0}, {0, 1.3f, 0.3f}, {0, 1.3f, -0.3f}}, 0.08f});
  looks.push_back({"Giant", [] { return HumanBody(2.6f, 1.5f); },
                   [] {
                     return Join(HeadAt(2.95f, 0.45f, kGiantSkin),
                                 {{Mesh::Capsule(0.18f, 1.4f, 10), At({0, 1.6f, 0.95f}), kGiantSkin},
                                  {Mesh::Capsule(0.18f, 1.4f, 10), At({0, 1.6f, -0.95f}), kGiantSkin},
                                  {Mesh::Box({0.3f, 0.35f, 1.7f}), At({0, 0.5f, 0}), kDark}});
                   },
                   0.85f, 3.5f, false, 3.9f, 1.5f, 1.0f, {{0, 1.3f, 0}, {0, 2.2f, 0.5f}, {0, 2.2f, -0.5f}}, 0.12f});
  looks.push_back({"Knight",
                   [] {
                     // The slab at the knight's side is in the body list so that it shows the side
                     // colour.
                     return Join(HumanBody(1, 1.05f), {{Mesh::Box({0.06f, 0.5f, 0.36f}), At({0.12f, 0.65f, -0.3f}), kWhite}});
                   },
                   [] {
                     // The lance tip is placed by hand at the end of the shaft. The shaft is 1.9
                     // long, centred at (0.7, 0.8) and tipped 80 degrees forward, so its end falls
                     // at about (0.7 + 0.95 * 0.985, 0.8 + 0.95 * 0.174) = (1.64, 0.97), next to
                     // the cone at (1.65, 0.96).
                     return Parts{{Mesh::Sphere(0.18f, 12), At({0, 1.12f, 0}), kSteel},
                             {Mesh::Box({0.05f, 0.06f, 0.3f}), At({0.16f, 1.12f, 0}), kDark},
                             {Mesh::Cone(0.05f, 0.3f, 8), At({-0.04f, 1.4f, 0}), kWhite},
                             {Mesh::Cylinder(0.035f, 1.9f, 8), At({0.7f, 0.8f, 0.28f}, {0, 0, -80}), kWood},
                             {Mesh::Cone(0.06f, 0.3f, 8), At({1.65f, 0.96f, 0.28f}, {0, 0, -80}), kSteel}};
                   },
                   0.25f, 1.35f, false, 1.7f, 0.7f, 0.3f, {{0, 0.5f, 0}, {0, 0.85f, 0.15f}, {0, 0.85f, -0.15f}}, 0.05f});
  looks.push_back({"Horse",
                   [] {
                     // Only the cloth takes the side colour. The animal itself is in the gear list
                     // to keep its coat, so clips that move "Gear", the attacks among them, move
                     // the whole horse.
                     return Parts{{Mesh::Box({0.8f, 0.06f, 0.62f}), At({-0.05f, 1.18f, 0}), kWhite},
                                  {Mesh::Box({0.9f, 0.35f, 0.04f}), At({-0.05f, 1.0f, 0.31f}), kWhite},
                                  {Mesh::Box({0.9f, 0.35f, 0.04f}), At({-0.05f, 1.0f, -0.31f}), kWhite}};
                   },
                   [] {
                     Parts horse{{Mesh::Capsule(0.3f, 1.5f, 12), At({0, 0.95f, 0}, {0, 0, 90}), kHorseCoat},
                                 {Mesh::Capsule(0.13f, 0.7f, 10), At({0.7f, 1.35f, 0}, {0, 0, -40}), kHorseCoat},
                                 {Mesh::Box({0.45f, 0.2f, 0.2f}), At({0.98f, 1.6f, 0}, {0, 0, -25}), kHorseCoat},
                                 {Mesh::Box({0.08f, 0.3f, 0.06f}), At({0.55f, 1.5f, 0}), kDark},
                                 {Mesh::Cylinder(0.04f, 0.5f, 6), At({-0.8f, 0.85f, 0}, {0, 0, -30}), kDark}};
                     // Every pairing of the two x and two z values gives one leg, four in all. At
                     // 0.75 long and centred at 0.37 they just reach the ground.
                     for (float x : {-0.5f, 0.5f})
                       for (float z : {-0.18f, 0.18f})
                         horse.push_back({Mesh::Cylinder(0.07f, 0.75f, 8), At({x, 0.37f, z}), kHorseCoat});
                     return horse;
                   },
                   0.32f, 1.7f, true, 2.0f, 0.9f, 0.6f, {{0, 0.95f, 0}, {0.4f, 1.1f, 0.2f}, {-0.4f, 1.1f, -0.2f}}, 0.05f});
  looks.push_back({"Dragon",
                   [] {
                     return NoseForward({{Mesh::Capsule(0.45f, 2.0f, 14), At({0, 0.6f, 0}, {0, 0, 90}), kWhite},
                                  {Mesh::Capsule(0.2f, 0.9f, 10), At({1.05f, 0.95f, 0}, {0, 0, -50}), kWhite},
                                  {Mesh::Cone(0.25f, 1.4f, 10), At({-1.55f, 0.55f, 0}, {0, 0, 95}), kWhite}});
                   },
                   [] {
                     return NoseForward({{Mesh::Box({0.55f, 0.3f, 0.32f}), At({1.45f, 1.25f, 0}), kDragonScale},
                                  {Mesh::Cone(0.05f, 0.25f, 6), At({1.35f, 1.5f, 0.1f}), kWhite},
                                  {Mesh::Cone(0.05f, 0.25f, 6), At({1.35f, 1.5f, -0.1f}), kWhite},
                                  {Mesh::Box({1.2f, 0.04f, 1.8f}), At({0, 0.95f, 1.1f}, {-20, 0, 0}), kWing},
                                  {Mesh::Box({1.2f, 0.04f, 1.8f}), At({0, 0.95f, -1.1f}, {20, 0, 0}), kWing}});
                   },
                   0.5f, 2.4f, true, 2.0f, 1.3f, 1.0f, {{0, 0.6f, 0}, {-0.3f, 0.8f, 0.5f}, {0.3f, 0.8f, -0.5f}}, 0.15f});
  looks.push_back({"Mage",
                   [] {
                     return Parts{{Mesh::Cone(0.32f, 1.0f, 14), At({0, 0.5f, 0}), kWhite},
                                  {Mesh::Cone(0.2f, 0.45f, 12), At({0, 1.42f, 0}), kWhite},
                                  {Mesh::Cylinder(0.26f, 0.03f, 14), At({0, 1.2f, 0}), kWhite}};
                   },
                   [] {
                     return Join(HeadAt(1.08f, 0.15f, kSkin),
                                 {{Mesh::Cylinder(0.03f, 1.5f, 6), At({0.25f, 0.75f, 0.3f}), kWood},
                                  {Mesh::Sphere(0.09f, 10), At({0.25f, 1.55f, 0.3f}), kGlow},
                                  {Mesh::Cone(0.1f, 0.2f, 8), At({0.02f, 0.98f, 0}), kWhite}});
                   },
                   0.25f, 1.4f, false, 1.8f, 0.7f, 0.32f, {{0, 0.5f, 0}, {0, 0.85f, 0.12f}, {0, 0.85f, -0.12f}}, 0.04f});
  // Must come after the field kinds, because the castle archer and mage are made by copying their
  // entries.
  AddDefenderLooks(looks);
  return looks;
}

// Built on first draw: the headless match never builds its models.
// The asset `name`, made by `make` for the world's first copy and shared by every copy after
// it (each copy makes its own when there is no library).
template <class T, class Make>
std::shared_ptr<T> Shared(AssetLibrary* assets, const std::string& name, const Make& make) {
  // Without a library nothing is shared, and each call pays for an asset of its own.
  if (!assets) return make();
  // Only the first maker registered under a name counts; later ones are ignored. A name must
  // therefore stand for one fixed content, and anything that varies between kinds has to be part
  // of the name.
  if (!assets->Has<T>(name)) assets->AddFactory<T>(name, make);
  return assets->Get<T>(name);
}

std::shared_ptr<Mesh> SharedMesh(AssetLibrary* assets, const std::string& name, const std::function<Parts()>& parts) {
  // Two steps of delay: the outer function makes the mesh object when the library needs it, and
  // the inner one merges the parts when the geometry is first wanted. Both hold the part function
  // by value, because they can run long after the caller has returned. Merging makes one mesh of
  // the whole list, so single parts cannot be animated on their own.
  return Shared<Mesh>(assets, name, [parts] { return Mesh::Deferred([parts] { return Mesh::Merge(parts()); }); });
}

// The names passed in carry no kind, so all units share the same few materials. The colours of
// single parts come from their meshes.
std::shared_ptr<Material> SharedMaterial(AssetLibrary* assets, const std::string& name, ShaderKind shader, Color colour) {
  return Shared<Material>(assets, name, [shader, colour] { return std::make_shared<Material>(shader, colour); });
}

// Gives every kind the same set of states, whether or not its unit plays them all; only the walk
// bob and the death pose depend on the look. The tracks find their targets by the child names
// "Body" and "Gear" that BuildUnitBody assigns, so a rename must be made in both places.
std::shared_ptr<AnimatorController> Controller(const Look& look) {
  auto controller = std::make_shared<AnimatorController>();
  AnimationClip move;
  move.length = 0.7f;
  move.tracks.push_back(AnimationTrack::Swing("Body", {4, 0, 0}, {0, look.stride, 0}, 2));
  move.tracks.push_back(AnimationTrack::Swing("Gear", {4, 0, 6}, {0, look.stride, 0}, 2, 0.1f));
  controller->AddState("Move", move);
  AnimationClip ride;
  ride.length = 0.5f;
  ride.tracks.push_back(AnimationTrack::Swing("", {0, 0, 3}, {0, 0.04f, 0}, 1));
  controller->AddState("Ride", ride);
  AnimationClip idle;
  idle.length = 2;
  idle.tracks.push_back(AnimationTrack::Swing("Body", {0, 0, 0}, {0, 0.015f, 0}, 1));
  controller->AddState("Idle", idle);
  // The three attack states get the same strike under different names, so code may ask for any of
  // them on any kind.
  for (const char* attack : {"AttackMelee", "AttackRanged", "RideAttack"}) {
    AnimationClip strike;
    strike.length = 0.5f;
    strike.loop = false;
    strike.tracks.push_back(AnimationTrack::Swing("Gear", {0, 0, -35}, {}, 0.5f));
    controller->AddState(attack, strike);
  }
  // A defender draws back while its side aims, and lets fly with its floor's volley.
  AnimationClip aim;
  aim.length = 0.3f;
  aim.loop = false;
  // Unlike the swings, this runs to a pose turned 25 degrees the other way from the strike, so the
  // shot that follows starts from a drawn weapon.
  aim.tracks.push_back(AnimationTrack::Blend("Gear", {}, {{0, 0, 0}, {0, 0, 25}, {1, 1, 1}}));
  controller->AddState("CastleAim", aim);
  AnimationClip shoot;
  shoot.length = 0.4f;
  shoot.loop = false;
  shoot.tracks.push_back(AnimationTrack::Swing("Gear", {0, 0, -30}, {}, 0.4f));
  controller->AddState("CastleShoot", shoot);
  // The body topples backwards and settles on the ground.
  AnimationClip death;
  death.length = 0.8f;
  death.loop = false;
  // A standing body tipped over at its feet would lie with its axis at ground level, half sunk, so
  // it is raised by about its radius. The grunt ends at 0.25 - 0.05 = 0.2 and 85 degrees. A lying
  // kind is not raised: it ends at -0.05 and 75 degrees.
  const float lie = look.lying ? 0.0f : look.colliderRadius;
  death.tracks.push_back(AnimationTrack::Blend("", {}, {{0, lie - 0.05f, 0}, {0, 0, look.lying ? 75.0f : 85.0f}, {1, 1, 1}}));
  controller->AddState("Death", death);
  return controller;
}

// Children are numbered in the order they are created, and other code reaches them by index, so
// the order of calls to this function is part of the layout.
SceneObject* Part(SceneObject& parent, const char* name, Vec3 localPosition = {}) {
  SceneObject* o = parent.GetWorld().CreateObject(name, &parent);
  o->SetLocalPosition(localPosition);
  return o;
}

Image* BarImage(SceneObject& parent, const char* name, Color colour) {
  SceneObject* o = Part(parent, name);
  RectTransform* rt = RectTransform::Ensure(*o);
  // Anchors at opposite corners with no extra size stretch the image over its whole parent, so the
  // holder alone sets the size of the bar.
  rt->SetAnchors({0, 0}, {1, 1});
  rt->SetSizeDelta({0, 0});
  rt->SetAnchoredPosition({0, 0});
  auto* image = o->AddBehaviour<Image>();
  // The bar is for display only and must not catch pointer hits meant for what lies behind it.
  image->SetRaycastTarget(false);
  image->SetColor(colour);
  return image;
}

}  // namespace

// The caller adds the unit behaviour to the root first and passes it in, since the attach points
// are stored in it. The name picks a look, the look supplies the meshes and the animator's
// controller through the shared library, and the rest of the tree is built around it: model and
// corpse under one pivot, with collider, shadow and health bar beside that pivot.
void BuildUnitBody(SceneObject& root, const char* lookName, Unit& unit) {
  // Built on the first call and kept for the whole run. The controller's maker captures a pointer
  // into this table, which is valid only because the table never changes or goes away.
  static const std::vector<Look> kLooks = Looks();
  // Stays on the grunt when no name matches below.
  const Look* look = &kLooks.front();
  for (const Look& l : kLooks)
    if (std::string(l.name) == lookName) look = &l;
  // Uses the name of the look that was found, not the one asked for, so an unknown kind shares the
  // grunt's assets instead of registering a second set.
  const std::string prefix = std::string("Unit/") + look->name + "/";
  // Found once: the library is a system of the world, looked up by type.
  AssetLibrary* assets = AssetLibrary::Current();
  // One controller per kind, shared by its copies: animators only read theirs.
  const std::shared_ptr<AnimatorController> controller =
      Shared<AnimatorController>(assets, prefix + "Controller", [look] { return Controller(*look); });
  root.SetBody(true);

  // 0 body pivot → 0 model (animator) → 0 gear, 1 body mesh, 2.. attach points; 1 death mesh.
  SceneObject* pivot = Part(root, "Body Pivot");
  // BuildGiant finds the animator as the first child of the root's first child, so the pivot must
  // stay first under the root and the model first under the pivot.
  SceneObject* model = Part(*pivot, "Model");
  // Created before the body so that it is child 0 of the model.
  Part(*model, "Gear")->AddBehaviour<MeshRenderer>(SharedMesh(assets, prefix + "Gear", look->gear),
                                                   SharedMaterial(assets, "Unit/Gear", ShaderKind::Lit, kWhite));
  Part(*model, "Body")->AddBehaviour<MeshRenderer>(SharedMesh(assets, prefix + "Body", look->body),
                                                   SharedMaterial(assets, "Unit/Body", ShaderKind::Lit, kWhite));
  // With gear and body already in place, attach point i becomes child i + 2 of the model.
  for (size_t i = 0; i < look->attachPoints.size(); ++i)
    unit.projectileAttachPositions.push_back(
        Part(*model, ("Attach " + std::to_string(i)).c_str(), look->attachPoints[i]));
  // The animator sits on the model, not the root, so its clips leave the corpse, collider, shadow
  // and health bar where they are.
  model->AddBehaviour<Animator>(controller);

  // The corpse of cards that swap meshes at death: the body laid on its back.
  SceneObject* corpse = Part(*pivot, "Death Mesh");
  // Body and gear become one mesh here, since a corpse needs no separately moving parts. It hangs
  // beside the model, so the model can be hidden without hiding it.
  corpse->AddBehaviour<MeshRenderer>(
      SharedMesh(assets, prefix + "Corpse",
                 [body = look->body, gear = look->gear, r = look->colliderRadius] {
                   Parts lying;
                   // Tips the figure 85 degrees about its feet and lifts it by half its radius,
                   // 0.125 for the grunt.
                   const Mat4 tip = At({0, r * 0.5f, 0}, {0, 0, 85});
                   // The white parts that stood for the side colour are baked dark here, while the
                   // other parts keep their own colours.
                   for (const Mesh::Part& p : Join(body(), gear()))
                     lying.push_back({p.mesh, tip * p.transform, p.color == kWhite ? kDark : p.color});
                   return lying;
                 }),
      SharedMaterial(assets, "Unit/Gear", ShaderKind::Lit, kWhite));
  // Hidden from the start, or every living unit would show its corpse as well.
  corpse->SetActive(false);

  SceneObject* colliderObject = Part(root, "Collider");
  // A standing capsule is centred at half its height, 0.675 for the grunt's 1.35. A lying one is
  // centred at twice its radius, 0.64 for the horse's 0.32, because its height runs along x and
  // says nothing about how far it is off the ground.
  auto* collider =
      look->lying
          ? colliderObject->AddBehaviour<CapsuleCollider>(look->colliderRadius, look->colliderHeight, CapsuleCollider::XAxis,
                                                          Vec3{0, look->colliderRadius * 2, 0})
          : colliderObject->AddBehaviour<CapsuleCollider>(look->colliderRadius, look->colliderHeight, CapsuleCollider::YAxis,
                                                          Vec3{0, look->colliderHeight / 2, 0});
  // As a trigger it reports contacts without pushing other bodies about.
  collider->SetTrigger(true);

  // Lifted a little inside its object, which the unit keeps at ground height.
  Part(root, "Shadow")
      ->AddBehaviour<MeshRenderer>(
          SharedMesh(assets, prefix + "Shadow",
                     [r = look->shadowRadius] {
                       // The disc is white so that the shadow material's translucent black comes
                       // through unchanged.
                       return Parts{{Mesh::Cylinder(r, 0.005f, 16), At({0, 0.03f, 0}), kWhite}};
                     }),
          SharedMaterial(assets, "Unit/Shadow", ShaderKind::UnlitTransparent, {0, 0, 0, 0.35f}));

  SceneObject* holder = Part(root, "Health Bar", {0, look->barHeight, 0});
  RectTransform* barRect = RectTransform::Ensure(*holder);
  auto* canvas = holder->AddBehaviour<Canvas>();
  canvas->SetRenderMode(CanvasRenderMode::WorldSpace);
  // The canvas is laid out 100 units wide and scaled down to world size. For a width of 0.7 the
  // scale is 0.007, so the 12 units of height become 0.084. Changing the 100 here means changing
  // it in the size below as well.
  holder->SetLocalScale(Vec3::One() * (look->barWidth / 100));
  barRect->SetSizeDelta({100, 12});
  Image* back = BarImage(*holder, "Back", {0.1f, 0.1f, 0.1f, 0.85f});
  // A child of the back image, so it covers the same area and is drawn over it.
  Image* fill = BarImage(back->Object(), "Fill", kWhite);
  // A filled image shows a fraction of itself without a change to its rectangle, so the bar can
  // drop while its layout stays as it is.
  fill->SetType(ImageType::Filled);
  fill->SetFillMethod(UiFillMethod::Horizontal);
  fill->SetFillOrigin(0);
}

namespace {

// Until each kind has its own behaviour, every unit card's template carries the plain machine.
template <const char* kName>
void BuildPlainUnit(SceneObject& root) {
  BuildUnitBody(root, kName, *root.AddBehaviour<Grunt>());
}

// The giant's stomp: the whole body drops onto its heels and rises again.
void BuildGiant(SceneObject& root) {
  BuildUnitBody(root, "Giant", *root.AddBehaviour<Giant>());
  auto* animator = root.GetChild(0)->GetChild(0)->GetBehaviour<Animator>();
  // The controller held by the animator is shared by all giants through the library, so the stomp
  // is added to a private copy. Adding it to the shared one would change it under every animator
  // already using it.
  auto controller = std::make_shared<AnimatorController>(*animator->Controller());
  AnimationClip stomp;
  stomp.length = 0.8f;
  stomp.loop = false;
  stomp.tracks.push_back(AnimationTrack::Swing("", {0, 0, 6}, {0, -0.25f, 0}, 0.5f));
  controller->AddState("AttackStomp", stomp);
  animator->SetController(std::move(controller));
}
void BuildKnight(SceneObject& root) { BuildUnitBody(root, "Knight", *root.AddBehaviour<Knight>()); }
void BuildHorse(SceneObject& root) { BuildUnitBody(root, "Horse", *root.AddBehaviour<Horse>()); }

// Named arrays rather than plain literals, because a string literal cannot be a template argument
// and BuildPlainUnit takes its name as one.
constexpr char kGrunt[] = "Grunt", kArcher[] = "Archer", kOgre[] = "Ogre", kGiant[] = "Giant", kKnight[] = "Knight",
               kHorse[] = "Horse", kDragon[] = "Dragon", kMage[] = "Mage";
// These objects register their templates when they are constructed at program start. The dragon
// and mage builders come from unit_kind_templates.h; the others are defined above.
const RegisterTemplate kGruntTemplate{kGrunt, BuildPlainUnit<kGrunt>};
const RegisterTemplate kArcherTemplate{kArcher, BuildPlainUnit<kArcher>};
const RegisterTemplate kOgreTemplate{kOgre, BuildPlainUnit<kOgre>};
const RegisterTemplate kGiantTemplate{kGiant, BuildGiant};
const RegisterTemplate kKnightTemplate{kKnight, BuildKnight};
const RegisterTemplate kHorseTemplate{kHorse, BuildHorse};
const RegisterTemplate kDragonTemplate{kDragon, BuildDragon};
const RegisterTemplate kMageTemplate{kMage, BuildMage};

}  // namespace
