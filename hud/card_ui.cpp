/*
 * Runs one side's hand of unit cards: which slots may be played, how long the others wait, and how
 * each slot looks. The state lives in reserves, unitReady and cardCooldowns, which the drawing
 * methods only read. A touch enters at CardTouched and goes on to SpawnUnit, which uses up a play
 * and starts the countdown; OnUpdate then runs it down and makes the slot ready again. The cards
 * and reserves must be filled before OnStart, which derives the first countdowns and the side's
 * maximum morale from them.
 */
#include "hud/card_ui.h"

#include <algorithm>
#include <memory>
#include <string>

#include "hud/ui_tools.h"
#include "match/game_manager.h"
#include "match/morale_manager.h"
#include "match/player.h"
#include "match/tools.h"
#include "platform/assets/asset_library.h"
#include "platform/core/log.h"
#include "platform/render/material.h"
#include "platform/scene/input.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/time.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "profiles/file_io.h"
#include "profiles/profile_check.h"
#include "units/unit_spawner.h"

namespace {

// UIColors entries.
constexpr int kReady = 0, kCountingDown = 2, kExhausted = 3;

// A null parent or an index out of range gives null, so lookups can be nested without a test at
// each level.
engine::SceneObject* ChildOrNull(engine::SceneObject* parent, int index) {
  return parent && index >= 0 && index < parent->ChildCount() ? parent->GetChild(index) : nullptr;
}

// Passes null through, so it can wrap a ChildOrNull lookup directly.
template <typename T>
T* BehaviourOrNull(engine::SceneObject* object) {
  return object ? object->GetBehaviour<T>() : nullptr;
}

// Slot numbers arrive from outside as signed values, so both ends are tested before they index the
// arrays.
bool ValidSlot(int32_t handIndex) { return handIndex >= 0 && handIndex < CardUI::kSlots; }

}  // namespace

// Looked up afresh on each call and null without a game manager or for a side other than 0 and 1,
// so callers test the result.
Player* CardUI::Owner() const {
  const GameManager* gm = GameManager::instance;
  return gm && (playerIndex == 0 || playerIndex == 1) ? gm->players[playerIndex] : nullptr;
}

// The range test comes first because the two array reads after it depend on it.
bool CardUI::HasPlaysLeft(int32_t handIndex) const {
  return ValidSlot(handIndex) && cards[handIndex] && reserves[handIndex] > 0;
}

// Each play brings a whole squad: with 50 hit points, 2 rows, 3 columns and 4 plays left, the slot
// is worth 50 * (4 * 2 * 3) = 1200. OnStart adds these values up and DisableAllCards takes them
// off again, so both must use this one sum.
float CardUI::ReserveHitPoints(size_t slot) const {
  const Card* card = slot < cards.size() ? cards[slot] : nullptr;
  if (!card || slot >= reserves.size() || reserves[slot] <= 0) return 0;
  return card->hitPoints * static_cast<float>(reserves[slot] * card->squadRows * card->squadColumns);
}

// --- set-up ---------------------------------------------------------------------------------

void CardUI::OnCreate() {
  engine::SceneObject& self = Object();
  for (int i = 0; i < kSlots; ++i) {
    engine::SceneObject* slot = ChildOrNull(&self, i);
    cardSelectionImages[i] = BehaviourOrNull<engine::Image>(ChildOrNull(slot, kFrameChild));
    cardImages[i] = BehaviourOrNull<engine::Image>(ChildOrNull(slot, kPictureChild));
    unitsReadyText[i] = BehaviourOrNull<engine::Text>(ChildOrNull(ChildOrNull(slot, kReserveChild), 0));
    manaCostText[i] = BehaviourOrNull<engine::Text>(ChildOrNull(ChildOrNull(slot, kManaCostChild), 0));
    // A missing part is only reported. Its pointer stays null and the slot still plays, because
    // the drawing code tests each pointer before use.
    if (!cardSelectionImages[i] || !cardImages[i] || !unitsReadyText[i] || !manaCostText[i])
      engine::Log::Warning("CardUI of side " + std::to_string(playerIndex) + ": slot " + std::to_string(i) +
                               " lacks its frame, picture, reserve count or mana cost",
                           &self);
    // UpdateUnitSpawnUI writes the slot's fill and greying into this material; with a shared one,
    // every slot would show the values written last.
    if (cardImages[i]) cardImages[i]->CopyMaterial();
  }
}

