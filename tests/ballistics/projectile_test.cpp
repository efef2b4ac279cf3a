// Projectiles on the real battlefield: they land where the solver aims them, stick in the units
// they hurt and leave with them, damage castles, bounce off shields, and rocks bounce, roll and
// deal damage by their remaining speed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "ballistics/castle_rock.h"
#include "ballistics/projectile.h"
#include "ballistics/trajectory_tools.h"
#include "match/gvar.h"
#include "match/player.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/physics/collider.h"
#include "platform/render/trail_renderer.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"
#include "tests/ballistics/ballistics_world.h"
#include "units/object_pooler.h"
#include "units/unit.h"

using engine::SceneObject;
using engine::Vec3;
using CardId = Card::CardId;

namespace {

struct LandingCase {
  const char* name;
  ProjectileId id;
  Vec3 start, target;
  float velocity;
  bool low;
};

class Landing : public testing::TestWithParam<LandingCase> {};

TEST_P(Landing, AShotComesDownWhereTheSolverAimedIt) {
  const LandingCase& c = GetParam();
  BallisticsWorld world;
  const ProjectileData data = FixedData(c.id, 1, 1);
  const Vec3 d = TrajectoryTools::CalculateShootingDirection(c.start, c.target, c.velocity, c.low);
  Projectile& p = world.Launch(c.id, 0, c.start, d * c.velocity, data);
  ASSERT_TRUE(world.StepUntilLanded(p));
  // The flight moves on the frame and is caught on the fixed step: within a frame's travel.
  // Its collider touches the ground before its centre does: a flat arc lands a little short.
  const float tolerance = c.velocity / 60 + 0.3f;
  EXPECT_NEAR(p.Object().Position().x, c.target.x, tolerance);
  EXPECT_NEAR(p.Object().Position().z, c.target.z, tolerance);
  EXPECT_NEAR(p.Object().Position().y, 0, tolerance);
  EXPECT_EQ(p.currentVelocity, Vec3::Zero());
  EXPECT_FALSE(p._collider->Enabled());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Landing,
    testing::Values(LandingCase{"LowArrow", ProjectileId::CastleArrow, {-10, 2, 0}, {0, 0, 0}, 9, true},
                    LandingCase{"HighArrow", ProjectileId::CastleArrow, {-10, 2, 0}, {-2, 0, 1}, 9, false},
                    LandingCase{"BoltAcrossLanes", ProjectileId::CastleBolt, {-10, 3.5f, 0}, {-3, 0, -2}, 11, true},
                    LandingCase{"SideOneArrow", ProjectileId::CastleArrow, {10, 2, 0}, {3, 0, 0}, 9, true}),
    [](const testing::TestParamInfo<LandingCase>& info) { return std::string(info.param.name); });

TEST(Flight, TheProjectileFacesItsVelocityAndSwitchesOffWhenItsTimeIsUp) {
  BallisticsWorld world;
  const ProjectileData data = FixedData(ProjectileId::CastleArrow, 1, 1);
  Projectile& p = world.Launch(ProjectileId::CastleArrow, 0, {-10, 2, 0}, {6, 3, 0}, data);
  world.Step(10);
  const Vec3 v = p.currentVelocity.Normalized();
  EXPECT_GT(Vec3::Dot(p.Object().Right(), v), 0.99f);
  ASSERT_TRUE(world.StepUntilLanded(p));
  p.WakeUpdates();  // landed, it sleeps: its timer is counted when it wakes
  p.destroyTimer = 0.05f;
  world.Step(5);
  EXPECT_FALSE(p.Object().ActiveSelf()) << "back in its pool";
}

// The frame's turn and step are one pose change; the pose must be the very bits that turning
// the right axis onto the velocity and then moving would give, on a straight arc, on a shot
// sent back the way it faced (the half turn) and on one sent off at right angles.
TEST(Flight, EachFrameTurnsAndStepsTheProjectileExactlyAsTurningThenMovingWould) {
  BallisticsWorld world;
  const ProjectileData data = FixedData(ProjectileId::CastleArrow, 1, 1);
  Projectile& p = world.Launch(ProjectileId::CastleArrow, 0, {-10, 2, 0}, {6, 3, 0.5f}, data);
  SceneObject* twin = world.World().CreateObject("Twin");
  auto sameBits = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; };
  for (int frame = 0; frame < 12; ++frame) {
    if (frame == 4) p.currentVelocity = p.Object().Right() * -5;
    if (frame == 8) p.currentVelocity = p.Object().Up() * 4;
    twin->SetPositionAndRotation(p.Object().Position(), p.Object().Rotation());
    Vec3 v = p.currentVelocity;
    twin->SetRight(v);
    v.y += GVar::projectileGravity * engine::Time::DeltaTime();
    twin->Translate(v * engine::Time::DeltaTime());
    world.Step(1);
    ASSERT_FALSE(p.alreadyCollided);
    EXPECT_TRUE(sameBits(p.Object().Position(), twin->Position())) << "frame " << frame;
    EXPECT_TRUE(sameBits(p.Object().Rotation(), twin->Rotation())) << "frame " << frame;
  }
}

