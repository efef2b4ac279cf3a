// The fight between field units on the real battlefield: whom a unit picks, when it looks again,
// how it walks, stops, flees and is pushed, and what each attack deals and when.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "match/attack_data_melee.h"
#include "match/attack_data_ranged.h"
#include "match/morale_manager.h"
#include "match/projectile_data.h"
#include "match/tools.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/same_bits.h"
#include "platform/scene/object_template.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"
#include "scenes/unit_templates.h"
#include "tests/units/units_world.h"
#include "units/object_pooler.h"
#include "units/unit.h"

using namespace engine;
using CardId = Card::CardId;
using Priority = Unit::TargetPriority;
using Mode = Card::TargetingMode;

namespace {

// Places hand-made units on a side lane of a running match and checks how they choose, keep,
// reach, strike and leave a target. Kit and Archer supply card and attack data, Field turns a card
// into a standing unit, and Duel joins two units into a fight that is ready to start. Units point
// to their card and the card to its attack data, so that data must outlive the units, and a change
// made after spawning still counts. Most tests force an attack by setting attackCooldownTimer
// below zero and stepping once, then compare health, status or arrows at times around the windup.
constexpr float kTolerance = 1e-3f;
// Far from both lanes, so nothing of the match reaches these units.
constexpr float kSideLane = 20;
// Small: every death in these tests drains its side's morale by it, and no side may lose.
constexpr float kHp = 20;

// A card and the attack data it points at, all owned by the test.
struct Kit {
  AttackDataMelee melee;
  AttackDataRanged ranged;
  Card card;

