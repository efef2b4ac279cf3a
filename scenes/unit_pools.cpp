// The match's "Object Pooler": one pool per unit kind and per projectile kind, in the order of
// their ids, with the sizes of content/pools.json.
#include <string>

#include "match/enum_names.h"
#include "match/gvar.h"
#include "platform/scene/world.h"
#include "scenes/scene_file.h"
#include "scenes/scene_registry.h"
#include "units/object_pooler.h"

using namespace engine;

namespace {

constexpr const char* kPoolsFile = "pools.json";

// Each entry names the id it serves, so a list out of order is caught rather than pooled.
template <typename Id>
bool ServesId(SceneFile& file, const std::string& at, const char* field, Id expected) {
  const std::string name = file.Text(at + "." + field, ToString(expected));
  Id id{};
  if (FromString(name, id) && id == expected) return true;
  file.Problem(at + "." + field, std::string("must be ") + ToString(expected));
  return false;
}

void ReadCounts(SceneFile& file, const std::string& at, int32_t& amountToPool, int32_t& capacity) {
  // Every pool holds at least one copy: growing is for surprises, not for the first request.
  amountToPool = file.WholeNumber(at + ".amountToPool", 4, 1, 1000);
  capacity = file.WholeNumber(at + ".capacity", amountToPool, 0, 10000);
}

void BuildPools(World& world) {
  SceneFile file = SceneFile::Open(kPoolsFile);
  auto* pooler = world.CreateObject("Object Pooler")->AddBehaviour<ObjectPooler>();
  if (file.Count("units") != kUnitIdCount)
    file.Problem("units", "needs exactly " + std::to_string(kUnitIdCount) + " pools, one per Unit.Id");
  for (int32_t i = 0; i < kUnitIdCount; ++i) {
    const std::string at = "units." + std::to_string(i);
    const auto id = static_cast<UnitId>(i);
    ObjectPoolUnit& pool = pooler->pooledUnits[i];
    ServesId(file, at, "unitId", id);
    Card::CardId cardId{};
    const std::string cardName = file.Text(at + ".card", std::string("Card_") + ToString(id));
    if (FromString(cardName, cardId)) {
      pool.cardId = cardId;
    } else if (FromString(std::string("Card_") + ToString(id), cardId)) {
      file.Problem(at + ".card", "is not a card id");
      pool.cardId = cardId;
    }
    ReadCounts(file, at, pool.amountToPool, pool.capacity);
  }
  if (file.Count("projectiles") != kProjectileIdCount)
    file.Problem("projectiles", "needs exactly " + std::to_string(kProjectileIdCount) + " pools, one per Projectile.Id");
  for (int32_t i = 0; i < kProjectileIdCount; ++i) {
    const std::string at = "projectiles." + std::to_string(i);
    const auto id = static_cast<ProjectileId>(i);
    ObjectPoolItem& pool = pooler->pooledProjectiles[i];
    ServesId(file, at, "projectileId", id);
    pool.template_ = file.Text(at + ".template", ToString(id));
    ReadCounts(file, at, pool.amountToPool, pool.capacity);
  }
  file.CheckUnread();
  file.Report();
}

// After the battlefield and the match, whose manager decides what the pools hold.
const RegisterSceneContribution kPools{std::string(GVar::GameScene), 300, "Pools", BuildPools};

}  // namespace