// The same on many shots high above the field, fast and slow, steep and flat, each flown for
// a second: the frame's normalisations skip the division for lengths that come out exactly 1,
// which about a third of the steps' directions and rotations miss by an ulp.
TEST(Flight, EveryShotsFramesAreTheTurnThenTheMoveBitForBit) {
  BallisticsWorld world;
  const ProjectileData data = FixedData(ProjectileId::CastleArrow, 1, 1);
  SceneObject* twin = world.World().CreateObject("Twin");
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-1, 1);
  auto sameBits = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; };
  for (int shot = 0; shot < 40; ++shot) {
    const Vec3 velocity = Vec3{u(rng), u(rng), u(rng)} * (shot % 2 ? 25.0f : 4.0f);
    Projectile& p = world.Launch(ProjectileId::CastleArrow, shot % 2, {u(rng) * 5, 40, u(rng) * 3}, velocity, data);
    for (int frame = 0; frame < 60; ++frame) {
      // The very bits: SetRotation would normalise the rotation once more.
      twin->SetLocalPoseNormalized(p.Object().Position(), p.Object().Rotation(), Vec3::One());
      Vec3 v = p.currentVelocity;
      twin->SetRight(v);
      v.y += GVar::projectileGravity * engine::Time::DeltaTime();
      twin->Translate(v * engine::Time::DeltaTime());
      world.Step(1);
      ASSERT_FALSE(p.alreadyCollided) << "shot " << shot;
      ASSERT_TRUE(sameBits(p.Object().Position(), twin->Position())) << "shot " << shot << ", frame " << frame;
      ASSERT_TRUE(sameBits(p.Object().Rotation(), twin->Rotation())) << "shot " << shot << ", frame " << frame;
    }
    p.alreadyCollided = true;
    p.ResetVariables();
    p.Object().SetActive(false);
  }
}

TEST(Flight, AProjectileThatFallsThroughTheGroundEnds) {
  BallisticsWorld world;
  const ProjectileData data = FixedData(ProjectileId::CastleArrow, 1, 1);
  Projectile& p = world.Launch(ProjectileId::CastleArrow, 0, {-5, -0.2f, 0}, {0, -6, 0}, data);
  // Already below the ground's top: no contact begins while it sinks.
  p._collider->SetEnabled(false);
  world.Step(10);
  EXPECT_TRUE(p.alreadyCollided);
  EXPECT_LT(p.Object().Position().y, Projectile::kFellThroughHeight + 0.01f);
}

