// The pools: filled at the match's first frame with only what the two hands and castles use,
// lent out earliest-free first, grown with "instantiate <name>" when dry.
#include <gtest/gtest.h>

#include "match/gvar.h"
#include "platform/core/log.h"
#include "platform/scene/object_template.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "tests/units/units_world.h"
#include "units/object_pooler.h"
#include "units/unit.h"

using namespace engine;

namespace {

// Observes the pools through their public arrays, the results of GetPooledObject and the lines
// written to the log. Each test gets its own world from the Pools fixture and decides when the
// first frame runs, because the pools fill on that frame: templates are registered before it, and
// later changes affect only lending and growth. Whether a copy is free shows in its active flag,
// so tests drain a pool by activating its copies and free one by deactivating it. ProjectileMark
// is an empty behaviour that marks the roots built by the registered projectile templates.
struct ProjectileMark : Behaviour {};

class Pools : public ::testing::Test {
 protected:
  // Stand-ins for projectile templates still to come; the pools copy whatever is registered.
  void RegisterProjectileTemplates() {
    // Has to run before Start, since the pools take their copies from the registered templates on
    // the first frame.
    for (const char* name : {"ArcherArrow", "DragonFireball"})
      units_.World().Templates().Register(name, [](SceneObject& root) { root.AddBehaviour<ProjectileMark>(); });
  }
  UnitsWorld units_;
};

TEST_F(Pools, OnlyTheLoadoutsUnitsAndTheKnightsHorseAreMadeAndAllWaitInactiveOutOfSight) {
  RegisterProjectileTemplates();
  units_.Start();
  ObjectPooler& pooler = units_.Pooler();
  // The default hands hold grunts, archers, knights and giants; the horse comes with the knight.
  const struct {
    UnitId id;
    size_t copies;
  } expected[] = {{UnitId::Grunt, 24}, {UnitId::Archer, 16}, {UnitId::Giant, 3}, {UnitId::Knight, 6},
                  {UnitId::Dragon, 0}, {UnitId::Ogre, 0},    {UnitId::Horse, 6}, {UnitId::Mage, 0}};
  // Horses and knights have the same count, six, so every pooled knight can have a mount. The rows
  // with zero check that kinds in neither hand cost no copies.
  for (const auto& e : expected) {
    // The enum's number is the index into the array, so the order of the pools has to follow the
    // order of UnitId.
    const ObjectPoolUnit& pool = pooler.pooledUnits[static_cast<int>(e.id)];
    EXPECT_EQ(pool.pooledObjects.size(), e.copies) << static_cast<int>(e.id);
    for (SceneObject* copy : pool.pooledObjects) {
      EXPECT_FALSE(copy->ActiveSelf());
      EXPECT_FLOAT_EQ(copy->Position().y, ObjectPooler::kPoolHeight);
      const Unit* unit = copy->GetBehaviour<Unit>();
      ASSERT_NE(unit, nullptr);
      // Compares pointers: every copy refers to the pool's own card and not to an equal one.
      EXPECT_EQ(unit->card, pool.card);
      EXPECT_NE(unit->_collider, nullptr);
      EXPECT_NE(unit->healthBar, nullptr);
    }
  }
  EXPECT_EQ(pooler.pooledProjectiles[static_cast<int>(ProjectileId::ArcherArrow)].pooledObjects.size(), 96u);
  // The fireball's template was registered above, so this pool is empty because of the hands and
  // not for want of a template.
  EXPECT_TRUE(pooler.pooledProjectiles[static_cast<int>(ProjectileId::DragonFireball)].pooledObjects.empty())
      << "no dragon in either hand";
}

TEST_F(Pools, AProjectilePoolFillsFromItsTemplateOnlyForKindsTheHandsUse) {
  LogCapture log;
  units_.Start();
  const ObjectPoolItem& arrows = units_.Pooler().pooledProjectiles[static_cast<int>(ProjectileId::ArcherArrow)];
  EXPECT_EQ(static_cast<int32_t>(arrows.pooledObjects.size()), arrows.amountToPool);
  // The capture was opened before Start, so it covers the filling. A used kind whose template is
  // missing would leave this message, as the last test in this file shows.
  EXPECT_FALSE(log.Contains("no template"));
  EXPECT_TRUE(units_.Pooler().pooledProjectiles[static_cast<int>(ProjectileId::DragonFireball)].pooledObjects.empty());
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(Pools, ADryPoolGrowsByOneActiveCopyAndKeepsIt) {
  units_.Start();
  ObjectPooler& pooler = units_.Pooler();
  const int giant = static_cast<int>(UnitId::Giant);
  // Each copy is activated before the next request. Left inactive, the first one would still count
  // as free and be handed out three times.
  for (int i = 0; i < 3; ++i) pooler.GetPooledObject(ObjectPooler::Type::Unit, giant)->SetActive(true);
  LogCapture log;
  SceneObject* fourth = pooler.GetPooledObject(ObjectPooler::Type::Unit, giant);
  ASSERT_NE(fourth, nullptr);
  EXPECT_TRUE(log.Has(LogLevel::Info, "instantiate Giant"));
  // The test did not activate this copy. Growth returns it already active, so the pool does not
  // take it for a free one.
  EXPECT_TRUE(fourth->ActiveSelf());
  EXPECT_EQ(fourth->GetBehaviour<Unit>()->card, pooler.pooledUnits[giant].card);
  EXPECT_EQ(pooler.pooledUnits[giant].pooledObjects.size(), 4u);
  // The earliest inactive copy is the next one lent.
  SceneObject* second = pooler.pooledUnits[giant].pooledObjects[1];
  // Copies 0, 2 and 3 stay active, which leaves index 1 as the only one that can be lent.
  second->SetActive(false);
  EXPECT_EQ(pooler.GetPooledObject(ObjectPooler::Type::Unit, giant), second);
}

TEST_F(Pools, APoolThatMayNotGrowAndRequestsOutsideThePoolsReturnNull) {
  units_.Start();
  ObjectPooler& pooler = units_.Pooler();
  ObjectPoolUnit& giants = pooler.pooledUnits[static_cast<int>(UnitId::Giant)];
  giants.shouldExpand = false;
  // All copies are in use and growth is switched off, so the request below has no way left to be
  // served.
  for (SceneObject* copy : giants.pooledObjects) copy->SetActive(true);
  LogCapture log;
  EXPECT_EQ(pooler.GetPooledObject(ObjectPooler::Type::Unit, static_cast<int>(UnitId::Giant)), nullptr);
  // Kinds no pool serves: outside either enum, or of no type at all.
  const struct {
    ObjectPooler::Type type;
    int32_t index;
  } unknown[] = {{ObjectPooler::Type::Unit, kUnitIdCount}, {ObjectPooler::Type::Unit, -1},
                 {ObjectPooler::Type::Projectile, kProjectileIdCount}, {ObjectPooler::Type::Projectile, -1},
                 {static_cast<ObjectPooler::Type>(7), 0}};
  for (const auto& u : unknown)
    EXPECT_EQ(pooler.GetPooledObject(u.type, u.index), nullptr) << static_cast<int>(u.type) << " " << u.index;
  // One error for each refusal: the drained giants give the first and the five unknown requests
  // give the others.
  EXPECT_EQ(log.Count(LogLevel::Error), 6);
  EXPECT_TRUE(log.Has(LogLevel::Error, "ObjectPooler returned null object"));
}

TEST_F(Pools, ARequestForAKindNoHandHoldsGrowsThatPool) {
  units_.Start();
  LogCapture log;
  // The dragon pool starts with no copies at all, yet it still knows what to build, so an empty
  // pool grows just as a drained one does.
  SceneObject* dragon = units_.Pooler().GetPooledObject(ObjectPooler::Type::Unit, static_cast<int>(UnitId::Dragon));
  ASSERT_NE(dragon, nullptr);
  EXPECT_TRUE(log.Has(LogLevel::Info, "instantiate Dragon"));
}

TEST_F(Pools, ASecondPoolerRemovesItself) {
  units_.Start();
  ObjectPooler* first = ObjectPooler::instance;
  // Sits on an object of its own, because the whole object, and not just the behaviour, is
  // expected to be gone after one step.
  units_.World().CreateObject("Another Pooler")->AddBehaviour<ObjectPooler>();
  units_.Step();
  EXPECT_EQ(ObjectPooler::instance, first);
  EXPECT_EQ(units_.World().FindObject("Another Pooler"), nullptr);
}

}  // namespace

TEST_F(Pools, KindsWhoseTemplateIsMissingFromTheContentHandOutNothingAndSayWhy) {
  units_.Start();
  ObjectPooler& pooler = units_.Pooler();
  // A unit card whose template the content lacks, its pool drained.
  ObjectPoolUnit& giants = pooler.pooledUnits[static_cast<int>(UnitId::Giant)];
  // Changing a copy keeps the false template name inside this test; the card that other code
  // refers to keeps its own.
  Card broken = *giants.card;
  broken.template_ = "NoSuchGiant";
  giants.card = &broken;
  for (SceneObject* copy : giants.pooledObjects) copy->SetActive(true);
  // A projectile kind likewise.
  ObjectPoolItem& arrows = pooler.pooledProjectiles[static_cast<int>(ProjectileId::ArcherArrow)];
  for (SceneObject* copy : arrows.pooledObjects) copy->SetActive(true);
  arrows.template_ = "NoSuchArrow";

  LogCapture log;
  EXPECT_EQ(pooler.GetPooledObject(ObjectPooler::Type::Unit, static_cast<int>(UnitId::Giant)), nullptr);
  EXPECT_EQ(pooler.GetPooledObject(ObjectPooler::Type::Projectile, static_cast<int>(ProjectileId::ArcherArrow)), nullptr);
  EXPECT_TRUE(log.Has(LogLevel::Error, "No object template named 'NoSuchGiant'"));
  EXPECT_TRUE(log.Has(LogLevel::Error, "ObjectPooler returned null object"));
  // Two refused requests write three errors between them, so the two kinds do not report alike:
  // equal reports would add up to an even number.
  EXPECT_EQ(log.Count(LogLevel::Error), 3);
  // A failed growth must not leave a null entry behind, since later requests walk through this
  // list.
  EXPECT_EQ(giants.pooledObjects.size(), 3u);
  EXPECT_EQ(arrows.pooledObjects.size(), static_cast<size_t>(arrows.amountToPool));
}

TEST_F(Pools, AProjectilePoolWhoseTemplateIsMissingAtFillingStaysEmpty) {
  ASSERT_TRUE(units_.Test().LoadScene(GVar::GameScene));  // built; the pools fill at the first frame
  ObjectPoolItem& arrows = ObjectPooler::instance->pooledProjectiles[static_cast<int>(ProjectileId::ArcherArrow)];
  // The name can only be changed between loading the scene and the first step. After Start the
  // pool would already hold its arrows.
  arrows.template_ = "NoSuchArrow";
  LogCapture log;
  units_.Step();
  EXPECT_TRUE(log.Has(LogLevel::Info, "ObjectPooler: no template 'NoSuchArrow' for ArcherArrow projectiles yet; that pool stays empty"));
  EXPECT_TRUE(arrows.pooledObjects.empty());
  EXPECT_EQ(ObjectPooler::instance->GetPooledObject(ObjectPooler::Type::Projectile, static_cast<int>(ProjectileId::ArcherArrow)),
            nullptr);
  // A missing template is mere information while filling, but a request that cannot be served is
  // an error.
  EXPECT_TRUE(log.Has(LogLevel::Error, "ObjectPooler returned null object"));
}
