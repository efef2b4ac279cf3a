// The match's own objects in "GameScene": the GameManager and Tools singletons, each side's
// interface roots holding its hand and floors, and the links between them and the castles.
// Colours, masks, the trebuchet curve and the castle effect come from content/match.json.
#include <array>
#include <string>
#include <vector>

#include "hud/card_ui.h"
#include "hud/floor_selection_ui.h"
#include "match/game_manager.h"
#include "match/gvar.h"
#include "match/player.h"
#include "match/tools.h"
#include "platform/core/curve.h"
#include "platform/core/log.h"
#include "platform/scene/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/rect_transform.h"
#include "scenes/battlefield_names.h"
#include "scenes/scene_file.h"
#include "scenes/scene_registry.h"

using namespace engine;

namespace {

struct MaskRule {
  const char* name;
  int layer;
  uint32_t GameManager::*field;
};
// Each mask holds exactly the layer its name says: a query with another mask would find the
// wrong side's colliders.
const std::array<MaskRule, 7> kMasks = {{
    {"terrainMask", GVar::LAYER_TERRAIN, &GameManager::terrainMask},
    {"P1UnitMask", GVar::LAYER_P1_UNITS, &GameManager::P1UnitMask},
    {"P1CastleUnitMask", GVar::LAYER_P1_CASTLE_UNITS, &GameManager::P1CastleUnitMask},
    {"P1CastleMask", GVar::LAYER_P1_CASTLE, &GameManager::P1CastleMask},
    {"P2UnitMask", GVar::LAYER_P2_UNITS, &GameManager::P2UnitMask},
    {"P2CastleUnitMask", GVar::LAYER_P2_CASTLE_UNITS, &GameManager::P2CastleUnitMask},
    {"P2CastleMask", GVar::LAYER_P2_CASTLE, &GameManager::P2CastleMask},
}};

uint32_t ReadMask(SceneFile& file, const MaskRule& rule) {
  const std::string at = std::string("masks.") + rule.name;
  uint32_t mask = 0;
  const size_t count = file.Count(at);
  for (size_t i = 0; i < count; ++i) {
    const int layer = file.WholeNumber(at + "." + std::to_string(i), rule.layer, 0, 31);
    mask |= 1u << layer;
  }
  const uint32_t expected = 1u << rule.layer;
  if (count > 0 && mask != expected) file.Problem(at, "must hold exactly layer " + std::to_string(rule.layer));
  return expected;
}

std::vector<Color> ReadColours(SceneFile& file, const char* path, const std::vector<Color>& fallback) {
  std::vector<Color> colours = fallback;
  const size_t count = file.Count(path);
  if (count != fallback.size())
    file.Problem(path, "needs exactly " + std::to_string(fallback.size()) + " colours");
  for (size_t i = 0; i < fallback.size(); ++i)
    colours[i] = file.Colour(std::string(path) + "." + std::to_string(i), fallback[i]);
  return colours;
}

// A side's interface: two screen-wide canvases (scaled by the screen's height, so the rows keep
// below the lanes on a wide phone and both sides fit at 4:3), one for the floor buttons and one
// for the hand, so a change in one does not lay out the other's texts again. Each holds a
// panel that covers the screen and is a display layer of its own; the horizontal split moves
// and turns the panel. Side 1's root is turned half round, which mirrors its floor 0 formation
// toward its own castle.
void BuildInterface(World& world, Player& player) {
  const int side = player.playerIndex;
  SceneObject* root = world.CreateObject(BattlefieldNames::Interface(side));
  if (side == 1) root->SetEulerAngles({0, 180, 0});
  const auto panel = [&](const char* layerName, const char* name) {
    SceneObject* screen = world.CreateObject(layerName, root);
    screen->AddBehaviour<Canvas>();
    screen->AddBehaviour<CanvasScaler>()->SetMatchWidthOrHeight(1);
    SceneObject* layer = world.CreateObject(name, screen);
    RectTransform* rt = RectTransform::Ensure(*layer);
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetSizeDelta({0, 0});
    // The screen canvas above already stands at the screen's centre: place from there.
    rt->SetAnchoredPosition({0, 0});
    layer->AddBehaviour<Canvas>();
    return layer;
  };
  SceneObject* floorPanel = panel("Floor Layer", "Floor Panel");
  auto* floors = world.CreateObject("Floor Selection", floorPanel)->AddBehaviour<FloorSelectionUI>();
  floors->playerIndex = side;
  SceneObject* cardPanel = panel("Card Layer", "Card Panel");
  auto* hand = world.CreateObject("Card Hand", cardPanel)->AddBehaviour<CardUI>();
  hand->playerIndex = side;
  player.floorUI = floors;
  player.cardUI = hand;
}

void BuildMatch(World& world) {
  SceneFile file = SceneFile::Open(BattlefieldNames::kMatchFile);
  const std::vector<Color> playerColors =
      ReadColours(file, "playerColors", {{0.86f, 0.22f, 0.18f, 1}, {0.2f, 0.38f, 0.88f, 1}});
  const std::vector<Color> uiColors = ReadColours(
      file, "UIColors", {{1, 0.85f, 0.25f, 1}, {0.92f, 0.92f, 0.92f, 1}, {0.45f, 0.45f, 0.5f, 1}, {0.55f, 0.12f, 0.1f, 1}});
  std::array<uint32_t, kMasks.size()> masks{};
  for (size_t i = 0; i < kMasks.size(); ++i) masks[i] = ReadMask(file, kMasks[i]);
  const Curve trebuchetCurve = file.PhaseCurve("trebuchetCurve", Curve::Linear(0, 0, 1, 1));
  const std::string deathParticles = file.Text("deathParticles", "CastleDestruction");
  file.CheckUnread();
  file.Report();

  world.CreateObject(BattlefieldNames::kTools)->AddBehaviour<Tools>();
  auto* manager = world.CreateObject(BattlefieldNames::kGameManager)->AddBehaviour<GameManager>();
  manager->playerColors = playerColors;
  manager->UIColors = uiColors;
  for (size_t i = 0; i < kMasks.size(); ++i) manager->*(kMasks[i].field) = masks[i];

  for (int side = 0; side < 2; ++side) {
    SceneObject* castle = world.FindObject(BattlefieldNames::Player(side));
    Player* player = castle ? castle->GetBehaviour<Player>() : nullptr;
    if (!player) {
      Log::Error(std::string("GameScene: no ") + BattlefieldNames::Player(side) + " to set up");
      continue;
    }
    player->trebuchetCurve = trebuchetCurve;
    player->deathParticles = deathParticles;
    BuildInterface(world, *player);
    manager->players[side] = player;
  }
}

// After the battlefield, whose castles it links to.
const RegisterSceneContribution kMatch{std::string(GVar::GameScene), 200, "Match", BuildMatch};

}  // namespace