// Landed, a projectile sleeps through its frames and counts them on waking: the frame it switches
// off, and so the copy the pool hands out next, stays the one its own frame-by-frame sums give.
class LandedTimers {
 public:
  explicit LandedTimers(const Projectile& p) : timer_(p.destroyTimer), flyTime_(p.flyTime) {}
  // One frame of uneven length, with the sums the projectile's own frame takes.
  void Step(BallisticsWorld& world) {
    world.World().Step(0.004f + 0.056f * static_cast<float>(lengths_() % 1000) / 1000);
    timer_ -= engine::Time::DeltaTime();
    flyTime_ += engine::Time::DeltaTime();
  }
  bool RunOut() const { return timer_ <= 0; }
  bool Match(const Projectile& p) const { return SameBits(p.destroyTimer, timer_) && SameBits(p.flyTime, flyTime_); }
  static bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

 private:
  float timer_, flyTime_;
  std::minstd_rand lengths_{11};
};

TEST(UnitHit, AnArrowHurtsTheUnitSticksInItAndLeavesWithIt) {
  BallisticsWorld world;
  Unit& grunt = world.StandingUnit(CardId::Card_Grunt, 1, {4, 0, 0});
  const float health = grunt.health;
  const ProjectileData data = FixedData(ProjectileId::CastleArrow, 2, 1);
  Projectile& p = world.Launch(ProjectileId::CastleArrow, 0, {2, 0.7f, 0}, {8, 0, 0}, data);
  ASSERT_TRUE(world.StepUntilLanded(p, 60));
  EXPECT_FLOAT_EQ(grunt.health, health - 2);
  ASSERT_NE(p.Object().Parent(), nullptr);
  EXPECT_EQ(p.Object().Parent()->BodyRoot(), &grunt.Object());
  EXPECT_GT(p.destroyTimer, Projectile::kStuckTime - 1);
  ASSERT_EQ(grunt.attachedProjectiles.size(), 1u);
  // Stuck, it sleeps, and so does its trail once its last points are gone.
  EXPECT_TRUE(p.UpdatesAsleep());
  LandedTimers expected(p);
  for (int f = 0; f < 240; ++f) expected.Step(world);
  EXPECT_TRUE(p.UpdatesAsleep());
  ASSERT_NE(p.trailRenderer, nullptr);
  EXPECT_TRUE(p.trailRenderer->LateUpdatesAsleep());
  grunt.ReturnUnitToPool();
  EXPECT_FALSE(p.Object().ActiveSelf());
  EXPECT_EQ(p.Object().Parent(), nullptr);
  EXPECT_FALSE(p.UpdatesAsleep());
  EXPECT_TRUE(expected.Match(p)) << "switched off, it has counted every frame it was on";
}

TEST(UnitHit, AStuckProjectileLaunchedAgainIsLetGoByItsUnit) {
  BallisticsWorld world;
  Unit& grunt = world.StandingUnit(CardId::Card_Grunt, 1, {4, 0, 0});
  const ProjectileData data = FixedData(ProjectileId::CastleArrow, 1, 1);
  Projectile& p = world.Launch(ProjectileId::CastleArrow, 0, {2, 0.7f, 0}, {8, 0, 0}, data);
  ASSERT_TRUE(world.StepUntilLanded(p, 60));
  ASSERT_EQ(grunt.attachedProjectiles.size(), 1u);
  ASSERT_TRUE(p.UpdatesAsleep());
  world.Step(30);
  p.InitializeProjectile(0, {0, 5, 0}, &data, false);
  EXPECT_EQ(p.Object().Parent(), nullptr);
  EXPECT_TRUE(grunt.attachedProjectiles.empty());
  // The new flight starts from its own timers, awake, nothing of the old sleep replayed on it.
  EXPECT_FALSE(p.UpdatesAsleep());
  EXPECT_EQ(p.destroyTimer, p.destroyTime);
  EXPECT_EQ(p.flyTime, 0);
  ASSERT_NE(p.trailRenderer, nullptr);
  EXPECT_FALSE(p.trailRenderer->LateUpdatesAsleep());
  world.Step();
  EXPECT_EQ(p.flyTime, engine::Time::DeltaTime()) << "its next frame runs";
}

