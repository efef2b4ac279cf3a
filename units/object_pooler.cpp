/*
 * Keeps reusable copies of projectiles and units so that a match can lend them out without
 * building each one anew. The first pooler created becomes the shared instance, and its start step
 * fills a pool only when the loadouts can call for that kind. Activity is the only record of
 * lending: a request scans for an inactive copy, and deactivating a copy gives it back. When none
 * is free, the pool may grow by one copy, which stays in it for later requests.
 */
#include "units/object_pooler.h"

#include <algorithm>
#include <string>

#include "match/attack_data_ranged.h"
#include "match/enum_names.h"
#include "match/game_content.h"
#include "match/game_manager.h"
#include "match/player.h"
#include "match/projectile_data.h"
#include "match/tools.h"
#include "platform/core/log.h"
#include "platform/scene/object_template.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "units/unit.h"

namespace {

// Nothing is reserved here: until the caller activates the copy, a second request gets the same
// one. The test covers the hierarchy, so a copy under an inactive parent also counts as free.
engine::SceneObject* FirstInactive(const std::vector<engine::SceneObject*>& copies) {
  for (engine::SceneObject* copy : copies)
    if (copy && !copy->ActiveInHierarchy()) return copy;
  return nullptr;
}

// A null attack, or one without projectile data, fires nothing, so callers can pass a card's
// attack fields unchecked.
bool Fires(const AttackDataRanged* attack, ProjectileId id) {
  return attack && attack->projectileData && attack->projectileData->projectileId == id;
}

// A loadout card's mount throws its own death attack, which the loadout test does not see.
bool LoadoutMountsFire(ProjectileId id) {
  const GameManager* gm = GameManager::instance;
  if (!gm) return false;
  for (const Player* player : gm->players) {
    if (!player) continue;
    for (Card::CardId cardId : player->profile.attackerLoadout) {
      const Card* card = Tools::GetCardWithId(cardId);
      const Card* mount = card ? card->mountCard : nullptr;
      if (mount && (Fires(mount->rangedAttack, id) || Fires(mount->deathAttack, id))) return true;
    }
  }
  return false;
}

// Mounts are in no hand's catalogue, so pool cards come from the whole content.
const Card* PoolCard(Card::CardId id) {
  const GameManager* gm = GameManager::instance;
  if (gm && gm->Content()) {
    if (const Card* card = gm->Content()->GetCard(id)) return card;
  }
  return Tools::GetCardWithId(id);
}

}  // namespace

engine::SceneObject* ObjectPoolItem::GetFreeObject() const { return FirstInactive(pooledObjects); }
engine::SceneObject* ObjectPoolUnit::GetFreeObject() const { return FirstInactive(pooledObjects); }

void ObjectPooler::OnCreate() {
  if (instance && instance != this) {
    GetWorld().Destroy(&Object());
    return;
  }
  instance = this;
}

void ObjectPooler::OnDestroy() {
  // A duplicate being destroyed must not clear the pointer to the pooler in use.
  if (instance == this) instance = nullptr;
}

void ObjectPooler::OnStart() {
  // A duplicate turned away in OnCreate must not fill pools of its own.
  if (instance != this) return;
  for (int32_t i = 0; i < kProjectileIdCount; ++i) FillProjectilePool(static_cast<ProjectileId>(i), pooledProjectiles[i]);
  for (int32_t i = 0; i < kUnitIdCount; ++i) FillUnitPool(static_cast<UnitId>(i), pooledUnits[i]);
}

void ObjectPooler::FillProjectilePool(ProjectileId id, ObjectPoolItem& pool) {
  if (!Tools::LoadoutsContainProjectile(id) && !LoadoutMountsFire(id)) return;
  engine::TemplateLibrary& templates = GetWorld().Templates();
  if (!templates.Has(pool.template_)) {
    engine::Log::Info(std::string("ObjectPooler: no template '") + pool.template_ + "' for " + ToString(id) +
                      " projectiles yet; that pool stays empty");
    return;
  }
  // Room for the larger of the two numbers: with 10 to pool and a capacity of 25, the list can
  // grow to 25 copies before it reallocates.
  pool.pooledObjects.reserve(static_cast<size_t>(std::max(pool.amountToPool, pool.capacity)));
  for (int32_t k = 0; k < pool.amountToPool; ++k) {
    engine::SceneObject* copy = templates.Instantiate(pool.template_, {0, kPoolHeight, 0}, engine::Quat::Identity());
    if (!copy) break;
    copy->SetActive(false);
    pool.pooledObjects.push_back(copy);
  }
}