void CardUI::OnStart() {
  for (int i = 0; i < kSlots; ++i) {
    const bool first = i == 0;
    // A slot with nothing to play is exhausted from the start, whatever its place.
    cardCooldowns[i] = !first && HasPlaysLeft(i) ? cards[i]->groundSummonCooldown : 0;
    // Slots after the first become ready only through OnUpdate, when the countdown set above runs
    // out.
    unitReady[i] = first && HasPlaysLeft(i);
    UpdateUnitSpawnText(i);
    UpdateUnitSpawnUI(i);
  }
  if (GVar::cardsRequireMana) {
    for (int i = 0; i < kSlots; ++i) {
      if (engine::SceneObject* holder = ChildOrNull(ChildOrNull(&Object(), i), kManaCostChild)) holder->SetActive(true);
      if (manaCostText[i] && cards[i]) manaCostText[i]->SetText(Tools::GetSmallIntString(cards[i]->manaCost));
    }
  }
  // The maximum covers the reserves as they stand now, so they have to be in place before this
  // runs.
  float total = 0;
  for (size_t i = 0; i < reserves.size(); ++i) total += ReserveHitPoints(i);
  if (MoraleManager* morale = MoraleManager::instance) morale->SetMaxMorale(playerIndex, total, false);
}

// Redraws all the slots from the cards array, so it can be called again after any change. A slot
// without a picture image is skipped.
void CardUI::InitializeCards() {
  engine::AssetLibrary* assets = engine::AssetLibrary::Current();
  for (int i = 0; i < kSlots; ++i) {
    engine::Image* picture = cardImages[i];
    if (!picture) continue;
    const Card* card = cards[i];
    // Stays null for an empty slot, without a current asset library, or when the library has no
    // such sprite.
    std::shared_ptr<engine::Sprite> sprite = card && assets ? assets->Find<engine::Sprite>(card->sprite) : nullptr;
    const std::string name = card ? Tools::GetCardName(card) : "";
    const auto drawn = std::find_if(cardPictures.begin(), cardPictures.end(),
                                    [&](const CardPicture& p) { return p.card == name; });
    if (sprite) {
      picture->SetSprite(std::move(sprite));
      // White removes the tint that an earlier card without a sprite may have left on this image.
      picture->SetColor(engine::Color::White());
    } else {
      picture->SetColor(drawn != cardPictures.end() ? drawn->colour : defaultPictureColour);
    }
    // Without card art the caption names the card and the glyph stands in for its face.
    if (auto* caption = BehaviourOrNull<engine::Text>(ChildOrNull(&picture->Object(), 0))) caption->SetText(name);
    if (auto* glyph = BehaviourOrNull<engine::Text>(ChildOrNull(&picture->Object(), 1)))
      glyph->SetText(sprite || !card ? "" : drawn != cardPictures.end() ? drawn->glyph : name.substr(0, 2));
  }
}

// --- the frame -------------------------------------------------------------------------------

void CardUI::OnUpdate() {
  // Handled before the loop, so the countdowns it clears are already skipped in this frame.
  if (engine::Input::GetKeyDown(engine::Key::F2)) RefreshCooldowns();
  const float dt = engine::Time::DeltaTime();
  for (int i = 0; i < kSlots; ++i) {
    // Slots at rest are left alone. This also makes the end of a countdown, and its flash, happen
    // once and not every frame.
    if (cardCooldowns[i] <= 0) continue;
    cardCooldowns[i] -= dt;
    if (cardCooldowns[i] <= 0) {
      // The last step usually overshoots: 0.01 s left minus a frame of 0.016 s gives -0.006, which
      // is set back to 0.
      cardCooldowns[i] = 0;
      // Only a slot with plays left comes back, so a countdown never revives an empty one.
      unitReady[i] = HasPlaysLeft(i);
      if (unitReady[i] && cardImages[i]) StartRoutine(UITools::FlashCardImage(cardImages[i], kFlashColour));
    }
    UpdateUnitSpawnUI(i);
  }
}