TEST(Landed, AnArrowOnTheGroundSleepsAndSwitchesOffOnTheFrameItsOwnSumsGive) {
  BallisticsWorld world;
  const ProjectileData data = FixedData(ProjectileId::CastleArrow, 1, 1);
  Projectile& p = world.Launch(ProjectileId::CastleArrow, 0, {-10, 2, 0}, {6, 3, 0}, data);
  ASSERT_TRUE(world.StepUntilLanded(p));
  ASSERT_EQ(p.Object().Parent(), nullptr);
  EXPECT_TRUE(p.UpdatesAsleep());
  LandedTimers expected(p);
  int frames = 0, asleep = 0;
  while (!expected.RunOut()) {
    ASSERT_TRUE(p.Object().ActiveSelf()) << "switched off early, after " << frames << " frames";
    expected.Step(world);
    ++frames;
    asleep += p.UpdatesAsleep();
  }
  EXPECT_FALSE(p.Object().ActiveSelf()) << "still on when its timer ran out";
  EXPECT_TRUE(expected.Match(p));
  EXPECT_GT(asleep, frames * 9 / 10);
}

TEST(UnitHit, OwnDefendersAndUnitsAreSparedWithoutFriendlyFire) {
  BallisticsWorld world;
  Unit& own = world.StandingUnit(CardId::Card_Grunt, 0, {4, 0, 0});
  const float health = own.health;
  const ProjectileData data = FixedData(ProjectileId::CastleArrow, 2, 1);
  Projectile& p = world.Launch(ProjectileId::CastleArrow, 0, {2, 0.7f, 0}, {8, 0, 0}, data);
  world.Step(30);
  EXPECT_FLOAT_EQ(own.health, health);
  EXPECT_TRUE(own.attachedProjectiles.empty());
  Projectile& q = world.Launch(ProjectileId::CastleArrow, 0, {2, 0.7f, 0}, {8, 0, 0}, data, true);
  ASSERT_TRUE(world.StepUntilLanded(q, 60));
  EXPECT_FLOAT_EQ(own.health, health - 2) << "friendly fire hits own field units";
  (void)p;
}

TEST(UnitHit, ADodgedArrowBouncesBackAndIgnoresThatUnit) {
  BallisticsWorld world;
  Unit& grunt = world.StandingUnit(CardId::Card_Grunt, 1, {4, 0, 0});
  grunt.dodgeCooldownTimer = -1;
  const float health = grunt.health;
  const ProjectileData data = FixedData(ProjectileId::CastleArrow, 2, 1);
  Projectile& p = world.Launch(ProjectileId::CastleArrow, 0, {2, 0.7f, 0}, {8, 0, 0}, data);
  p.critical = false;
  // The dodge roll, below the chance.
  engine::Random::Script({0.0});
  for (int i = 0; i < 30 && p.deflectCount == 0; ++i) world.Step();
  EXPECT_FLOAT_EQ(grunt.health, health);
  EXPECT_EQ(p.deflectCount, 1);
  EXPECT_FALSE(p.alreadyCollided);
  EXPECT_LT(p.currentVelocity.x, 0);
  EXPECT_EQ(p.ownerCollider, grunt._collider);
}

TEST(CastleHit, AnArrowDamagesTheEnemyCastleAndStops) {
  BallisticsWorld world;
  Player& enemy = world.Side(1);
  const float health = enemy.health;
  const ProjectileData data = FixedData(ProjectileId::CastleArrow, 1, 5);
  Projectile& p = world.Launch(ProjectileId::CastleArrow, 0, {8, 2, 0}, {8, 0, 0}, data);
  ASSERT_TRUE(world.StepUntilLanded(p, 120));
  EXPECT_FLOAT_EQ(enemy.health, health - 5);
  EXPECT_FALSE(p._collider->Enabled());
}

