// Each side's four floor selector buttons, on the side's floor panel in "GameScene": side 0's
// along the bottom of its half from the left edge, side 1's mirrored from the right edge, so
// floor 0 is nearest each player's hand. Sizes and colours come from content/floors.json.
#include <string>

#include "hud/floor_selection_ui.h"
#include "match/game_manager.h"
#include "match/gvar.h"
#include "platform/core/log.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "scenes/battlefield_names.h"
#include "scenes/interface_parts.h"
#include "scenes/scene_file.h"
#include "scenes/scene_registry.h"

using namespace engine;

namespace {

constexpr const char* kFloorsFile = "floors.json";

struct FloorLook {
  float size, gap, border;
  Vec2 margin;
  Color plate, icon, caption;
  int captionSize;
  Vec2 countSize;
  Color countBack, countText;
  int countFontSize;
};

FloorLook ReadLook(SceneFile& file) {
  FloorLook l;
  l.size = file.Number("button.size", 150, 40, 400);
  l.gap = file.Number("button.gap", 16, 0, 200);
  l.margin = file.Vector2("button.margin", {40, 40});
  l.border = file.Number("button.border", 9, 1, 40);
  l.plate = file.Colour("plateColour", {0.12f, 0.13f, 0.16f, 0.85f});
  l.icon = file.Colour("iconColour", {0.3f, 0.36f, 0.46f, 1});
  l.caption = file.Colour("captionColour", Color::White());
  l.captionSize = file.WholeNumber("captionSize", 26, 8, 120);
  l.countSize = file.Vector2("readyCount.size", {60, 46});
  l.countBack = file.Colour("readyCount.colour", {0.08f, 0.08f, 0.1f, 0.9f});
  l.countText = file.Colour("readyCount.textColour", Color::White());
  l.countFontSize = file.WholeNumber("readyCount.fontSize", 34, 8, 120);
  return l;
}

// One button, children in the order FloorSelectionUI reads them: 0 shadow, 1 frame, 2 icon
// (its child 0 names the card), 3 ready-count holder → 0 label.
void BuildButton(World& world, FloorSelectionUI& floors, int floor, float x, const FloorLook& l) {
  const float side = floors.playerIndex == 0 ? 0.0f : 1.0f;
  const CardButtonLook look{l.plate, l.icon, l.caption, l.border, l.captionSize};
  SceneObject& button = AddCardButton(world, &floors.Object(), "Floor " + std::to_string(floor) + " Button", "Icon",
                                      {side, 0.5f}, {x, 0}, {l.size, l.size}, look,
                                      [&floors, floor] { floors.FloorSelectionTouched(floor); })
                            ->Object();
  // The ready count sits on the corner toward the middle of the screen.
  const float inward = floors.playerIndex == 0 ? 1.0f : 0.0f;
  AddCornerBadge(world, &button, "Ready Count", inward, l.countSize, l.countBack, l.countFontSize, l.countText)
      ->SetText("0");
}

void BuildFloorPanels(World& world) {
  SceneFile file = SceneFile::Open(kFloorsFile);
  const FloorLook look = ReadLook(file);
  file.CheckUnread();
  file.Report();
  for (int side = 0; side < 2; ++side) {
    SceneObject* root = world.FindObject(BattlefieldNames::Interface(side));
    SceneObject* selection = root ? root->Find(BattlefieldNames::kFloorSelectionPath) : nullptr;
    auto* floors = selection ? selection->GetBehaviour<FloorSelectionUI>() : nullptr;
    if (!floors) {
      Log::Error(std::string("GameScene: no floor selection under ") + BattlefieldNames::Interface(side));
      continue;
    }
    const float width = FloorSelectionUI::kFloors * look.size + (FloorSelectionUI::kFloors - 1) * look.gap;
    PlaceSideRow(*selection, side, {width, look.size}, look.margin);
    const float outward = side == 0 ? 1.0f : -1.0f;
    for (int f = 0; f < FloorSelectionUI::kFloors; ++f)
      BuildButton(world, *floors, f, outward * f * (look.size + look.gap), look);
  }
}

// After the match's own objects, which make the floor selections.
const RegisterSceneContribution kFloorPanels{std::string(GVar::GameScene), 250, "FloorPanels", BuildFloorPanels};

}  // namespace
