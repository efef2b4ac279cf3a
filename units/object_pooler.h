// The match's pools of units and projectiles: made while the match starts, only for what the
// two loaded hands and castles can use, then lent out and taken back by (de)activation.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "match/card.h"
#include "match/execution_order.h"
#include "match/shared_enums.h"
#include "platform/scene/behaviour.h"

namespace engine {
class SceneObject;
}

// One projectile kind's pool. A copy is free exactly while it is inactive in the hierarchy.
struct ObjectPoolItem {
  // Name of the projectile's object template.
  std::string template_;
  std::vector<engine::SceneObject*> pooledObjects;
  int32_t amountToPool = 0;
  // Initial capacity of the list, not a limit.
  int32_t capacity = 0;
  bool shouldExpand = true;

  engine::SceneObject* GetFreeObject() const;
};

// One unit kind's pool; the copies are made from the card's template.
struct ObjectPoolUnit {
  // The card the content names; `card` is looked up when the pool fills.
  Card::CardId cardId = Card::CardId::Card_Grunt;
  const Card* card = nullptr;
  std::vector<engine::SceneObject*> pooledObjects;
  int32_t amountToPool = 0;
  int32_t capacity = 0;
  bool shouldExpand = true;

  engine::SceneObject* GetFreeObject() const;
};

class ObjectPooler : public engine::Behaviour {
 public:
  enum class Type : int32_t { Projectile = 0, Unit = 1 };
  static constexpr int kExecutionOrder = ExecutionOrder::kObjectPooler;
  // Where filled copies wait, out of sight.
  static constexpr float kPoolHeight = 50;

  static inline ObjectPooler* instance = nullptr;

  // Element i serves Projectile::Id i and Unit::Id i.
  std::array<ObjectPoolItem, kProjectileIdCount> pooledProjectiles;
  std::array<ObjectPoolUnit, kUnitIdCount> pooledUnits;

  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

  // A free copy (inactive: the caller places and activates it), or a new active one when the
  // pool may grow; null with "ObjectPooler returned null object" otherwise.
  engine::SceneObject* GetPooledObject(Type type, int32_t index);

 private:
  void FillProjectilePool(ProjectileId id, ObjectPoolItem& pool);
  void FillUnitPool(UnitId id, ObjectPoolUnit& pool);
  // A copy for the pool; units are bound to their card.
  engine::SceneObject* MakeUnitCopy(const ObjectPoolUnit& pool, bool grown, bool atTemplatePlacement);
};
