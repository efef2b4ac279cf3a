// Each side's four card slots, on the side's card panel in "GameScene": a row above the floor
// buttons on the grass below the lanes, side 0's from the left edge, side 1's mirrored from the
// right edge, slot 0 nearest each screen edge. Sizes, colours and the drawn card pictures come
// from content/hand.json.
#include <string>
#include <vector>

#include "hud/card_ui.h"
#include "match/gvar.h"
#include "platform/core/log.h"
#include "platform/render/material.h"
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

constexpr const char* kHandFile = "hand.json";

struct Badge {
  Vec2 size;
  Color back, text;
  int fontSize;
};

struct HandLook {
  Vec2 size, margin;
  float gap, border;
  Color plate, caption, glyph, picture;
  int captionSize, glyphSize;
  Badge reserve, mana;
  std::vector<CardUI::CardPicture> pictures;
};

Badge ReadBadge(SceneFile& file, const std::string& at, Badge fallback) {
  return {file.Vector2(at + ".size", fallback.size), file.Colour(at + ".colour", fallback.back),
          file.Colour(at + ".textColour", fallback.text), file.WholeNumber(at + ".fontSize", fallback.fontSize, 8, 120)};
}

HandLook ReadLook(SceneFile& file) {
  HandLook l;
  l.size = file.Vector2("slot.size", {150, 160});
  l.gap = file.Number("slot.gap", 16, 0, 200);
  l.margin = file.Vector2("slot.margin", {40, 204});
  l.border = file.Number("slot.border", 9, 1, 40);
  l.plate = file.Colour("plateColour", {0.12f, 0.13f, 0.16f, 0.85f});
  l.picture = file.Colour("pictureColour", {0.3f, 0.36f, 0.46f, 1});
  l.caption = file.Colour("captionColour", Color::White());
  l.captionSize = file.WholeNumber("captionSize", 24, 8, 120);
  l.glyph = file.Colour("glyphColour", {1, 1, 1, 0.9f});
  l.glyphSize = file.WholeNumber("glyphSize", 64, 8, 200);
  l.reserve = ReadBadge(file, "reserveCount", {{70, 46}, {0.08f, 0.08f, 0.1f, 0.9f}, Color::White(), 34});
  l.mana = ReadBadge(file, "manaCost", {{46, 46}, {0.2f, 0.4f, 0.95f, 0.95f}, Color::White(), 30});
  const size_t count = file.Count("pictures");
  for (size_t i = 0; i < count; ++i) {
    const std::string at = "pictures." + std::to_string(i);
    CardUI::CardPicture p{file.Text(at + ".card", ""), file.Text(at + ".glyph", ""), file.Colour(at + ".colour", l.picture)};
    if (p.card.empty()) file.Problem(at + ".card", "names no card");
    else l.pictures.push_back(std::move(p));
  }
  return l;
}

// One slot, children in the order CardUI reads them: 0 shadow, 1 frame, 2 picture (0 the
// card's name, 1 its glyph), 3 reserve count holder → 0 label, 4 mana cost holder (hidden until
// the hand shows it) → 0 label.
void BuildSlot(World& world, CardUI& hand, int slot, float x, const HandLook& l) {
  const float side = hand.playerIndex == 0 ? 0.0f : 1.0f;
  const CardButtonLook look{l.plate, l.picture, l.caption, l.border, l.captionSize};
  SceneObject& root = AddCardButton(world, &hand.Object(), "Card " + std::to_string(slot), "Picture", {side, 0.5f},
                                    {x, 0}, l.size, look, [&hand, slot] { hand.CardTouched(slot); })
                          ->Object();
  SceneObject* picture = root.GetChild(CardUI::kPictureChild);
  RectTransform* glyph = PlaceElement(world, picture, "Glyph", {0.5f, 0.5f}, {0, l.captionSize * 0.3f},
                                      {l.size.x, l.glyphSize * 1.3f});
  AddLabel(glyph->Object(), "", l.glyphSize, l.glyph);

  // The reserve count toward the middle of the screen, the mana cost toward the edge.
  const float inward = hand.playerIndex == 0 ? 1.0f : 0.0f;
  AddCornerBadge(world, &root, "Reserve Count", inward, l.reserve.size, l.reserve.back, l.reserve.fontSize, l.reserve.text);
  AddCornerBadge(world, &root, "Mana Cost", 1 - inward, l.mana.size, l.mana.back, l.mana.fontSize, l.mana.text)
      ->Object()
      .Parent()
      ->SetActive(false);
}

void BuildCardHands(World& world) {
  SceneFile file = SceneFile::Open(kHandFile);
  const HandLook look = ReadLook(file);
  file.CheckUnread();
  file.Report();
  for (int side = 0; side < 2; ++side) {
    SceneObject* root = world.FindObject(BattlefieldNames::Interface(side));
    SceneObject* holder = root ? root->Find(BattlefieldNames::kCardHandPath) : nullptr;
    auto* hand = holder ? holder->GetBehaviour<CardUI>() : nullptr;
    if (!hand) {
      Log::Error(std::string("GameScene: no card hand under ") + BattlefieldNames::Interface(side));
      continue;
    }
    hand->cardPictures = look.pictures;
    hand->defaultPictureColour = look.picture;
    const float width = CardUI::kSlots * look.size.x + (CardUI::kSlots - 1) * look.gap;
    PlaceSideRow(*holder, side, {width, look.size.y}, look.margin);
    const float outward = side == 0 ? 1.0f : -1.0f;
    for (int i = 0; i < CardUI::kSlots; ++i) BuildSlot(world, *hand, i, outward * i * (look.size.x + look.gap), look);
  }
}

// After the match's own objects, which make the hands.
const RegisterSceneContribution kCardHands{std::string(GVar::GameScene), 250, "CardHands", BuildCardHands};

}  // namespace
