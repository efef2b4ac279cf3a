/*
 * Runs the defenders of one side's castle, floor by floor: it places them, counts who is ready to
 * shoot, and turns touches on the floor buttons into selections, trebuchet sweeps or spells. Three
 * values per floor drive it: the dead places, the ready shooters and the reload time left. After a
 * shot RemoveReadyShooters empties the floor and starts its reload, and OnUpdate brings the
 * shooters back as the time runs down. The selected floor and the trebuchet's phase belong to the
 * Player, so they are read and changed there.
 */
#include "hud/floor_selection_ui.h"

#include <cmath>
#include <set>
#include <string>

#include "hud/ui_tools.h"
#include "match/attack_data_ranged.h"
#include "match/game_manager.h"
#include "match/player.h"
#include "match/tools.h"
#include "platform/assets/asset_library.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/render/material.h"
#include "platform/scene/input.h"
#include "platform/scene/object_template.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "profiles/file_io.h"
#include "units/castle_unit.h"

using engine::Vec3;

namespace {

// Defender slots beyond floor 0 start at this shoot position: floor 1 at 4-6, 2 at 7-8, 3 at 9.
constexpr int kFirstUpperShootPosition = 4;
// Who mans a floor whose card names a template the game does not have.
constexpr const char* kFallbackTemplate = "CastleArcher";
// UIColors entries.
constexpr int kSelected = 0, kAvailable = 1, kCountingDown = 2, kExhausted = 3;

// Null in, null out, which lets OnCreate chain lookups through a button that lacks some of its
// children.
engine::SceneObject* ChildOrNull(engine::SceneObject* parent, int index) {
  return parent && index >= 0 && index < parent->ChildCount() ? parent->GetChild(index) : nullptr;
}

// Guards the methods that take a floor number from outside; some helpers below index without it
// and rely on their callers.
bool ValidFloor(int32_t floorIndex) { return floorIndex >= 0 && floorIndex < FloorSelectionUI::kFloors; }

}  // namespace

// Two rows of ten places, one unit wide before scaling. Row 0 runs from z = -0.5 to 0.5 in steps
// of 1/9. Row 1 lies 2/27 behind in x and is shifted by 1/18, half a step, so its archers stand in
// the gaps: its first is at about -0.444.
std::array<Vec3, 20> FloorSelectionUI::FormationOffsets() {
  std::array<Vec3, 20> offsets{};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 10; ++c)
      offsets[10 * r + c] = {-r * 2.0f / 27.0f, 0, c / 9.0f - 0.5f + std::fmod(r / 18.0f, 2.0f)};
  return offsets;
}

// Derived from the dead count and not stored: 3 places with 1 dead leave 2. An invalid floor has
// nobody alive.
int32_t FloorSelectionUI::Alive(int32_t floorIndex) const {
  if (!ValidFloor(floorIndex)) return 0;
  return GVar::maxDefendersPerFloor[floorIndex] - deadShooters[floorIndex];
}

// The first test keeps an empty floor from counting as loaded, since 0 >= 0 holds. The second uses
// >= because a death does not lower shootersReady at once, so it can exceed the living.
bool FloorSelectionUI::IsLoaded(int32_t floorIndex) const {
  return Alive(floorIndex) > 0 && shootersReady[floorIndex] >= Alive(floorIndex);
}

Player* FloorSelectionUI::Owner() const {
  const GameManager* gm = GameManager::instance;
  return gm && (playerIndex == 0 || playerIndex == 1) ? gm->players[playerIndex] : nullptr;
}

// The result is used as a divisor, so a floor without a card, an attack or a positive cooldown
// gets 1 and never 0. The floor number must already be valid.
float FloorSelectionUI::ReloadTime(int32_t floorIndex) const {
  const Card* card = cards[floorIndex];
  const float t = card && card->castleAttack ? card->castleAttack->attackCooldown : 0;
  return t > 0 ? t : 1;
}

// --- set-up ---------------------------------------------------------------------------------