TEST(AreaHit, AnAreaShotHurtsEveryUnitOnceAndTheCastleByAQuarter) {
  BallisticsWorld world;
  Player& enemy = world.Side(1);
  const float health = enemy.health;
  Unit& a = world.StandingUnit(CardId::Card_Grunt, 1, {12, 0, 0.3f});
  Unit& b = world.StandingUnit(CardId::Card_Grunt, 1, {12, 0, -0.3f});
  const float unitHealth = a.health;
  // Two more colliders on one body (as a giant or a dragon has): still one victim.
  for (float y : {0.5f, 1.0f}) {
    SceneObject* extra = world.World().CreateObject("Extra Collider", &a.Object());
    extra->SetLayer(GVar::LAYER_P2_UNITS);
    extra->SetLocalPosition({0, y, 0});
    extra->AddBehaviour<engine::SphereCollider>(0.3f)->SetTrigger(true);
  }
  const ProjectileData data = FixedData(ProjectileId::DragonFireball, 3, 8, 2.5f);
  Projectile& p = world.Launch(ProjectileId::DragonFireball, 0, {10, 0.8f, 0}, {4, 0, 0}, data);
  ASSERT_TRUE(world.StepUntilLanded(p, 120));
  EXPECT_FLOAT_EQ(a.health, unitHealth - 3);
  EXPECT_FLOAT_EQ(b.health, unitHealth - 3);
  EXPECT_FLOAT_EQ(enemy.health, health - 2) << "a quarter of 8";
}

// A shield of side 1 on its deflect layer, in the arrow's way.
SceneObject& Shield(BallisticsWorld& world, Vec3 at) {
  SceneObject* shield = world.World().CreateObject("Test Shield");
  shield->SetLayer(GVar::LAYER_P2_DEFLECT);
  shield->SetPosition(at);
  shield->AddBehaviour<engine::SphereCollider>(0.6f);
  return *shield;
}

TEST(Shield, AFirstBounceSendsTheArrowBackAtAThirdOfItsSpeedAndASecondEndsIt) {
  BallisticsWorld world;
  // Level with the arrow when it arrives, so it comes straight back.
  SceneObject& shield = Shield(world, {5, 2.16f, 0});
  const ProjectileData data = FixedData(ProjectileId::CastleArrow, 1, 1);
  Projectile& p = world.Launch(ProjectileId::CastleArrow, 0, {2, 2, 0}, {8, 1.05f, 0}, data);
  float speed = 0;
  for (int i = 0; i < 60 && p.deflectCount == 0; ++i) {
    speed = p.currentVelocity.Length();
    world.Step();
  }
  ASSERT_EQ(p.deflectCount, 1);
  EXPECT_LT(p.currentVelocity.x, 0);
  // The bounce came in a fixed step: the frame's gravity is added after it.
  EXPECT_NEAR(p.currentVelocity.Length(), 0.3f * speed, 0.1f);
  EXPECT_FALSE(p.alreadyCollided);
  world.Step(10);  // apart
  shield.SetPosition(p.Object().Position() + p.currentVelocity.Normalized() * 0.9f);
  for (int i = 0; i < 60 && p.deflectCount == 1; ++i) world.Step();
  ASSERT_EQ(p.deflectCount, 2);
  EXPECT_TRUE(p.alreadyCollided);
  EXPECT_EQ(p.ownerCollider, nullptr);
  EXPECT_FALSE(p._collider->Enabled()) << "a flight a shield ends is reset like any other";
  world.Step();
  EXPECT_FALSE(p.Object().ActiveSelf());
}

TEST(Shield, OwnSidesShieldLetsTheArrowThrough) {
  BallisticsWorld world;
  SceneObject& shield = Shield(world, {5, 2, 0});
  shield.SetLayer(GVar::LAYER_P1_DEFLECT);
  const ProjectileData data = FixedData(ProjectileId::CastleArrow, 1, 1);
  Projectile& p = world.Launch(ProjectileId::CastleArrow, 0, {2, 2, 0}, {8, 0, 0}, data);
  world.Step(30);
  EXPECT_EQ(p.deflectCount, 0);
  EXPECT_GT(p.Object().Position().x, 5);
}

