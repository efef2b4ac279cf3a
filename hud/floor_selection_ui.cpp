#include "hud/floor_selection_ui.h"

#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "match/attack_data_ranged.h"
#include "match/game_manager.h"
#include "match/player.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/physics/collider.h"
#include "platform/render/animator.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/object_template.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"

using engine::Vec3;

namespace {

// Defender slots beyond floor 0 start at this shoot position: floor 1 at 4-6, 2 at 7-8, 3 at 9.
constexpr int kFirstUpperShootPosition = 4;

// A defender card whose template is not registered still mans its floor: a plain figure in
// the side's colour, on the side's castle-defender layer, so the castle reads as manned and
// volleys can hit it.
engine::SceneObject* PlainDefender(engine::World& world, const Card& card, int32_t side, int32_t floor, Vec3 at) {
  engine::SceneObject* root = world.CreateObject(card.template_.empty() ? "Defender" : card.template_);
  root->SetPosition(at);
  root->SetBody(true);
  const float size = floor == 0 ? 1.0f : 1.6f;
  engine::Color colour{0.8f, 0.8f, 0.8f, 1};
  if (const GameManager* gm = GameManager::instance; gm && side < static_cast<int32_t>(gm->playerColors.size()))
    colour = gm->playerColors[side];
  auto body = engine::Mesh::Merge(
      {{engine::Mesh::Capsule(0.1f * size, 0.42f * size), engine::Mat4::Translation({0, 0.21f * size, 0}), colour},
       {engine::Mesh::Sphere(0.08f * size), engine::Mat4::Translation({0, 0.5f * size, 0}), {0.95f, 0.8f, 0.65f, 1}}});
  auto material = std::make_shared<engine::Material>(engine::ShaderKind::Lit);
  engine::SceneObject* model = world.CreateObject("Body", root);
  model->AddBehaviour<engine::MeshRenderer>(body, material);
  model->SetLayer(side == 0 ? GVar::LAYER_P1_CASTLE_UNITS : GVar::LAYER_P2_CASTLE_UNITS);
  model->AddBehaviour<engine::CapsuleCollider>(0.12f * size, 0.6f * size, engine::CapsuleCollider::YAxis,
                                               Vec3{0, 0.3f * size, 0});
  return root;
}

}  // namespace

std::array<Vec3, 20> FloorSelectionUI::FormationOffsets() {
  std::array<Vec3, 20> offsets{};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 10; ++c)
      offsets[10 * r + c] = {-r * 2.0f / 27.0f, 0, c / 9.0f - 0.5f + std::fmod(r / 18.0f, 2.0f)};
  return offsets;
}

int32_t FloorSelectionUI::Alive(int32_t floorIndex) const {
  if (floorIndex < 0 || floorIndex >= kFloors) return 0;
  return GVar::maxDefendersPerFloor[floorIndex] - deadShooters[floorIndex];
}

Player* FloorSelectionUI::Owner() const {
  const GameManager* gm = GameManager::instance;
  return gm && (playerIndex == 0 || playerIndex == 1) ? gm->players[playerIndex] : nullptr;
}

void FloorSelectionUI::InitializeDefenderCards() {
  for (int f = 0; f < kFloors; ++f)
    cardCooldowns[f] = cards[f] && cards[f]->castleAttack ? cards[f]->castleAttack->attackCooldown : 0;
}

engine::SceneObject* FloorSelectionUI::MakeDefender(const Card& card, int32_t floor, Vec3 at,
                                                   std::set<std::string, std::less<>>& reported) {
  engine::World& world = GetWorld();
  if (world.Templates().Has(card.template_))
    return world.Templates().Instantiate(card.template_, at, engine::Quat::Identity());
  // One line per missing template and side, not one per archer.
  if (reported.insert(card.template_).second)
    engine::Log::Warning("No template '" + card.template_ + "': side " + std::to_string(playerIndex) +
                         "'s defenders stand as plain figures");
  return PlainDefender(world, card, playerIndex, floor, at);
}

void FloorSelectionUI::InstantiateDefenders() {
  Player* owner = Owner();
  if (!owner || !owner->shootPositions[0]) {
    engine::Log::Error("Side " + std::to_string(playerIndex) + " has no castle to put its defenders on");
    return;
  }
  const engine::SceneObject* top = &Object();
  while (top->Parent()) top = top->Parent();
  const float s = top->Right().x < 0 ? -1.0f : 1.0f;
  Vec3 centre = owner->shootPositions[0]->Position();
  centre.z = 0;

  for (int f = 0; f < kFloors; ++f) {
    castleUnits[f].clear();
    castleUnits[f].reserve(GVar::maxDefendersPerFloor[f]);
  }
  const auto offsets = FormationOffsets();
  std::set<std::string, std::less<>> reported;
  for (int k = 0; k < GVar::maxDefendersPerFloor[0]; ++k) {
    // Drawn whether or not the template animates, so a match draws the same numbers either way.
    const float idleTime = engine::Random::Range(0.0f, 1.0f);
    if (!cards[0]) continue;
    engine::SceneObject* defender = MakeDefender(*cards[0], 0, centre + offsets[k] * (s * kFormationScale), reported);
    if (!defender) continue;
    castleUnits[0].push_back(defender);
    if (auto* animator = defender->GetBehaviour<engine::Animator>()) animator->Play("Idle", 0, idleTime);
  }
  int position = kFirstUpperShootPosition;
  for (int f = 1; f < kFloors; ++f) {
    for (int k = 0; k < GVar::maxDefendersPerFloor[f]; ++k, ++position) {
      engine::SceneObject* anchor = owner->shootPositions[position];
      if (!cards[f] || !anchor) continue;
      if (engine::SceneObject* defender = MakeDefender(*cards[f], f, anchor->Position(), reported))
        castleUnits[f].push_back(defender);
    }
  }
}

void FloorSelectionUI::DefenderDied(int32_t floorIndex) {
  if (floorIndex < 0 || floorIndex >= kFloors) return;
  if (deadShooters[floorIndex] < GVar::maxDefendersPerFloor[floorIndex]) ++deadShooters[floorIndex];
}

void FloorSelectionUI::RefreshCooldowns() {
  for (int f = 0; f < kFloors; ++f) {
    shootersReady[f] = Alive(f);
    cardCooldowns[f] = 0;
  }
}
