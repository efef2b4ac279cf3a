/*
 * Turns a played card into pooled units standing in a lane and started for this side. SpawnUnits
 * works out one lane offset for the squad, then either places the whole formation at once or
 * starts a routine that releases it row by row. Both paths end in SpawnSingleUnit, which
 * positions, mounts and starts a unit before adding it to its side's living list. The formation
 * buffer is shared by overlapping squads, so its contents hold only until the next fill.
 */
#include "units/unit_spawner.h"

#include <algorithm>

#include "effects/audio_manager.h"
#include "effects/particle_manager.h"
#include "match/gvar.h"
#include "match/player.h"
#include "platform/core/random.h"
#include "platform/scene/scene_object.h"
#include "units/object_pooler.h"
#include "units/unit.h"
#include "units/unit_morale.h"

using engine::Vec3;

void UnitSpawner::OnCreate() {
  // Lanes include both edges of the band: a half width of 6 with 4 lanes gives 12 / 3 = 4, so
  // lanes lie at 6, 2, -2 and -6. A single lane gets 0, which avoids dividing by zero.
  laneWidth = laneAmount > 1 ? 2 * halfPathWidth / static_cast<float>(laneAmount - 1) : 0;
  if (const Player* player = Object().Root()->GetBehaviour<Player>()) playerIndex = player->playerIndex;
}

float UnitSpawner::Orientation() const { return Object().Root()->Right().x < 0 ? -1.0f : 1.0f; }

void UnitSpawner::PopulateSquadFormation(const Card* card, std::vector<Vec3>& squadMemberOffsets) {
  const int32_t rows = card ? card->squadRows : 0;
  const int32_t columns = card ? card->squadColumns : 0;
  squadMemberOffsets.assign(static_cast<size_t>(std::max(0, rows * columns)), Vec3::Zero());
  // Columns span -0.5 to 0.5: three columns give spacing 0.5 and z of -0.5, 0 and 0.5, with the
  // second row at x -0.5. Callers double these offsets.
  const float spacing = columns > 1 ? 1.0f / static_cast<float>(columns - 1) : 0;
  const float firstColumn = columns > 1 ? -0.5f : 0;
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < columns; ++j)
      squadMemberOffsets[static_cast<size_t>(j + i * columns)] = {-spacing * static_cast<float>(i), 0,
                                                                  firstColumn + spacing * static_cast<float>(j)};
}

void UnitSpawner::SpawnUnits(const Card* card, int32_t laneIndex) {
  if (!card) return;
  if (laneIndex == -1) laneIndex = engine::Random::Range(0, laneAmount);
  PopulateSquadFormation(card, formation_);
  // Drawn once per squad, so all its members shift together and the formation keeps its shape.
  const float shift = engine::Random::Range(-GVar::laneWidth, GVar::laneWidth);
  const Vec3 forward = Object().Forward();
  const Vec3 laneOffset =
      forward * halfPathWidth - forward * (laneWidth * static_cast<float>(laneIndex)) + forward * shift;
  if (spawnMode == SpawnMode::OutsideCastle) {
    StartRoutine(OutsideCastleRoutine(card, laneOffset));
  } else {
    const Vec3 origin = Object().Position();
    for (const Vec3& offset : formation_) SpawnSingleUnit(card, origin + offset * Orientation() * 2 + laneOffset);
  }
  if (card->cardId == Card::CardId::Card_Grunt) {
    if (AudioManager* audio = AudioManager::Registered()) audio->PlayEffect(AudioManager::Sound::UnitSpawn, 0.75f);
  }
}

// Every row comes out at the first row's spots; the march of the rows before opens the gaps.
// The formation depends on the card alone, so each row reads it afresh from the shared buffer
// (other squads of this spawner may have filled it in between).
engine::Routine UnitSpawner::OutsideCastleRoutine(const Card* card, Vec3 laneOffset) {
  const int32_t rows = card->squadRows;
  const int32_t columns = card->squadColumns;
  for (int32_t i = 0; i < rows; ++i) {
    PopulateSquadFormation(card, formation_);
    for (int32_t k = 0; k < columns; ++k) {
      // Indexes below the column count are row 0, so k alone picks the spot.
      const Vec3 position =
          Object().Position() + Object().Right() * 2 + formation_[static_cast<size_t>(k)] * Orientation() * 2 + laneOffset;
      SpawnSingleUnit(card, position);
      if (ParticleManager* particles = ParticleManager::Registered())
        particles->PlayParticle(ParticleManager::Particle::SmokePuff, position, position);
    }
    co_await engine::WaitSeconds{kRowInterval};
  }
}

Unit* UnitSpawner::SpawnSingleUnit(const Card* card, Vec3 spawnPosition) {
  ObjectPooler* pooler = ObjectPooler::instance;
  if (!card || !pooler) return nullptr;
  engine::SceneObject* object = pooler->GetPooledObject(ObjectPooler::Type::Unit, static_cast<int32_t>(card->unitId));
  Unit* unit = object ? object->GetBehaviour<Unit>() : nullptr;
  if (!unit) return nullptr;
  object->SetPosition(spawnPosition);
  // If the pool yields no mount, the rider stays at spawnPosition and is still started on foot.
  if (card->mountCard) {
    engine::SceneObject* mountObject =
        pooler->GetPooledObject(ObjectPooler::Type::Unit, static_cast<int32_t>(card->mountCard->unitId));
    if (Unit* mount = mountObject ? mountObject->GetBehaviour<Unit>() : nullptr) {
      mountObject->SetPosition(spawnPosition);
      object->SetPosition(mountObject->Position() + card->mountCard->riderPosition);
      unit->MountUnit(mount);
      mount->InitializeUnit(playerIndex);
    }
  }
  unit->InitializeUnit(playerIndex);
  // Comes after InitializeUnit, which receives the side, because the list is chosen by the unit's
  // own playerIndex.
  UnitMorale::AddLivingUnit(*unit);
  return unit;
}