TEST(Rock, BouncesOffTheGroundThenRollsAndStops) {
  BallisticsWorld world;
  ProjectileData data = FixedData(ProjectileId::CastleRock, 1, 1);
  data.hasShadow = true;
  Projectile& rock = world.Launch(ProjectileId::CastleRock, 0, {-8, 3, 0}, {4, 0, 0}, data);
  ASSERT_NE(dynamic_cast<CastleRock*>(&rock), nullptr);
  bool bounced = false, rolled = false;
  for (int i = 0; i < 1200 && !rock.alreadyCollided; ++i) {
    world.Step();
    if (!bounced && rock.currentVelocity.y > 0) {
      bounced = true;
      EXPECT_NEAR(rock.currentVelocity.x, 0.8f * 4, 1e-4f);
    }
    if (rock.rolling) {
      rolled = true;
      EXPECT_EQ(rock.currentVelocity.y, 0);
    }
  }
  EXPECT_TRUE(bounced);
  EXPECT_TRUE(rolled);
  EXPECT_TRUE(rock.alreadyCollided);
  EXPECT_NEAR(rock.Object().Position().y, rock.rockRadius, 0.05f) << "rests on the ground";
  // Its shadow stays on the ground under it.
  ASSERT_NE(rock.shadow, nullptr);
  EXPECT_NEAR(rock.shadow->Position().x, rock.Object().Position().x, 1e-4f);
  EXPECT_NEAR(rock.shadow->Position().y, 0, 1e-4f);
}

struct RockDamageCase {
  const char* name;
  float drawn;
  float speedShare;
  float dealt;
};

class RockDamage : public testing::TestWithParam<RockDamageCase> {};

TEST_P(RockDamage, ScalesByTheRemainingShareOfItsLaunchSpeed) {
  const RockDamageCase& c = GetParam();
  BallisticsWorld world;
  Unit& giant = world.StandingUnit(CardId::Card_Ogre, 1, {20, 0, 6});
  giant.health = 100;
  const ProjectileData data = FixedData(ProjectileId::CastleRock, 5, 1);
  ProjectileData rockData = data;
  rockData.damageToUnitsRange = {5, 9};
  Projectile& rock = world.Launch(ProjectileId::CastleRock, 0, {0, 3, 0}, {11, 0, 0}, rockData);
  rock.currentVelocity = {11 * c.speedShare, 0, 0};
  rock.critical = false;
  const float armour = giant.card->armorPoints;
  engine::Random::Script({c.drawn});
  rock.OnContactBegin(*giant._collider);
  EXPECT_FLOAT_EQ(giant.health, 100 - std::fmax(0.0f, c.dealt - armour));
  EXPECT_NEAR(rock.currentVelocity.x, 11 * c.speedShare * 0.9f, 1e-4f) << "ploughs on, slowed";
  EXPECT_FALSE(rock.alreadyCollided);
}

INSTANTIATE_TEST_SUITE_P(Cases, RockDamage,
                         testing::Values(RockDamageCase{"HalfSpeedSevenRoundsUpToFour", 7, 0.5f, 4},
                                         RockDamageCase{"HalfSpeedFiveRoundsDownToTwo", 5, 0.5f, 2},
                                         RockDamageCase{"FullSpeedNine", 9, 1, 9}),
                         [](const testing::TestParamInfo<RockDamageCase>& info) { return std::string(info.param.name); });

TEST(Launch, WithoutDataNothingFliesAndTheLineSaysWhy) {
  BallisticsWorld world;
  engine::LogCapture log;
  SceneObject* copy = world.Pooler().GetPooledObject(ObjectPooler::Type::Projectile, 0);
  copy->GetBehaviour<Projectile>()->InitializeProjectile(0, {1, 0, 0}, nullptr, false);
  EXPECT_FALSE(copy->ActiveSelf());
  EXPECT_TRUE(log.Contains("no projectile data"));
}

}  // namespace
