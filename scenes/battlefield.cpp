// The battlefield of "GameScene": the terrain, both castles with their floors, shoot
// positions, spawn points and lanes, and the camera rigs of the three screen layouts.
// Placements and colours come from content/battlefield.json; docs/SCENES.md maps the tree.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "match/gvar.h"
#include "match/player.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/world.h"
#include "platform/ui/rect_transform.h"
#include "scenes/battlefield_names.h"
#include "scenes/panel_placement.h"
#include "scenes/scene_file.h"
#include "scenes/scene_registry.h"
#include "units/unit_spawner.h"

using namespace engine;

namespace {

constexpr int kFloors = 4;

std::shared_ptr<Material> Lit(Color c) { return std::make_shared<Material>(ShaderKind::Lit, c); }

struct Block {
  Vec3 center, size;
};

struct CameraPose {
  Vec3 position, lookAt;
  float fieldOfView;
  // The view's up; downward for a view drawn upside down for the player across the screen.
  Vec3 up = Vec3::Up();
};

struct Layout {
  Color sky;
  float length, width, pathWidth;
  Color ground, path;
  std::array<Vec3, 2> castlePosition;
  std::array<float, 2> castleYaw;
  Color stone, roof, rubble;
  std::array<Block, kFloors> floors;
  std::array<Vec3, Player::kShootPositionCount> shootPositions;
  Vec3 spawner;
  float halfPathWidth;
  int laneAmount;
  UnitSpawner::SpawnMode spawnMode;
  Color laneColour;
  float laneWidth;
  CameraPose single;
  std::array<CameraPose, 2> horizontal, vertical;
  // Where the horizontal layout puts each side's floor and card panels.
  std::array<PanelPlacement, 4> panels;
};

// Side 0's panels fill the lower half; side 1's the upper half, turned half round to face
// the player across the screen.
const std::array<const char*, 4> kPanelPlaceholders = {"P1 Floor Panel", "P1 Card Panel", "P2 Floor Panel",
                                                       "P2 Card Panel"};
const PanelPlacement kLowerHalf{{0, 0}, {1, 0.5f}};
const PanelPlacement kUpperHalfTurned{{0, 0.5f}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, 180};

CameraPose ReadPose(SceneFile& file, const std::string& at, CameraPose fallback) {
  CameraPose pose{file.Vector3(at + ".position", fallback.position), file.Vector3(at + ".lookAt", fallback.lookAt),
                  file.Number(at + ".fieldOfView", fallback.fieldOfView, 5, 120), fallback.up};
  // Optional: most views stand upright.
  if (file.Has(at + ".up")) {
    const Vec3 up = file.Vector3(at + ".up", fallback.up);
    if (up.SqrLength() > 0) pose.up = up.Normalized();
    else file.Problem(at + ".up", "must not be zero");
  }
  return pose;
}

Layout ReadLayout(SceneFile& file) {
  Layout l;
  l.sky = file.Colour("sky", {0.52f, 0.7f, 0.9f, 1});
  // The terrain's length is fixed by the vertical layout's stretch (74 + 10 over 74).
  l.length = file.Number("terrain.length", 74, 74, 74);
  l.width = file.Number("terrain.width", 80, 5, 400);
  l.ground = file.Colour("terrain.groundColor", {0.33f, 0.52f, 0.27f, 1});
  l.pathWidth = file.Number("terrain.pathWidth", 8, 0, 200);
  l.path = file.Colour("terrain.pathColor", {0.55f, 0.47f, 0.33f, 1});
  const std::array<Vec3, 2> castleFallback = {Vec3{-15, 0, 0}, Vec3{15, 0, 0}};
  for (int side = 0; side < 2; ++side) {
    const std::string at = "castles." + std::to_string(side);
    l.castlePosition[side] = file.Vector3(at + ".position", castleFallback[side]);
    l.castleYaw[side] = file.Number(at + ".yaw", side ? 180.0f : 0.0f, -360, 360);
  }
  l.stone = file.Colour("castle.stoneColor", {0.66f, 0.64f, 0.6f, 1});
  l.roof = file.Colour("castle.roofColor", {0.45f, 0.3f, 0.22f, 1});
  l.rubble = file.Colour("castle.rubbleColor", {0.42f, 0.4f, 0.37f, 1});
  const std::array<Block, kFloors> floorFallback = {Block{{0, 1, 0}, {3, 2, 6}}, Block{{-0.5f, 2.75f, 0}, {2.2f, 1.5f, 4.4f}},
                                                    Block{{-0.9f, 4.25f, 0}, {1.6f, 1.5f, 3}},
                                                    Block{{-1.2f, 5.75f, 0}, {1, 1.5f, 1.4f}}};
  for (int f = 0; f < kFloors; ++f) {
    const std::string at = "castle.floors." + std::to_string(f);
    l.floors[f] = {file.Vector3(at + ".center", floorFallback[f].center),
                   file.Vector3(at + ".size", floorFallback[f].size)};
  }
  const std::array<Vec3, Player::kShootPositionCount> shootFallback = {
      Vec3{1, 2, 0},        {1, 2, -1.2f},       {1, 2, 1.2f},  {0.5f, 2, 0},  {0.35f, 3.5f, -1.4f},
      {0.35f, 3.5f, 0},     {0.35f, 3.5f, 1.4f}, {-0.4f, 5, -0.7f}, {-0.4f, 5, 0.7f}, {-1.2f, 6.5f, 0}};
  if (file.Count("castle.shootPositions") != shootFallback.size())
    file.Problem("castle.shootPositions", "needs exactly 10 entries");
  for (size_t i = 0; i < shootFallback.size(); ++i)
    l.shootPositions[i] = file.Vector3("castle.shootPositions." + std::to_string(i), shootFallback[i]);
  l.spawner = file.Vector3("spawner.position", {2.5f, 0, 0});
  l.halfPathWidth = file.Number("spawner.halfPathWidth", 3, 0, 100);
  l.laneAmount = file.WholeNumber("spawner.laneAmount", 5, 1, 50);
  const std::string mode = file.Text("spawner.spawnMode", "OutsideCastle");
  l.spawnMode = mode == "InsideCastle" ? UnitSpawner::SpawnMode::InsideCastle : UnitSpawner::SpawnMode::OutsideCastle;
  if (mode != "InsideCastle" && mode != "OutsideCastle")
    file.Problem("spawner.spawnMode", "must be InsideCastle or OutsideCastle");
  l.laneColour = file.Colour("laneMarks.color", {1, 1, 1, 0.22f});
  l.laneWidth = file.Number("laneMarks.width", 0.08f, 0, 10);
  l.single = ReadPose(file, "cameras.single", {{0, 10, -31}, {0, 2.2f, 0}, 40});
  for (int side = 0; side < 2; ++side) {
    const float x = side ? 6.0f : -6.0f;
    // Side 1 sits across the screen from side 0: its half looks from the far side of the
    // field and is drawn upside down, so each player sees the battle from their own seat.
    const CameraPose across = side ? CameraPose{{x, 8, 18}, {x, 2, 0}, 40, {0, -1, 0}} : CameraPose{{x, 8, -18}, {x, 2, 0}, 40};
    l.horizontal[side] = ReadPose(file, "cameras.horizontal." + std::to_string(side), across);
    l.vertical[side] =
        ReadPose(file, "cameras.vertical." + std::to_string(side), {{2 * x, 7, -14}, {x * 4 / 3, 2, 0}, 50});
  }
  if (file.Count("panels.horizontal") != kPanelPlaceholders.size())
    file.Problem("panels.horizontal", "needs exactly 4 placements (floors and cards of side 0, then of side 1)");
  for (size_t i = 0; i < kPanelPlaceholders.size(); ++i)
    l.panels[i] = ReadPanelPlacement(file, "panels.horizontal." + std::to_string(i), i < 2 ? kLowerHalf : kUpperHalfTurned);
  return l;
}

SceneObject* Child(World& world, const char* name, SceneObject* parent, Vec3 localPosition = {}) {
  SceneObject* o = world.CreateObject(name, parent);
  o->SetLocalPosition(localPosition);
  return o;
}

void BuildTerrain(World& world, const Layout& l) {
  SceneObject* terrain = world.CreateObject(BattlefieldNames::kTerrain);
  terrain->SetLayer(GVar::LAYER_TERRAIN);
  // The ground's top face is y = 0.
  // A trigger: projectiles land on the ground only when it is one.
  terrain->AddBehaviour<BoxCollider>(Vec3{l.length, 1, l.width}, Vec3{0, -0.5f, 0})->SetTrigger(true);
  // Children 0 and 1 carry the ground's materials; the vertical layout stretches both.
  Child(world, "Ground", terrain)->AddBehaviour<MeshRenderer>(Mesh::Plane({l.length, l.width}), Lit(l.ground));
  Child(world, "Path", terrain, {0, 0.01f, 0})
      ->AddBehaviour<MeshRenderer>(Mesh::Plane({l.length, l.pathWidth}), Lit(l.path));
}

// Lane i lies at halfPathWidth - spacing * i across the battlefield, from one spawn point
// to the other; the marks are faint so units stay the eye's first target.
void BuildLaneMarks(World& world, const Layout& l, float fromX, float toX) {
  SceneObject* marks = world.CreateObject("Lane Marks");
  const float spacing = l.laneAmount > 1 ? 2 * l.halfPathWidth / static_cast<float>(l.laneAmount - 1) : 0;
  auto material = std::make_shared<Material>(ShaderKind::UnlitTransparent, l.laneColour);
  const float length = std::abs(toX - fromX);
  for (int i = 0; i < l.laneAmount; ++i) {
    SceneObject* lane = Child(world, ("Lane " + std::to_string(i)).c_str(), marks,
                              {(fromX + toX) / 2, 0.02f, l.halfPathWidth - spacing * i});
    lane->AddBehaviour<MeshRenderer>(Mesh::Box({length, 0.005f, l.laneWidth}), material);
  }
}

std::shared_ptr<Mesh> CastleMesh(const Layout& l) {
  std::vector<Mesh::Part> parts;
  for (const Block& b : l.floors) parts.push_back({Mesh::Box(b.size), Mat4::Translation(b.center), l.stone});
  // Battlements along the front edge of each floor, and a roof over the tower's mage.
  for (const Block& b : l.floors) {
    const float top = b.center.y + b.size.y / 2;
    const int merlons = std::max(2, static_cast<int>(b.size.z / 0.6f));
    for (int m = 0; m < merlons; ++m) {
      const float z = -b.size.z / 2 + (m + 0.5f) * b.size.z / static_cast<float>(merlons);
      parts.push_back({Mesh::Box({0.18f, 0.25f, 0.22f}),
                       Mat4::Translation({b.center.x + b.size.x / 2 - 0.09f, top + 0.125f, z}), l.stone * 0.9f});
    }
  }
  const Block& tower = l.floors[kFloors - 1];
  const float towerTop = tower.center.y + tower.size.y / 2;
  parts.push_back({Mesh::Cone(0.55f, 0.9f), Mat4::Translation({tower.center.x - 0.35f, towerTop + 0.9f, 0}), l.roof});
  parts.push_back({Mesh::Cylinder(0.06f, 1.0f), Mat4::Translation({tower.center.x - 0.35f, towerTop + 0.5f, 0}), l.roof});
  return Mesh::Merge(parts);
}

std::shared_ptr<Mesh> RubbleMesh(const Layout& l) {
  std::vector<Mesh::Part> parts;
  const Block& base = l.floors[0];
  for (int i = 0; i < 9; ++i) {
    const float z = -base.size.z / 2 + (i + 0.5f) * base.size.z / 9;
    const float h = 0.4f + 0.25f * static_cast<float>((i * 7) % 4);
    parts.push_back({Mesh::Box({base.size.x * 0.8f, h, base.size.z / 10}),
                     Mat4::Translation({base.center.x + 0.6f, base.size.y + h / 2, z}), l.rubble});
  }
  return Mesh::Merge(parts);
}

Player* BuildCastle(World& world, const Layout& l, int side) {
  SceneObject* root = world.CreateObject(BattlefieldNames::Player(side));
  root->SetPosition(l.castlePosition[side]);
  root->SetEulerAngles({0, l.castleYaw[side], 0});
  auto* player = root->AddBehaviour<Player>();
  player->playerIndex = side;

  // Children by index: 0 model, 1 broken castle, 2 body colliders, 3 shoot positions,
  // 4 unit spawner, 5 aim guide.
  Child(world, "Castle Model", root)->AddBehaviour<MeshRenderer>(CastleMesh(l), Lit(Color::White()));
  SceneObject* broken = Child(world, "Broken Castle", root);
  broken->AddBehaviour<MeshRenderer>(RubbleMesh(l), Lit(Color::White()));
  broken->SetActive(false);
  player->brokenCastle = broken;

  SceneObject* body = Child(world, "Castle Body", root);
  for (int f = 0; f < kFloors; ++f) {
    SceneObject* part = Child(world, ("Floor " + std::to_string(f)).c_str(), body);
    part->SetLayer(side == 0 ? GVar::LAYER_P1_CASTLE : GVar::LAYER_P2_CASTLE);
    part->AddBehaviour<BoxCollider>(l.floors[f].size, l.floors[f].center);
  }

  SceneObject* anchors = Child(world, "Shoot Positions", root);
  for (size_t i = 0; i < l.shootPositions.size(); ++i)
    player->shootPositions[i] = Child(world, ("Shoot Position " + std::to_string(i)).c_str(), anchors, l.shootPositions[i]);

  // Set before the spawner's creation hook, which works out its lane spacing from them.
  UnitSpawner* spawner = Child(world, "UnitSpawner", root, l.spawner)->AddBehaviour<UnitSpawner>();
  spawner->halfPathWidth = l.halfPathWidth;
  spawner->laneAmount = l.laneAmount;
  spawner->spawnMode = l.spawnMode;
  player->unitSpawner = spawner;
  player->aimHelp = Child(world, "Aim Help", root);
  return player;
}

Camera* MakeCamera(World& world, const char* name, SceneObject* parent, const CameraPose& pose, Color sky) {
  SceneObject* o = world.CreateObject(name, parent);
  o->SetPosition(pose.position);
  o->LookAt(pose.lookAt, pose.up);
  auto* camera = o->AddBehaviour<Camera>();
  camera->SetFieldOfView(pose.fieldOfView);
  camera->SetBackgroundColor(sky);
  return camera;
}

// The split-screen controller's object: 0 single view (its child 0 the reference camera),
// 1 horizontal rig (children 0, 1 cameras of sides 0, 1; 2 the four HUD placeholders),
// 2 vertical rig (children 0, 1 the follow cameras of sides 0, 1), 3 black bars.
void BuildCameras(World& world, const Layout& l) {
  MakeCamera(world, BattlefieldNames::kMainCamera, nullptr, l.single, l.sky);

  SceneObject* split = world.CreateObject(BattlefieldNames::kSplitScreen);
  SceneObject* single = Child(world, "Single View", split);
  // Only a reference: the controller copies its clear mode and culling mask to the main camera.
  MakeCamera(world, "Reference Camera", single, l.single, l.sky)->SetEnabled(false);

  SceneObject* horizontal = Child(world, "Horizontal", split);
  const std::array<ViewportRect, 2> halves = {ViewportRect{0, 0, 1, 0.5f}, ViewportRect{0, 0.5f, 1, 0.5f}};
  // The split views draw after the main camera, which stays on under them.
  constexpr float kSplitDepth = 1;
  for (int side = 0; side < 2; ++side) {
    Camera* camera = MakeCamera(world, side ? "Camera P2" : "Camera P1", horizontal, l.horizontal[side], l.sky);
    camera->SetRect(halves[side]);
    camera->SetDepth(kSplitDepth);
  }
  SceneObject* placeholders = Child(world, "Placeholders", horizontal);
  for (size_t i = 0; i < kPanelPlaceholders.size(); ++i)
    AddPlaceholder(world, placeholders, kPanelPlaceholders[i], l.panels[i]);
  horizontal->SetActive(false);

  SceneObject* vertical = Child(world, "Vertical", split);
  const std::array<ViewportRect, 2> sides = {ViewportRect{0, 0, 0.5f, 1}, ViewportRect{0.5f, 0, 0.5f, 1}};
  for (int side = 0; side < 2; ++side) {
    Camera* camera = MakeCamera(world, side ? "Follow Camera P2" : "Follow Camera P1", vertical, l.vertical[side], l.sky);
    camera->SetRect(sides[side]);
    camera->SetDepth(kSplitDepth);
  }
  vertical->SetActive(false);

  Child(world, "Black Bars", split);
}

void BuildBattlefield(World& world) {
  SceneFile file = SceneFile::Open(BattlefieldNames::kBattlefieldFile);
  const Layout layout = ReadLayout(file);
  file.CheckUnread();
  file.Report();

  BuildTerrain(world, layout);
  std::array<Player*, 2> players{};
  for (int side = 0; side < 2; ++side) players[side] = BuildCastle(world, layout, side);
  BuildLaneMarks(world, layout, players[0]->unitSpawner->Object().Position().x,
                 players[1]->unitSpawner->Object().Position().x);
  BuildCameras(world, layout);
}

const RegisterSceneContribution kBattlefield{std::string(GVar::GameScene), 100, "Battlefield", BuildBattlefield};

}  // namespace