void CardUI::UpdateUnitSpawnText(int32_t handIndex) {
  if (!ValidSlot(handIndex) || !unitsReadyText[handIndex]) return;
  // Built in a kept buffer: the prefix alone is too long for a string's inline room.
  reserveText_.assign(kReservePrefix);
  // A negative count is shown as 0.
  reserveText_ += Tools::GetSmallIntString(std::max(reserves[handIndex], 0));
  unitsReadyText[handIndex]->SetText(reserveText_);
}

// handIndex is not checked here, so callers must pass a valid slot. A palette too short for the
// entry leaves the frame's colour as it was.
void CardUI::SetFrameColour(int32_t handIndex, int colourEntry) {
  const GameManager* gm = GameManager::instance;
  engine::Image* frame = cardSelectionImages[handIndex];
  if (frame && gm && colourEntry < static_cast<int>(gm->UIColors.size())) frame->SetColor(gm->UIColors[colourEntry]);
}

// Redraws from the current state and changes none of it, so it can be called after any step that
// alters a slot.
void CardUI::UpdateUnitSpawnUI(int32_t handIndex) {
  if (!ValidSlot(handIndex)) return;
  const int i = handIndex;
  engine::Material* material = cardImages[i] ? cardImages[i]->GetMaterial().get() : nullptr;
  float elapsed = 0;
  if (HasPlaysLeft(i)) {
    SetFrameColour(i, unitReady[i] ? kReady : kCountingDown);
    // A card without a positive countdown has nothing to wait for: shown as full.
    const float summon = cards[i]->groundSummonCooldown;
    // With a summon time of 8 s and 2 s left, the fill is (8 - 2) / 8 = 0.75. The clamp matters
    // after ChangeCard, which keeps the old countdown: 8 s left on a card of 4 s would give -1 and
    // is drawn as 0.
    elapsed = summon > 0 ? std::clamp((summon - cardCooldowns[i]) / summon, 0.0f, 1.0f) : 1.0f;
  } else {
    SetFrameColour(i, kExhausted);
  }
  if (material) {
    material->SetFloat(engine::Material::CooldownId(), elapsed);
    material->SetFloat(engine::Material::ColorOnId(), unitReady[i] ? 1.0f : 0.0f);
  }
}

// --- touches and plays -----------------------------------------------------------------------

void CardUI::CardTouched(int32_t handIndex) {
  Player* owner = Owner();
  if (!ValidSlot(handIndex) || !owner || !owner->isActive) return;
  const GameManager* gm = GameManager::instance;
  // The computer plays its hand through here too; only a player's touch opens the panel.
  if (gm && gm->loadoutModeActive && !owner->AIControlled) {
    // Comes before the readiness test, so the card of a waiting or exhausted slot can be changed
    // too.
    OpenLoadoutMenu(handIndex);
    return;
  }
  if (!unitReady[handIndex] || !HasPlaysLeft(handIndex)) return;
  const Card& card = *cards[handIndex];
  // Mana equal to the cost is enough. The test precedes SpawnUnit so that a refused touch costs
  // neither a play nor the countdown.
  if (GVar::cardsRequireMana && owner->rawMana < static_cast<float>(card.manaCost)) return;
  SpawnUnit(handIndex);
  // Spending is a recharge by a negative amount: a card of cost 3 adds -3.
  if (GVar::cardsRequireMana) owner->RechargeMana(-static_cast<float>(card.manaCost));
}

void CardUI::SpawnUnit(int32_t handIndex) {
  if (!ValidSlot(handIndex)) return;
  const int i = handIndex;
  if (unitReady[i] && HasPlaysLeft(i)) {
    Player* owner = Owner();
    if (owner && owner->unitSpawner) owner->unitSpawner->SpawnUnits(cards[i], -1);
    // Must come before the countdown is chosen below: with 1 play left this makes it 0,
    // HasPlaysLeft turns false, and the slot ends exhausted instead of counting down.
    --reserves[i];
  }
  unitReady[i] = false;
  cardCooldowns[i] = HasPlaysLeft(i) ? cards[i]->groundSummonCooldown : 0;
  UpdateUnitSpawnText(i);
  UpdateUnitSpawnUI(i);
}

// Readiness is set here directly, because OnUpdate skips a slot whose countdown is already 0.
void CardUI::RefreshCooldowns() {
  for (int i = 0; i < kSlots; ++i) {
    unitReady[i] = HasPlaysLeft(i);
    cardCooldowns[i] = 0;
    UpdateUnitSpawnUI(i);
  }
}