  Kit() {
    melee.attackType = Card::AttackType::SingleMelee;
    melee.attackRange = 1.2f;
    melee.attackCooldown = 3;
    melee.attackWindup = 0.5f;
    // Equal bounds leave nothing to chance: a blow that lands takes exactly 2, so a target with 20
    // hit points ends at 18.
    melee.damageToUnitsRange = {2, 2};
    melee.areaSize = {2, 1, 1};
    card.hitPoints = kHp;
    card.showHealthBar = true;
    card.attackHitChance = 1;
    card.targetCheckRange = 6;
    // Points into this same Kit. A copied Kit would still refer to the melee data of the one it
    // came from, so a vector of them must get its final size at once.
    card.meleeAttack = &melee;
  }
};

class Field {
 public:
  // Passing false leaves the match unstarted, so that a test can register a template of its own
  // before the first frame.
  explicit Field(bool start = true) {
    if (start) Start();
  }
  void Start() { units.Start(); }
  // A unit of the "Grunt" body (or `templ`) standing at `x` on the side lane.
  Unit& Make(const Card& card, int side, float x, float z = 0, const char* templ = "Grunt") {
    SceneObject* object = units.World().Templates().Instantiate(templ, {x, 0, kSideLane + z}, Quat::Identity());
    Unit& unit = *object->GetBehaviour<Unit>();
    // Done once for the object, whereas InitializeUnit begins each life: the Guard tests respawn a
    // unit by calling InitializeUnit alone.
    unit.InstantiationActions(&card);
    unit.InitializeUnit(side);
    return unit;
  }
  int ActiveProjectiles(ProjectileId id) {
    // Counts the copies in flight, not the size of the pool. Tests take the number before and
    // after a shot and look at the difference.
    const auto& copies = units.Pooler().pooledProjectiles[static_cast<size_t>(id)].pooledObjects;
    const auto active = [](SceneObject* p) { return p->ActiveSelf(); };
    return static_cast<int>(std::count_if(copies.begin(), copies.end(), active));
  }
  UnitsWorld units;
};

// A side-0 attacker with an enemy 1 unit ahead, already chosen as its target.
struct Duel {
  Duel() { attacker.SetNewAttackTarget(&target, Priority::Primary); }
  // The order of these members matters. They are initialised from top to bottom, so the match runs
  // and the card is filled in before the two units are made from them, and the constructor's body
  // comes last. The tests also unpack a Duel by position in this order.
  Field field;
  Kit kit;
  Unit& attacker = field.Make(kit.card, 0, 0);
  Unit& target = field.Make(kit.card, 1, 1);
};

// --- whom a search picks ---------------------------------------------------------------------

struct Enemy {
  float x, z;
  Unit::Size size;
};

struct SearchCase {
  const char* name;
  Mode mode;
  Unit::Size searcherSize;
  float range;
  std::vector<Enemy> enemies;
  int chosen;  // index into enemies, -1 for none
};

class Search : public ::testing::TestWithParam<SearchCase> {};

TEST_P(Search, PicksTheNearestEnemyInFrontThatTheModeAllows) {
  const SearchCase& c = GetParam();
  Field field;
  Kit searcherKit;
  searcherKit.card.size = c.searcherSize;
  // Full size from the start, because each unit keeps the address of its card and a growing vector
  // would move the cards away.
  std::vector<Kit> kits(c.enemies.size());
  Unit& searcher = field.Make(searcherKit.card, 0, 0);
  // A friend right in front is never a target.
  field.Make(searcherKit.card, 0, 0.6f, 0.6f);
  std::vector<Unit*> enemies;
  for (size_t i = 0; i < c.enemies.size(); ++i) {
    kits[i].card.size = c.enemies[i].size;
    enemies.push_back(&field.Make(kits[i].card, 1, c.enemies[i].x, c.enemies[i].z));
  }
  // Asks for a single search directly, so neither the check interval nor any walking has a part in
  // the result.
  Unit* found = searcher.PollForTarget(c.range, c.mode);
  EXPECT_EQ(found, c.chosen < 0 ? nullptr : enemies[static_cast<size_t>(c.chosen)]);
}

using S = Unit::Size;
// The range is the full width of a box centred on the searcher, so 6 reaches 3 units each way. An
// enemy at 2.5 is inside; one at 4, with a body about a unit wide, begins near 3.5 and is outside.
// The mode then decides among those in the box, and size matters only to IgnoreSmallerUnits.
INSTANTIATE_TEST_SUITE_P(
    Cases, Search,
    ::testing::Values(
        SearchCase{"NearestInFront", Mode::AllUnits, S::Small, 6, {{2, 0, S::Small}, {1, 0, S::Small}}, 1},
        SearchCase{"HalfAUnitBehindIsNeverChosen", Mode::AllUnits, S::Small, 6,
                   {{-0.5f, 0, S::Small}, {2.5f, 0, S::Small}}, 1},
        SearchCase{"OutsideTheBox", Mode::AllUnits, S::Small, 6, {{4, 0, S::Small}}, -1},
        SearchCase{"EqualDistanceGoesToTheFirstReported", Mode::AllUnits, S::Small, 6,
                   {{1, 0.5f, S::Small}, {1, -0.5f, S::Small}}, 0},
        SearchCase{"CastleOnlyNeverPicks", Mode::CastleOnly, S::Small, 6, {{1, 0, S::Small}}, -1},
        SearchCase{"SpecialWithTheBaseHookPicksNothing", Mode::Special, S::Small, 6, {{1, 0, S::Small}}, -1},
        SearchCase{"IgnoreSmallerSkipsSmall", Mode::IgnoreSmallerUnits, S::Medium, 6,
                   {{1, 0, S::Small}, {2, 0, S::Medium}}, 1},
        SearchCase{"IgnoreSmallerTakesLarger", Mode::IgnoreSmallerUnits, S::Medium, 6,
                   {{1, 0, S::Small}, {2.5f, 0, S::VeryLarge}}, 1},
        SearchCase{"ZeroRangeSeesNobody", Mode::AllUnits, S::Small, 0, {{0.5f, 0, S::Small}}, -1},
        SearchCase{"NegativeRangeSeesNobody", Mode::AllUnits, S::Small, -3, {{0.5f, 0, S::Small}}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// The survey a step makes before its searches: one box round all of them that, found
// empty, stands for every search inside it. Each search after an empty survey must give what
// the search itself gives, unit and buffer alike, however near a box's edge the enemies stand.
struct Surveying : Unit {
  // Names the member through the derived struct, which is how a protected member may be reached
  // from here. The resulting pointer still belongs to Unit, so it can be called on a unit that is
  // no Surveying at all.
  static void Survey(Unit& unit, float reach) { (unit.*&Surveying::SurveyForTargets)(reach); }
  static void Forget(Unit& unit) { (unit.*&Surveying::ForgetSurvey)(); }
};

struct SurveyCase {
  const char* name;
  std::vector<Enemy> enemies;
};

class Survey : public ::testing::TestWithParam<SurveyCase> {};

TEST_P(Survey, EverySearchAfterItFindsWhatTheSearchAloneFinds) {
  const SurveyCase& c = GetParam();
  Field field;
  Kit kit;
  Unit& searcher = field.Make(kit.card, 0, 0);
  std::vector<Kit> kits(c.enemies.size());
  for (size_t i = 0; i < c.enemies.size(); ++i) {
    kits[i].card.size = c.enemies[i].size;
    field.Make(kits[i].card, 1, c.enemies[i].x, c.enemies[i].z);
  }
  field.units.Step();  // the bodies where physics sees them
  constexpr float kReach = 9;
  // 12: a search wider than the survey is made whatever the survey found.
  for (const float range : {1.2f, 6.0f, 8.99f, kReach, 12.0f}) {
    for (const Mode mode : {Mode::AllUnits, Mode::IgnoreSmallerUnits}) {
      Surveying::Forget(searcher);
      // The buffer is shared by all searches. Clearing it before each of the two keeps leftovers
      // from an earlier one out of the comparison, which covers every slot and not just the first
      // `length`.
      Tools::rcColliderArray.fill(nullptr);
      Unit* alone = searcher.PollForTarget(range, mode);
      // A copy, not a reference: the second search writes into the same array.
      const auto buffer = Tools::rcColliderArray;
      const int32_t length = Tools::rcColliderArrayLength;
      Surveying::Survey(searcher, kReach);
      Tools::rcColliderArray.fill(nullptr);
      Unit* surveyed = searcher.PollForTarget(range, mode);
      // Dropped at once, so that the plain search at the top of the next round is not answered by
      // this survey.
      Surveying::Forget(searcher);
      EXPECT_EQ(surveyed, alone) << "range " << range;
      EXPECT_EQ(Tools::rcColliderArrayLength, length) << "range " << range;
      EXPECT_TRUE(Tools::rcColliderArray == buffer) << "range " << range;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Survey,
    ::testing::Values(SurveyCase{"NobodyNear", {{-30, 0, S::Small}}},
                      // A grunt's body is about a unit wide: these touch the 9-wide box or
                      // stand just clear of it, ahead, behind and to the side.
                      SurveyCase{"AtTheReachsEdgeAhead", {{4.6f, 0, S::Small}}},
                      SurveyCase{"JustClearOfTheReachAhead", {{5.6f, 0, S::Small}}},
                      SurveyCase{"JustClearOfTheReachAside", {{0, 5.6f, S::Small}}},
                      SurveyCase{"AtTheReachsEdgeBehind", {{-4.6f, 0, S::Small}}},
                      SurveyCase{"InsideTheMoveRange", {{2.5f, 0.5f, S::Small}, {-1, 0, S::Medium}}},
                      SurveyCase{"InMeleeReach", {{0.7f, 0, S::Small}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Survey, HoldsOnlyForTheSpotItWasMadeFromAndEndsWithTheStep) {
  Field field;
  Kit kit;
  Unit& searcher = field.Make(kit.card, 0, 0);
  field.units.Step();
  // Nobody else is near yet, so the survey comes out empty, and only an empty survey may answer
  // for a later search.
  Surveying::Survey(searcher, 9);
  // An enemy placed in the box after the survey: a search from another spot, or in the next
  // step, must see it.
  Unit& enemy = field.Make(kit.card, 1, 2);
  EXPECT_EQ(searcher.PollForTarget(6, Mode::AllUnits), nullptr) << "the survey stands for this search";
  // A quarter is exact in binary, so the move can be undone below. Back on the old spot the empty
  // survey answers again and the enemy goes unseen until the next step.
  searcher.Object().SetPosition(searcher.Object().Position() + Vec3{0.25f, 0, 0});
  EXPECT_EQ(searcher.PollForTarget(6, Mode::AllUnits), &enemy) << "a search from elsewhere is made";
  searcher.Object().SetPosition(searcher.Object().Position() - Vec3{0.25f, 0, 0});
  EXPECT_EQ(searcher.PollForTarget(6, Mode::AllUnits), nullptr);
  field.units.Step();
  EXPECT_EQ(searcher.PollForTarget(6, Mode::AllUnits), &enemy) << "the step let go of its survey";
}

// A unit with no mount lets its late step sleep; mounting wakes it, so the rider sits on the
// mount from the next frame on however long it walked alone.
TEST(Seat, AUnitMountedAfterWalkingAloneRidesFromTheNextFrame) {
  Field field;
  Kit small, large;
  large.card.size = S::Large;
  large.card.riderPosition = {0, 1.5f, 0};
  Unit& rider = field.Make(small.card, 0, 0);
  Unit& mount = field.Make(large.card, 0, -3, 2);
  field.units.Step(5);
  // Without this the test could pass with a unit that never slept, and waking by MountUnit would
  // go untested.
  ASSERT_TRUE(rider.LateUpdatesAsleep());
  rider.MountUnit(&mount);
  field.units.Step();
  EXPECT_EQ(rider.Object().Position(), mount.Object().Position() + large.card.riderPosition);
  field.units.Step(3);
  EXPECT_EQ(rider.Object().Position(), mount.Object().Position() + large.card.riderPosition);
  EXPECT_EQ(rider.basePosition, rider.Object().Position());
}

TEST(Search, ARiderSizesItselfByItsMountAndAMountedEnemyIsFoughtThroughItsMount) {
  Field field;
  Kit small, medium, large;
  medium.card.size = S::Medium;
  large.card.size = S::Large;
  large.card.riderPosition = {0, 0, 0};
  Unit& rider = field.Make(small.card, 0, 0);
  Unit& mount = field.Make(large.card, 0, 0);
  rider.MountUnit(&mount);
  // The rider begins its life again with the mount under it, after which currentSize is the
  // mount's Large and no longer its own Small.
  rider.InitializeUnit(0);
  ASSERT_EQ(rider.currentSize, S::Large);
  field.Make(medium.card, 1, 1);
  EXPECT_EQ(rider.PollForTarget(6, Mode::IgnoreSmallerUnits), nullptr) << "a medium enemy is smaller than the mount";

  Unit& enemyRider = field.Make(small.card, 1, 0.4f, 3);
  Unit& enemyMount = field.Make(large.card, 1, 0.4f, 3);
  enemyRider.MountUnit(&enemyMount);
  // Exactly 1 unit from the enemy's mount at x 0.4, which is within the melee range of 1.2, so
  // choosing the target leads straight to Attacking.
  Unit& searcher = field.Make(small.card, 0, -0.6f, 3);
  searcher.SetNewAttackTarget(&enemyRider, Priority::Primary);
  EXPECT_EQ(searcher.attackTarget, &enemyMount);
  EXPECT_EQ(searcher.moveTarget, &enemyMount);
  EXPECT_EQ(searcher.status, Unit::Status::Attacking);
}

// --- a remembered target ------------------------------------------------------------------------

struct ReuseCase {
  const char* name;
  bool dies;
  int respawnSide;
};

class Guard : public ::testing::TestWithParam<ReuseCase> {};

TEST_P(Guard, ATargetThatLeftTheFieldAndCameBackIsNotTheSameTarget) {
  Duel duel;
  auto& [field, kit, attacker, target] = duel;
  ASSERT_TRUE(attacker.AttackTargetIsValid());
  // A cooldown below zero lets the attack start on the very next step. The positive timer asserted
  // below then proves that the blow is under way.
  attacker.attackCooldownTimer = -1;
  field.units.Step();  // the blow starts and is in its windup
  ASSERT_GT(attacker.attackCooldownTimer, 0);

  if (GetParam().dies) target.DeathActions(false);
  target.ReturnUnitToPool();
  // Back on the old spot, so distance cannot be the reason for refusing the target; only its new
  // life can.
  target.Object().SetPosition({1, 0, kSideLane});
  target.InitializeUnit(GetParam().respawnSide);
  EXPECT_FALSE(attacker.AttackTargetIsValid());
  // One second passes the end of the 0.5 s windup but stays well inside the 3 s cooldown, so only
  // the old blow could have done damage.
  field.units.StepSeconds(1);
  EXPECT_EQ(target.health, kHp) << "the blow was for the earlier life";
}

INSTANTIATE_TEST_SUITE_P(Cases, Guard,
                         ::testing::Values(ReuseCase{"DiedAndRespawned", true, 1},
                                           ReuseCase{"PooledAliveAndRespawned", false, 1},
                                           ReuseCase{"RespawnedForTheOtherSide", true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Guard, ATargetStaysValidUpToOneUnitBehindAndExactlyAtTheAttacksRange) {
  Duel duel;
  auto& [field, kit, attacker, target] = duel;
  // Keeping a target is more lenient than finding one: a search passes over an enemy half a unit
  // behind, while a target already chosen is still held at 0.9 behind and lost at 1.1. Ahead, 1.2
  // equals the attack's range and still counts.
  for (auto [x, valid] : {std::pair{1.2f, true}, {1.3f, false}, {-0.9f, true}, {-1.1f, false}}) {
    target.Object().SetPosition({x, 0, kSideLane});
    EXPECT_EQ(attacker.AttackTargetIsValid(), valid) << "target at x " << x;
  }
  target.Object().SetPosition({1, 0, kSideLane});
  target.status = Unit::Status::Fleeing;
  EXPECT_FALSE(attacker.AttackTargetIsValid()) << "a fleeing enemy is let go";
}

// Counts the searches through the hook of the special targeting mode.
struct CountingUnit : Unit {
  int searches = 0;
  // Leaves the distance and the collider untouched, so the search finds nobody and the unit goes
  // on looking for as long as the test runs.
  void SpecialTargetCheck(OverlapBuffer&, float&, engine::Collider*&) override { ++searches; }
};

TEST(Search, AUnitLooksAtMostTwicePerCheckInterval) {
  Field field(false);
  // Wraps the usual grunt body around a CountingUnit, so the unit differs from the others only in
  // its hook.
  field.units.World().Templates().Register("Counter", [](SceneObject& root) {
    BuildUnitBody(root, "Grunt", *root.AddBehaviour<CountingUnit>());
  });
  field.Start();
  Kit kit;
  kit.card.targetingMode = Mode::Special;
  // The cast is valid only because the Counter template adds a CountingUnit; with another template
  // it would be undefined behaviour.
  auto& unit = static_cast<CountingUnit&>(field.Make(kit.card, 0, 0, 0, "Counter"));
  field.units.Step();
  EXPECT_EQ(unit.searches, 0) << "a fresh unit waits one interval";
  constexpr int kIntervals = 20;
  field.units.StepSeconds(kIntervals * unit.targetCheckInterval);
  EXPECT_LE(unit.searches, 2 * kIntervals);
  // Twenty intervals allow 40 searches. The lower bound of 34 gives away three intervals, which
  // covers the first wait and the rounding of timers to whole frames.
  EXPECT_GE(unit.searches, 2 * (kIntervals - 3));
}

// --- walking, stopping, fleeing, pushing ---------------------------------------------------------

TEST(Movement, TwoEnemiesWalkUpFightStandAndWalkOnAndTheLosingSideFlees) {
  Field field;
  Kit kit;
  kit.card.movementSpeed = 1;
  kit.card.attackHitChance = 0;  // nobody dies of the blows
  Unit& a = field.Make(kit.card, 0, 0);
  Unit& b = field.Make(kit.card, 1, 5);
  field.units.Step(3);
  EXPECT_EQ(a.status, Unit::Status::Moving);
  EXPECT_GT(a.currentVelocity.x, 0);
  EXPECT_LT(b.currentVelocity.x, 0);
  // The gap of 5 closes at about 2 units a second, since both walk. Melee range is reached after
  // (5 - 1.2) / 2 = 1.9 s, so by now they have stood fighting for about a second.
  field.units.StepSeconds(3);
  EXPECT_EQ(a.status, Unit::Status::Attacking);
  EXPECT_EQ(a.attackTarget, &b);
  EXPECT_EQ(b.attackTarget, &a);
  EXPECT_EQ(a.currentVelocity, Vec3::Zero()) << "a fighting unit stands";
  EXPECT_LE(Vec3::Distance(a.Object().Position(), b.Object().Position()), kit.melee.attackRange);

  b.DeathActions(false);
  // Covers whatever is left of the running cooldown, which is at most its full 3 s, before the
  // unit is expected to walk again.
  field.units.StepSeconds(kit.melee.attackCooldown + 0.2f);
  EXPECT_EQ(a.status, Unit::Status::Moving) << "its target gone, it marches on";
  EXPECT_EQ(a.attackTarget, nullptr);
  EXPECT_NEAR(a.currentVelocity.x, a.currentMovementSpeed, kTolerance);

  // Sets the loss directly instead of draining morale, so this part tests only how a unit reacts
  // to it.
  MoraleManager::instance->playerLost[0] = true;
  field.units.Step(2);
  EXPECT_EQ(a.status, Unit::Status::Fleeing);
  EXPECT_LT(a.currentVelocity.x, 0) << "back toward its own castle";
  const Vec3 chosen = a.fleeDirection;
  field.units.StepSeconds(1);
  EXPECT_EQ(a.fleeDirection, chosen) << "the flight's direction is chosen once";
  EXPECT_EQ(a.status, Unit::Status::Fleeing);
}

TEST(Movement, AFleeingUnitsSidewaysDriftIsItsDrawnAngleUsedAsRadians) {
  Field field;
  Kit kit;
  Unit& unit = field.Make(kit.card, 0, 0);
  RandomStateGuard guard;
  // Scripted draws are the results: the angle, then the side (-1, 0 or 1).
  Random::Script({90, 1});
  unit.SetFleeDirection();
  // The drift is the angle itself in radians, 90 * 0.01745 = 1.571, multiplied by the drawn side.
  // A sine would have given 1.
  EXPECT_NEAR(unit.fleeDirection.z, 90 * 0.017453292f, kTolerance);
  EXPECT_EQ(unit.fleeDirection.x, -1);
  // Cleared so that the direction checked next can only come from the second call.
  unit.fleeDirection = Vec3::Zero();
  Random::Script({100, 0});
  unit.SetFleeDirection();
  EXPECT_EQ(unit.fleeDirection, (Vec3{-1, 0, 0})) << "s = 0: straight back down the lane";
}

TEST(Movement, ACrowdOnOneSpotPushesItselfApartAndASmallUnitNeverPushesABigOne) {
  Field field;
  Kit small, big;
  big.card.size = S::Large;
  std::vector<Unit*> crowd;
  // A tight zigzag: x switches between 0 and 0.05 while z grows by 0.05, so neighbours are about
  // 0.07 apart and no two units share a spot. The closest pair must later be more than 0.27 apart.
  for (int i = 0; i < 5; ++i) crowd.push_back(&field.Make(small.card, 0, 0.05f * static_cast<float>(i % 2), 0.05f * i));
  // Takes the smallest distance over all pairs, so a single pair still stuck together is enough to
  // fail the test.
  auto closest = [&] {
    float d = 1e9f;
    for (size_t i = 0; i < crowd.size(); ++i)
      for (size_t j = i + 1; j < crowd.size(); ++j)
        d = std::min(d, Vec3::Distance(crowd[i]->Object().Position(), crowd[j]->Object().Position()));
    return d;
  };
  const float before = closest();
  Unit& giant = field.Make(big.card, 0, 0, 4);
  // Shifted by 0.1 along x only, which makes straight ahead the direction away from the big unit.
  Unit& imp = field.Make(small.card, 0, 0.1f, 4);
  const Vec3 giantAt = giant.Object().Position();
  const Vec3 impAt = imp.Object().Position();
  field.units.StepSeconds(1);
  EXPECT_GT(closest(), before + 0.2f);
  // Exact equality on purpose: the big unit may not give way even by a rounding error.
  EXPECT_EQ(giant.Object().Position(), giantAt);
  EXPECT_GT(imp.Object().Position().x, impAt.x + 0.2f) << "pushed straight away from the big one";
}

// --- attacks ----------------------------------------------------------------------------------------

struct MeleeCase {
  const char* name;
  Card::AttackType type;
  bool attackerDiesFirst;
};

class Melee : public ::testing::TestWithParam<MeleeCase> {};

TEST_P(Melee, TheBlowLandsOnceWhenItsWindupEndsAndNotAtAllForADeadAttacker) {
  Duel duel;
  auto& [field, kit, attacker, target] = duel;
  // Changed after the units were made. It still takes effect because they read the attack through
  // the card's pointer.
  kit.melee.attackType = GetParam().type;
  attacker.attackCooldownTimer = -1;
  field.units.Step();
  EXPECT_FLOAT_EQ(attacker.attackCooldownTimer, kit.melee.attackCooldown) << "the cooldown starts with the attack";
  // By now the attack has begun and its cooldown is running, so this checks that the pending blow
  // is dropped, not that a dead unit starts none.
  if (GetParam().attackerDiesFirst) attacker.DeathActions(false);
  field.units.StepSeconds(kit.melee.attackWindup - 0.05f);
  EXPECT_EQ(target.health, kHp) << "nothing during the windup";
  field.units.StepSeconds(0.1f);
  const float dealt = GetParam().attackerDiesFirst ? 0 : 2;
  EXPECT_EQ(target.health, kHp - dealt);
  // The steps add up to 0.45, 0.55 and then 2.85 s after the attack began, which is just short of
  // the next attack at 3 s.
  field.units.StepSeconds(kit.melee.attackCooldown - kit.melee.attackWindup - 0.2f);
  EXPECT_EQ(target.health, kHp - dealt) << "once per attack";
}

INSTANTIATE_TEST_SUITE_P(Cases, Melee,
                         ::testing::Values(MeleeCase{"Single", Card::AttackType::SingleMelee, false},
                                           MeleeCase{"SingleAttackerDied", Card::AttackType::SingleMelee, true},
                                           MeleeCase{"Area", Card::AttackType::AreaMelee, false},
                                           MeleeCase{"AreaAttackerDied", Card::AttackType::AreaMelee, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Melee, AnAreaBlowStrikesEveryEnemyAheadInItsBoxAndNobodyBehind) {
  Field field;
  Kit kit;
  kit.melee.attackType = Card::AttackType::AreaMelee;
  // With no windup the blow falls inside the call itself, so health can be read without stepping
  // the world.
  kit.melee.attackWindup = 0;
  Unit& attacker = field.Make(kit.card, 0, 0);
  Unit& ahead = field.Make(kit.card, 1, 1);
  Unit& beside = field.Make(kit.card, 1, 1.6f, 0.3f);
  Unit& behind = field.Make(kit.card, 1, -1.2f);
  Unit& far = field.Make(kit.card, 1, 3.5f);
  // Closer to the attacker than `beside` and just as far off the line, so nothing but its side can
  // spare it.
  Unit& friendAhead = field.Make(kit.card, 0, 1, -0.3f);
  attacker.AttackAreaMelee(kit.melee, "AttackMelee");
  EXPECT_EQ(ahead.health, kHp - 2);
  EXPECT_EQ(beside.health, kHp - 2);
  EXPECT_EQ(behind.health, kHp);
  EXPECT_EQ(far.health, kHp);
  EXPECT_EQ(friendAhead.health, kHp);
}

TEST(Melee, AMissedOrMisconfiguredBlowDealsNothingAndSaysWhy) {
  Duel duel;
  auto& [field, kit, attacker, target] = duel;
  kit.card.attackHitChance = 0;
  kit.melee.attackWindup = 0;
  attacker.AttackSingleMelee(kit.melee);
  EXPECT_EQ(target.health, kHp) << "a hit chance of 0 never lands";

  // Data the card does not list as melee cannot strike; the attack still waits its cooldown.
  AttackDataRanged notMelee;
  notMelee.attackCooldown = 1;
  LogCapture log;
  // Set below zero first, so the value of 1 expected afterwards can only be the cooldown of the
  // data passed in; the card's own melee attack would have left 3.
  attacker.attackCooldownTimer = -1;
  attacker.AttackSingleMelee(notMelee);
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_FLOAT_EQ(attacker.attackCooldownTimer, 1);
  EXPECT_EQ(target.health, kHp);
}

// A copy of the archer's card aimed at by the tests of ranged attacks.
struct Archer {
  // Copies the card, then the attack it points at, and finally turns the copy's pointer to the
  // copied attack, so tests can change both without touching the shared data. The card must stay
  // declared before the shot, because the shot is read through it.
  explicit Archer(Field& field) : card(*field.units.CardOf(CardId::Card_Archer)), shot(*card.rangedAttack) {
    card.rangedAttack = &shot;
  }
  Card card;
  AttackDataRanged shot;
};

TEST(Ranged, AVolleyLeavesWhenItsWindupEndsAlsoFromAShooterThatDiedMeanwhile) {
  Field field;
  Archer archer(field);
  archer.shot.projectileAmount = 3;
  Kit kit;
  Unit& shooter = field.Make(archer.card, 0, 0);
  Unit& target = field.Make(kit.card, 1, 6);
  const ProjectileId arrow = archer.shot.projectileData->projectileId;
  const int before = field.ActiveProjectiles(arrow);
  shooter.SetNewAttackTarget(&target, Priority::Secondary);
  shooter.attackCooldownTimer = -1;
  field.units.Step();
  EXPECT_FLOAT_EQ(shooter.attackCooldownTimer, archer.shot.attackCooldown);
  // The shot is already in its windup here. Unlike a melee blow, which dies with the attacker, the
  // volley still has to leave.
  shooter.DeathActions(false);
  field.units.StepSeconds(archer.shot.attackWindup - 0.05f);
  EXPECT_EQ(field.ActiveProjectiles(arrow), before);
  field.units.StepSeconds(0.1f);
  EXPECT_EQ(field.ActiveProjectiles(arrow), before + 1) << "the first at once";
  // Two arrows follow the first, at most 0.1 s apart, so the last leaves no later than 0.2 s after
  // the windup. This step ends about 0.3 s after it.
  field.units.StepSeconds(0.25f);
  EXPECT_EQ(field.ActiveProjectiles(arrow), before + 3) << "the rest 0.05 to 0.1 s apart";
}

class RangedSeed : public ::testing::TestWithParam<uint64_t> {};

TEST_P(RangedSeed, AnArcherHitsAnEnemyWalkingAtItAtConstantSpeed) {
  RandomStateGuard guard;
  // Seeded before the match is built, so every draw in the test, those made while starting
  // included, follows from the seed.
  Random::InitState(GetParam());
  Field field;
  Archer archer(field);
  // No dagger: the archer keeps shooting at any distance.
  archer.card.meleeAttack = nullptr;
  archer.card.movementSpeed = 0;
  Kit walker;
  // A unit that only goes for the castle never picks the archer as a target, so it keeps walking
  // and its speed stays constant.
  walker.card.targetingMode = Mode::CastleOnly;
  walker.card.movementSpeed = 0.8f;
  walker.card.parryHitChance = 0;
  Unit& shooter = field.Make(archer.card, 0, 0);
  Unit& target = field.Make(walker.card, 1, 6);
  // Seen once it is half the shot's range ahead (the search box is centred on the archer).
  // The archer's arc is steep: an arrow is in the air for about 4 s.
  field.units.StepSeconds(7.5f);
  EXPECT_EQ(shooter.attackTarget, &target);
  EXPECT_EQ(shooter.attackTargetPriority, Priority::Secondary);
  EXPECT_LT(target.health, kHp) << "the first arrow lands";
  EXPECT_EQ(target.status, Unit::Status::Moving) << "it walked all along";
}

// Several seeds, so that a hit does not rest on one lucky series of draws.
INSTANTIATE_TEST_SUITE_P(Seeds, RangedSeed, ::testing::Values(1u, 2u, 3u, 4u, 5u),
                         [](const auto& info) { return "Seed" + std::to_string(info.param); });

// A shooter standing through its pause sleeps and counts its timers when woken: whenever it
// is awake, a hit in the pause included, its timers are those of a shooter that ran every
// step, so it shoots again on the very frame that one would.
TEST(Ranged, AShooterRestingThroughItsPauseKeepsTheTimersOfEveryStep) {
  Field field;
  Archer archer(field);
  archer.card.movementSpeed = 0;
  Kit kit;
  Unit& shooter = field.Make(archer.card, 0, 0);
  Unit& target = field.Make(kit.card, 1, 6);
  // Far more than the arrows can take within the run, so the shooter never loses its target.
  target.health = 1e6f;
  shooter.SetNewAttackTarget(&target, Priority::Secondary);
  shooter.attackCooldownTimer = -1;
  field.units.Step();
  ASSERT_TRUE(SameBits(shooter.attackCooldownTimer, archer.shot.attackCooldown));
  // From here the test keeps its own three timers, lowered on every frame, as the model of a
  // shooter that never sleeps.
  float attack = shooter.attackCooldownTimer, parry = shooter.parryCooldownTimer;
  float dodge = shooter.dodgeCooldownTimer;
  int shots = 1;
  bool rested = false;
  // Compares bits and not nearness. Subtracting many small frame times rounds differently from
  // subtracting their sum once, so a woken shooter has to count down step by step to match.
  const auto sameTimers = [&] {
    return SameBits(shooter.attackCooldownTimer, attack) && SameBits(shooter.parryCooldownTimer, parry) &&
           SameBits(shooter.dodgeCooldownTimer, dodge);
  };
  for (int frame = 1; frame <= 500; ++frame) {
    field.units.Step();
    const float dt = Time::DeltaTime();
    attack -= dt;
    parry -= dt;
    dodge -= dt;
    // Mirrors the shooter: on the frame where the timer falls below zero the full cooldown is set
    // again, with nothing carried over from the overshoot.
    if (attack < 0) {
      attack = archer.shot.attackCooldown;
      ++shots;
    }
    rested = rested || shooter.UpdatesAsleep();
    if (frame == 60) {
      ASSERT_TRUE(shooter.UpdatesAsleep());
      RandomStateGuard guard;
      Random::Script({0.999});  // no dodge
      // The hit comes in the middle of the pause and must wake the shooter at once; the comparison
      // below then runs on this same frame.
      shooter.TakeDamage(1, false, false);
      EXPECT_FALSE(shooter.UpdatesAsleep());
    }
    // While asleep the shooter's timers are not kept up to date, so they are compared only on
    // frames where it is awake.
    if (!shooter.UpdatesAsleep()) {
      ASSERT_TRUE(sameTimers()) << "frame " << frame;
    }
  }
  EXPECT_TRUE(rested);
  // Counts the model's attacks, the first included, and so makes sure that the run spanned several
  // whole pauses.
  EXPECT_GE(shots, 4);
  EXPECT_EQ(shooter.status, Unit::Status::Attacking);
}

TEST(Ranged, AShotWithoutAProjectileSaysSoOnceAndFiresNothing) {
  Field field;
  Archer archer(field);
  // Read before the pointer is cleared on the next line, since the count of arrows still needs the
  // id.
  const ProjectileId arrow = archer.shot.projectileData->projectileId;
  archer.shot.projectileData = nullptr;
  Kit kit;
  Unit& shooter = field.Make(archer.card, 0, 0);
  Unit& target = field.Make(kit.card, 1, 6);
  const int before = field.ActiveProjectiles(arrow);
  shooter.SetNewAttackTarget(&target, Priority::Secondary);
  shooter.attackCooldownTimer = -1;
  LogCapture log;
  field.units.StepSeconds(1);
  // A full second has passed, so a single error also shows that the message is not repeated on
  // every frame.
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains("names no projectile"));
  EXPECT_EQ(field.ActiveProjectiles(arrow), before);
  EXPECT_GT(shooter.attackCooldownTimer, 0) << "it waits its cooldown like any shot";
}

// --- cards the base machine cannot fully serve ------------------------------------------------------

TEST(Cards, WithoutAMeleeAttackTheRangedOneSearchesAndWithNeitherTheUnitMarches) {
  Field field;
  Archer archer(field);
  archer.card.meleeAttack = nullptr;
  archer.card.movementSpeed = 0;
  Kit kit;
  kit.card.attackHitChance = 0;
  Unit& shooter = field.Make(archer.card, 0, 0);
  Unit& enemy = field.Make(kit.card, 1, 0.8f);
  field.units.StepSeconds(0.3f);
  EXPECT_EQ(shooter.attackTarget, &enemy);
  EXPECT_EQ(shooter.attackTargetPriority, Priority::Secondary) << "even at melee distance";
  // With no melee attack on the card the full point of damage must come through, and reading the
  // absent attack must not bring the unit down.
  shooter.TakeDamage(1, false, true);
  EXPECT_EQ(shooter.health, archer.card.hitPoints - 1) << "no parry without a melee attack";

  Kit bare;
  bare.card.meleeAttack = nullptr;
  bare.card.movementSpeed = 1;
  Unit& walker = field.Make(bare.card, 0, -3, 2);
  // One unit in front of the walker in the same row, close enough for a melee blow. That it is
  // ignored comes from the missing attacks and not from distance.
  field.Make(kit.card, 1, -2, 2);
  field.units.StepSeconds(0.5f);
  EXPECT_EQ(walker.attackTarget, nullptr);
  EXPECT_EQ(walker.status, Unit::Status::Moving);
  EXPECT_GT(walker.currentVelocity.x, 0);
}

TEST(Cards, ZeroRangesAndAZeroAreaGiveAUnitThatMarchesAndStrikesNobody) {
  Field field;
  Kit zero;
  zero.melee.attackRange = 0;
  zero.melee.areaSize = Vec3::Zero();
  zero.melee.attackType = Card::AttackType::AreaMelee;
  zero.melee.attackWindup = 0;
  zero.card.targetCheckRange = 0;
  zero.card.movementSpeed = 1;
  Kit kit;
  Unit& unit = field.Make(zero.card, 0, 0);
  Unit& enemy = field.Make(kit.card, 1, 3);
  field.units.StepSeconds(0.5f);
  EXPECT_EQ(unit.attackTarget, nullptr);
  EXPECT_EQ(unit.moveTarget, nullptr);
  EXPECT_GT(unit.currentVelocity.x, 0);
  // Called by hand, because a unit that sees nobody never starts this attack itself. It checks
  // that a box of zero size is accepted and strikes no one.
  unit.AttackAreaMelee(zero.melee, "AttackMelee");
  EXPECT_EQ(enemy.health, kHp);
}

}  // namespace