void FloorSelectionUI::OnCreate() {
  engine::SceneObject& self = Object();
  for (int f = 0; f < kFloors; ++f) {
    engine::SceneObject* button = ChildOrNull(&self, f);
    engine::SceneObject* frame = ChildOrNull(button, kFrameChild);
    engine::SceneObject* icon = ChildOrNull(button, kIconChild);
    engine::SceneObject* label = ChildOrNull(ChildOrNull(button, kReadyCountChild), 0);
    floorSelectionImages[f] = frame ? frame->GetBehaviour<engine::Image>() : nullptr;
    floorCardIcon[f] = icon ? icon->GetBehaviour<engine::Image>() : nullptr;
    shootersReadyText[f] = label ? label->GetBehaviour<engine::Text>() : nullptr;
    if (!floorSelectionImages[f] || !floorCardIcon[f] || !shootersReadyText[f])
      engine::Log::Warning("FloorSelectionUI of side " + std::to_string(playerIndex) + ": floor " + std::to_string(f) +
                               "'s button lacks its frame, icon or ready count",
                           &self);
    // Each icon carries its own fill and greying, which UpdateDefenderUI writes into the material;
    // sharing one would mix the floors up.
    if (floorCardIcon[f]) floorCardIcon[f]->CopyMaterial();
  }
}

void FloorSelectionUI::InitializeDefenderCards() {
  engine::AssetLibrary* assets = engine::AssetLibrary::Current();
  for (int f = 0; f < kFloors; ++f) {
    const Card* card = cards[f];
    if (floorCardIcon[f] && card && assets)
      if (auto sprite = assets->Find<engine::Sprite>(card->sprite)) floorCardIcon[f]->SetSprite(std::move(sprite));
    // Without card art the icon's caption names the card.
    engine::SceneObject* caption = floorCardIcon[f] ? ChildOrNull(&floorCardIcon[f]->Object(), 0) : nullptr;
    if (engine::Text* text = caption ? caption->GetBehaviour<engine::Text>() : nullptr)
      text->SetText(Tools::GetCardName(card));
    // Sets a full reload on every floor that has an attack, not only on one whose card changed.
    // OnStart later clears it for floors 0 and 3, so at set-up this has to run first.
    cardCooldowns[f] = card && card->castleAttack ? card->castleAttack->attackCooldown : 0;
  }
}

// Returns null when neither the card's template nor the fallback yields a CastleUnit; the caller
// then counts the place as dead. The reported set belongs to the caller and lasts for one round of
// placing.
CastleUnit* FloorSelectionUI::MakeDefender(const Card& card, Vec3 at, std::set<std::string, std::less<>>& reported) {
  engine::TemplateLibrary& templates = GetWorld().Templates();
  std::string name = card.template_;
  if (!templates.Has(name)) {
    // One line per missing template and side, not one per archer.
    if (reported.insert(name).second)
      engine::Log::Warning("No template '" + name + "': side " + std::to_string(playerIndex) +
                           "'s floor is manned by castle archers");
    name = kFallbackTemplate;
  }
  // Checked again because name may now be the fallback, which can be missing as well.
  engine::SceneObject* made = templates.Has(name) ? templates.Instantiate(name, at, engine::Quat::Identity()) : nullptr;
  CastleUnit* unit = made ? made->GetBehaviour<CastleUnit>() : nullptr;
  if (made && !unit) {
    engine::Log::Error("Template '" + name + "' is no castle defender: it carries no CastleUnit", made);
    // Without this the unusable object would stay in the scene with nothing here keeping track of
    // it.
    GetWorld().Destroy(made);
  }
  return unit;
}

void FloorSelectionUI::InstantiateDefenders() {
  Player* owner = Owner();
  if (!owner || !owner->shootPositions[0]) {
    engine::Log::Error("Side " + std::to_string(playerIndex) + " has no castle to put its defenders on");
    return;
  }
  const engine::SceneObject* top = &Object();
  while (top->Parent()) top = top->Parent();
  // Tells which way the side faces: if the topmost object's right points to negative x, the
  // formation is mirrored.
  const float s = top->Right().x < 0 ? -1.0f : 1.0f;
  Vec3 centre = owner->shootPositions[0]->Position();
  // Only the position's x and height are used; the formation is centred on z = 0.
  centre.z = 0;

  std::set<std::string, std::less<>> reported;
  // Fills one place or counts it as dead. Counting matters because Alive works from the number of
  // places: if 1 of 3 units could not be made, the floor must report 2 or it would show a shooter
  // that does not exist.
  const auto place = [&](int32_t floor, Vec3 at) -> CastleUnit* {
    CastleUnit* unit = cards[floor] ? MakeDefender(*cards[floor], at, reported) : nullptr;
    if (!unit) {
      ++deadShooters[floor];
      return nullptr;
    }
    castleUnits[floor].push_back(unit);
    unit->floorIndex = floor;
    unit->InstantiationActions(cards[floor]);
    unit->InitializeUnit(playerIndex);
    return unit;
  };
  for (int f = 0; f < kFloors; ++f) {
    castleUnits[f].clear();
    castleUnits[f].reserve(GVar::maxDefendersPerFloor[f]);
  }
  const auto offsets = FormationOffsets();
  // FormationOffsets supplies 20 places, so floor 0 may not have more defenders than that.
  for (int k = 0; k < GVar::maxDefendersPerFloor[0]; ++k) {
    // A factor of s = -1 flips both x and z, so the second row stands behind the first on either
    // side.
    CastleUnit* unit = place(0, centre + offsets[k] * (s * kFormationScale));
    // Drawn for every place, so a match draws the same numbers whoever mans the floor.
    const float idleTime = engine::Random::Range(0.0f, 1.0f);
    if (unit) unit->PlayIdle(idleTime);
  }
  // Runs on across the floors and advances even when a place stays empty, so a missing unit does
  // not shift the others to the wrong positions.
  int position = kFirstUpperShootPosition;
  for (int f = 1; f < kFloors; ++f) {
    for (int k = 0; k < GVar::maxDefendersPerFloor[f]; ++k, ++position) {
      engine::SceneObject* anchor = owner->shootPositions[position];
      // A missing anchor puts the defender at the castle's centre point instead of leaving the
      // place empty.
      CastleUnit* unit = place(f, anchor ? anchor->Position() : centre);
      if (unit) unit->PlayIdle(0);
    }
  }
}