void CardUI::DisableAllCards() {
  MoraleManager* morale = MoraleManager::instance;
  for (size_t i = 0; i < reserves.size(); ++i) {
    // The drain has to be worked out before the reserve is cleared on the next line, or it would
    // be 0. For the same reason a second call drains nothing more.
    if (morale) morale->UpdateMorale(playerIndex, ReserveHitPoints(i));
    reserves[i] = 0;
    // reserves has a fixed size of 4 while the other arrays follow kSlots, so a reserve beyond the
    // last slot is written off but has no face to redraw.
    if (i >= unitReady.size()) continue;
    unitReady[i] = false;
    cardCooldowns[i] = 0;
    UpdateUnitSpawnText(static_cast<int32_t>(i));
    UpdateUnitSpawnUI(static_cast<int32_t>(i));
  }
}

// --- card changes (debug loadout mode) -------------------------------------------------------

engine::SceneObject* CardUI::LoadoutPanel() const {
  if (!loadoutHUDCards) return nullptr;
  engine::SceneObject* top = loadoutHUDCards;
  while (top->Parent()) top = top->Parent();
  // The panels are children of the topmost object: child 6 for side 0, child 7 for side 1.
  return ChildOrNull(top, 6 + playerIndex);
}

void CardUI::OpenLoadoutMenu(int32_t handIndex) {
  // ChangeCard has no slot parameter and reads the slot from here, so it must be set before a card
  // is picked.
  loadoutChangeCardIndex = handIndex;
  if (GameManager* gm = GameManager::instance) gm->loadoutMode = Card::Type::Unit;
  engine::SceneObject* panel = LoadoutPanel();
  if (!panel || loadoutCardTemplate.empty()) {
    engine::Log::Info("Side " + std::to_string(playerIndex) + " has no loadout panel: slot " +
                      std::to_string(handIndex) + "'s card cannot be changed here");
    return;
  }
  panel->SetActive(true);
}

void CardUI::ChangeCard(const Card* card) {
  if (!card || card->type != Card::Type::Unit) {
    engine::Log::Warning("ChangeCard: slot " + std::to_string(loadoutChangeCardIndex) + " takes only a unit card");
    return;
  }
  if (!ValidSlot(loadoutChangeCardIndex)) return;
  cards[loadoutChangeCardIndex] = card;
  Player* owner = Owner();
  // A saved loadout may be shorter than the hand; the card then changes in the match but not in
  // the profile.
  if (owner && static_cast<size_t>(loadoutChangeCardIndex) < owner->profile.attackerLoadout.size())
    owner->profile.attackerLoadout[loadoutChangeCardIndex] = card->cardId;
  InitializeCards();
  // A computer side plays a mission's loadout, which is never written to a player's file.
  if (owner && !owner->AIControlled) FileIO::SaveProfile(playerIndex, owner->profile);
  if (engine::SceneObject* panel = LoadoutPanel()) panel->SetActive(false);
}

void CardUI::ChangeCardLoadout(const Card* card, int32_t index, int32_t reserveCount) {
  if (!ValidSlot(index) || !card || card->type != Card::Type::Unit) {
    engine::Log::Warning("ChangeCardLoadout: slot " + std::to_string(index) + " takes only a unit card");
    return;
  }
  cards[index] = card;
  // Keeps the count between 0 and kMaxReserve, so a request for -2 plays gives 0.
  reserves[index] = std::clamp(reserveCount, 0, ProfileCheck::kMaxReserve);
  Player* owner = Owner();
  if (owner && static_cast<size_t>(index) < owner->profile.attackerLoadout.size())
    owner->profile.attackerLoadout[index] = card->cardId;
  // A slot that was exhausted counts down again before its new card can be played.
  if (!unitReady[index] && cardCooldowns[index] <= 0 && HasPlaysLeft(index))
    cardCooldowns[index] = card->groundSummonCooldown;
  // Redraws every picture, while the count, frame and fill need redrawing only for the slot that
  // changed.
  InitializeCards();
  UpdateUnitSpawnText(index);
  UpdateUnitSpawnUI(index);
  if (engine::SceneObject* panel = LoadoutPanel()) panel->SetActive(false);
}