void ObjectPooler::FillUnitPool(UnitId id, ObjectPoolUnit& pool) {
  // A mount is needed through its rider: its own card may be in no loadout, so the second test
  // follows riderCard and asks for that card instead.
  const bool needed = Tools::LoadoutsContainUnit(pool.cardId) || [&] {
    const Card* card = PoolCard(pool.cardId);
    return card && card->riderCard && Tools::LoadoutsContainUnit(card->riderCard->cardId);
  }();
  if (!needed) return;
  pool.card = PoolCard(pool.cardId);
  if (!pool.card) return;
  // A mismatch is only logged; the pool still fills, and requests for this id get the units of the
  // pool's card.
  if (pool.card->unitId != id)
    engine::Log::Warning(std::string("ObjectPooler: the ") + ToString(id) + " pool holds " + ToString(pool.cardId) +
                         ", whose units are " + ToString(pool.card->unitId));
  pool.pooledObjects.reserve(static_cast<size_t>(std::max(pool.amountToPool, pool.capacity)));
  for (int32_t k = 0; k < pool.amountToPool; ++k) {
    engine::SceneObject* copy = MakeUnitCopy(pool, false, false);
    if (!copy) break;
    // Deactivated only after MakeUnitCopy has bound the card; from here on the copy counts as
    // free.
    copy->SetActive(false);
    pool.pooledObjects.push_back(copy);
  }
}

engine::SceneObject* ObjectPooler::MakeUnitCopy(const ObjectPoolUnit& pool, bool grown, bool atTemplatePlacement) {
  engine::TemplateLibrary& templates = GetWorld().Templates();
  const std::string& name = pool.card->template_;
  // Copies made at filling wait at kPoolHeight, while one made on demand takes the template's own
  // placement.
  engine::SceneObject* copy = atTemplatePlacement ? templates.Instantiate(name)
                                                  : templates.Instantiate(name, {0, kPoolHeight, 0}, engine::Quat::Identity());
  if (!copy) return nullptr;
  if (grown) engine::Log::Info("instantiate " + name);
  if (Unit* unit = copy->GetBehaviour<Unit>()) {
    unit->InstantiationActions(pool.card);
  } else {
    engine::Log::Error("Object template '" + name + "' carries no Unit", copy);
  }
  return copy;
}

engine::SceneObject* ObjectPooler::GetPooledObject(Type type, int32_t index) {
  if (type == Type::Unit && index >= 0 && index < kUnitIdCount) {
    ObjectPoolUnit& pool = pooledUnits[index];
    if (engine::SceneObject* free = pool.GetFreeObject()) return free;
    // A pool skipped at filling (no hand holds its card) grows the same way.
    if (!pool.card) pool.card = PoolCard(pool.cardId);
    // MakeUnitCopy reads the template name through pool.card, so the card must be found before
    // growing.
    if (pool.shouldExpand && pool.card) {
      if (engine::SceneObject* copy = MakeUnitCopy(pool, true, true)) {
        pool.pooledObjects.push_back(copy);
        return copy;
      }
    }
  } else if (type == Type::Projectile && index >= 0 && index < kProjectileIdCount) {
    ObjectPoolItem& pool = pooledProjectiles[index];
    if (engine::SceneObject* free = pool.GetFreeObject()) return free;
    // A projectile pool skipped at filling can still grow here, provided its template exists.
    if (pool.shouldExpand && GetWorld().Templates().Has(pool.template_)) {
      if (engine::SceneObject* copy = GetWorld().Templates().Instantiate(pool.template_)) {
        engine::Log::Info("instantiate " + pool.template_);
        pool.pooledObjects.push_back(copy);
        return copy;
      }
    }
  }
  // Reached on an index out of range, a pool that may not grow, a missing card or template, or a
  // failed instantiation.
  engine::Log::Error("ObjectPooler returned null object");
  return nullptr;
}