void FloorSelectionUI::OnStart() {
  // Floors 0 and 3 start loaded; floors 1 and 2 keep their reload and fill up through OnUpdate.
  // The full crew is entered here even if places are empty: the label shows no more than the
  // living, and the first OnUpdate corrects the count.
  for (int f : {0, 3}) {
    shootersReady[f] = GVar::maxDefendersPerFloor[f];
    cardCooldowns[f] = 0;
  }
  for (int f = 0; f < kFloors; ++f) {
    UpdateShootersReadyText(f);
    UpdateDefenderUI(f);
  }
}

// --- the frame -------------------------------------------------------------------------------

void FloorSelectionUI::OnUpdate() {
  if (engine::Input::GetKeyDown(engine::Key::F2)) RefreshCooldowns();
  const float dt = engine::Time::DeltaTime();
  for (int f = 0; f < kFloors; ++f) {
    // A countdown that lands exactly on 0 has ended.
    if (cardCooldowns[f] <= 0) {
      // Repeated in each frame without a reload, so shooters who die on a loaded floor drop out of
      // the count here.
      shootersReady[f] = Alive(f);
      UpdateDefenderUI(f);
      continue;
    }
    cardCooldowns[f] -= dt;
    const int32_t before = shootersReady[f];
    const Card* card = cards[f];
    const int32_t alive = Alive(f);
    // Half mode: about half the floor, and never less than one defender, comes back early.
    const float target =
        card && card->cooldownMode == Card::CooldownMode::Half ? std::nearbyint(alive * 0.5f + 1) : static_cast<float>(alive);
    // The share of the reload already served, times the target, rounded down: with 10 s of reload,
    // 4 s left and 3 alive, 0.6 * 3 = 1.8 gives 1 ready. In Half mode 10 alive give a target of 6,
    // so 5 are back shortly before the end and the rest arrive together when it ends.
    shootersReady[f] = static_cast<int32_t>(std::floor((1 - cardCooldowns[f] / ReloadTime(f)) * target));
    if (cardCooldowns[f] <= 0) {
      cardCooldowns[f] = 0;
      // Replaces the count worked out above, which can be too high once the time left has dropped
      // below 0 and too low in Half mode.
      shootersReady[f] = alive;
      // Floor 0 flashes once, when its reload ends; the other floors flash at each change of their
      // count, below.
      if (f == 0) FlashIcon(f);
    }
    if (f != 0 && shootersReady[f] != before) FlashIcon(f);
    UpdateDefenderUI(f);
    // The label's text is rebuilt only when the number differs, while the fill above moves in
    // every frame.
    if (shootersReady[f] != before) UpdateShootersReadyText(f);
  }
}

void FloorSelectionUI::UpdateShootersReadyText(int32_t floorIndex) {
  if (!ValidFloor(floorIndex) || !shootersReadyText[floorIndex]) return;
  // After a death shootersReady may still include the fallen: 3 ready with 2 alive is shown as 2.
  const int32_t shown = std::min(shootersReady[floorIndex], Alive(floorIndex));
  shootersReadyText[floorIndex]->SetText(Tools::GetSmallIntString(shown));
}

// Expects a valid floor number. Without an image, a game manager or a long enough palette nothing
// changes.
void FloorSelectionUI::SetFrameColour(int32_t floorIndex, int colourEntry) {
  const GameManager* gm = GameManager::instance;
  engine::Image* frame = floorSelectionImages[floorIndex];
  if (frame && gm && colourEntry < static_cast<int>(gm->UIColors.size())) frame->SetColor(gm->UIColors[colourEntry]);
}

void FloorSelectionUI::UpdateDefenderUI(int32_t floorIndex) {
  if (!ValidFloor(floorIndex)) return;
  const int f = floorIndex;
  engine::Image* icon = floorCardIcon[f];
  const float reload = ReloadTime(f);
  // With a reload of 10 s and 4 s left the fill is (10 - 4) / 10 = 0.6. A floor without an attack
  // has 0 left of 1 and is drawn full.
  if (icon) icon->GetMaterial()->SetFloat(engine::Material::CooldownId(), (reload - cardCooldowns[f]) / reload);
  // Later choices override earlier ones: exhausted beats counting down or available, and selected
  // beats them all. Floor 0 does not take the counting-down colour.
  int colour = f != 0 && shootersReady[f] < 1 ? kCountingDown : kAvailable;
  const bool allDead = deadShooters[f] >= GVar::maxDefendersPerFloor[f];
  if (allDead) colour = kExhausted;
  if (const Player* owner = Owner(); owner && owner->selectedFloor == f) colour = kSelected;
  SetFrameColour(f, colour);
  // Floor 0 is never greyed while it has archers: a volley from it is always worth a swipe.
  if (icon && (f != 0 || allDead))
    icon->GetMaterial()->SetFloat(engine::Material::ColorOnId(), static_cast<float>(shootersReady[f]));
}

void FloorSelectionUI::FlashIcon(int32_t floorIndex) {
  if (floorCardIcon[floorIndex]) StartRoutine(UITools::FlashCardImage(floorCardIcon[floorIndex], kFlashColour));
}

void FloorSelectionUI::BlinkEmptyShot(int32_t floorIndex) {
  if (ValidFloor(floorIndex) && floorCardIcon[floorIndex])
    StartRoutine(UITools::BlinkImage(floorCardIcon[floorIndex], kEmptyShotColour));
}

// --- touches and shots -----------------------------------------------------------------------

void FloorSelectionUI::FloorSelectionTouched(int32_t floorIndex) { SelectFloorButton(floorIndex, true); }

// Shared by touches and by RemoveReadyShooters, which passes byTouch as false so that its return
// to floor 0 cannot open the loadout panel. Nothing happens for a side that is out of play.
void FloorSelectionUI::SelectFloorButton(int32_t floorIndex, bool byTouch) {
  Player* owner = Owner();
  if (!ValidFloor(floorIndex) || !owner || !owner->isActive) return;
  const GameManager* gm = GameManager::instance;
  // Only a player's own touch opens the panel; the computer never does.
  if (byTouch && gm && gm->loadoutModeActive && !owner->AIControlled) {
    OpenLoadoutMenu(floorIndex);
    return;
  }
  const Card* card = cards[floorIndex];
  if (!card) return;
  const int f = floorIndex;
  // Both tests are needed: the ready count can lag behind a death until the next OnUpdate.
  const bool ready = shootersReady[f] > 0 && Alive(f) > 0;
  switch (card->firingMode) {
    case PlayerFiringMode::InstantSpell: {
      if (!ready) return;
      // The first living defender casts (the others stand by).
      for (CastleUnit* unit : castleUnits[f]) {
        if (!unit || unit->status == UnitStatus::Dead) continue;
        // The reload starts only if the spell was really cast. If the caster refuses, no other
        // defender is tried and the floor stays ready.
        if (unit->CastSpell()) RemoveReadyShooters(f);
        return;
      }
      return;
    }
    case PlayerFiringMode::Trebuchet:
      if (!ready) return;
      // The floor is selected first, so the phase check runs with this floor as the chosen one.
      owner->SelectFloor(f);
      owner->TrebuchetFiringPhaseCheck();
      return;
    case PlayerFiringMode::Slingshot:
      // Needs no ready shooters, so an empty floor can be picked while it reloads. A sweep in
      // phase 1 blocks the change of floor.
      if (owner->trebuchetFiringPhase != 1) owner->SelectFloor(f);
      return;
  }
}

// Called once a floor has fired: starts its reload and hands the selection back to floor 0.
void FloorSelectionUI::RemoveReadyShooters(int32_t floorIndex) {
  if (!ValidFloor(floorIndex)) return;
  const Card* card = cards[floorIndex];
  cardCooldowns[floorIndex] = card && card->castleAttack ? card->castleAttack->attackCooldown : 0;
  // Has to be 0 before SelectFloorButton is called below. If floor 0 itself holds a spell and has
  // just cast it, the readiness test there then stops a second cast.
  shootersReady[floorIndex] = 0;
  UpdateShootersReadyText(floorIndex);
  // Reset before floor 0 is selected, because a slingshot floor refuses the selection while the
  // phase is 1.
  if (Player* owner = Owner()) owner->trebuchetFiringPhase = 0;
  SelectFloorButton(0, false);
}

void FloorSelectionUI::DefenderDied(int32_t floorIndex) {
  if (!ValidFloor(floorIndex)) return;
  const int f = floorIndex;
  // The limit keeps Alive from going below 0 if more deaths are reported than the floor has
  // places.
  if (deadShooters[f] < GVar::maxDefendersPerFloor[f]) ++deadShooters[f];
  if (Alive(f) == 0) {
    SetFrameColour(f, kExhausted);
    // A trebuchet whose crew fell mid-sweep cannot release: the sweep ends, floor 0 fires next.
    Player* owner = Owner();
    if (owner && owner->selectedFloor == f && owner->trebuchetFiringPhase != 0) {
      owner->trebuchetFiringPhase = 0;
      // Goes straight to the Player, so neither loadout mode nor the firing mode of floor 0's card
      // plays a part.
      owner->SelectFloor(0);
    }
  }
  UpdateShootersReadyText(f);
}

void FloorSelectionUI::SetDisabled() {
  // Changes only the frames; ready counts, reloads and dead places keep their values.
  for (int f = 0; f < kFloors; ++f) SetFrameColour(f, kExhausted);
}

// Brings back the living, not the dead. Frames and fills are left to OnUpdate, which redraws them
// for floors with no time left.
void FloorSelectionUI::RefreshCooldowns() {
  for (int f = 0; f < kFloors; ++f) {
    shootersReady[f] = Alive(f);
    cardCooldowns[f] = 0;
    UpdateShootersReadyText(f);
  }
}

void FloorSelectionUI::AddReadyShooter(int32_t floorIndex) {
  if (!ValidFloor(floorIndex)) return;
  // Has no upper limit, but the label shows at most the living, and the next OnUpdate works the
  // count out afresh.
  ++shootersReady[floorIndex];
  UpdateShootersReadyText(floorIndex);
}

// --- debug loadout mode ----------------------------------------------------------------------

void FloorSelectionUI::OpenLoadoutMenu(int32_t handIndex) {
  // ChangeCard finds its floor here, so it is stored before anything else, even if no panel can be
  // opened.
  loadoutChangeCardIndex = handIndex;
  if (GameManager* gm = GameManager::instance) gm->loadoutMode = Card::Type::Defender;
  if (!loadoutHUDCards || loadoutCardTemplate.empty()) {
    engine::Log::Info("Side " + std::to_string(playerIndex) + " has no loadout panel: floor " +
                      std::to_string(handIndex) + "'s card cannot be changed here");
    return;
  }
  engine::SceneObject* top = loadoutHUDCards;
  while (top->Parent()) top = top->Parent();
  if (engine::SceneObject* panel = ChildOrNull(top, 6 + playerIndex)) panel->SetActive(true);
}

// Refuses null and cards of another type before anything is changed. Defenders already standing on
// the floor are not replaced; the new card affects the icon, the reload and the firing mode.
void FloorSelectionUI::ChangeCard(const Card* card) {
  if (!card || card->type != Card::Type::Defender) {
    engine::Log::Warning("ChangeCard: floor " + std::to_string(loadoutChangeCardIndex) + " takes only a defender card");
    return;
  }
  if (!ValidFloor(loadoutChangeCardIndex)) return;
  cards[loadoutChangeCardIndex] = card;
  Player* owner = Owner();
  // A profile with fewer entries than floors is left as it is, and the change then holds for this
  // match only.
  if (owner && static_cast<size_t>(loadoutChangeCardIndex) < owner->profile.defenderLoadout.size())
    owner->profile.defenderLoadout[loadoutChangeCardIndex] = card->cardId;
  InitializeDefenderCards();
  // A computer side plays a mission's loadout, which is never written to a player's file.
  if (owner && !owner->AIControlled) FileIO::SaveProfile(playerIndex, owner->profile);
  if (loadoutHUDCards) {
    engine::SceneObject* top = loadoutHUDCards;
    while (top->Parent()) top = top->Parent();
    // Same child as in OpenLoadoutMenu, 6 for side 0 and 7 for side 1; the two places must agree
    // or the panel would stay open.
    if (engine::SceneObject* panel = ChildOrNull(top, 6 + playerIndex)) panel->SetActive(false);
  }
}
