#include "platform/physics/physics_world.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/same_bits.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"

namespace engine {
namespace {

using Journal = std::vector<std::string>;

// Writes "<name> begin <other object>" / "<name> stay <other object>" for every contact.
class Recorder : public Behaviour {
 public:
  Recorder(Journal* journal, std::string name) : journal_(journal), name_(std::move(name)) {}
  void OnContactBegin(Collider& other) override { journal_->push_back(name_ + " begin " + other.Object().Name()); }
  void OnContactStay(Collider& other) override { journal_->push_back(name_ + " stay " + other.Object().Name()); }

 private:
  Journal* journal_;
  std::string name_;
};

// Switches its object's collider off at its first contact begin.
class DisableOnBegin : public Behaviour {
 public:
  void OnContactBegin(Collider&) override { Object().GetBehaviour<Collider>()->SetEnabled(false); }
};

class PhysicsWorldTest : public ::testing::Test {
 protected:
  World world;
  PhysicsWorld physics{world};
  Journal journal;

  SceneObject* Sphere(const std::string& name, Vec3 p, float radius, int layer = 0, bool trigger = true,
                      SceneObject* parent = nullptr) {
    SceneObject* o = world.CreateObject(name, parent);
    o->SetLayer(layer);
    o->SetPosition(p);
    o->AddBehaviour<SphereCollider>(radius)->SetTrigger(trigger);
    return o;
  }
  Recorder* Record(SceneObject* o, const std::string& name = "") {
    return o->AddBehaviour<Recorder>(&journal, name.empty() ? o->Name() : name);
  }
  Journal Take() {
    Journal j;
    j.swap(journal);
    return j;
  }
};

TEST_F(PhysicsWorldTest, BeginOnceThenStayEveryFixedStep) {
  Record(Sphere("arrow", {0, 0, 0}, 0.5f));
  Sphere("grunt", {0.9f, 0, 0}, 0.5f, 0, false);  // a solid collider still meets a trigger
  // 0.04 s at the 0.01333 s step: three fixed steps, so one begin and three stays.
  world.Step(0.04f);
  EXPECT_EQ(Take(), (Journal{"arrow begin grunt", "arrow stay grunt", "arrow stay grunt", "arrow stay grunt"}));
  world.Step(0.04f);
  EXPECT_EQ(Take(), (Journal{"arrow stay grunt", "arrow stay grunt", "arrow stay grunt"}));
}

// Overrides only the begin; a type derived from it inherits that override.
class BeginOnly : public Behaviour {
 public:
  explicit BeginOnly(Journal* journal) : journal_(journal) {}
  void OnContactBegin(Collider& other) override { journal_->push_back("begin-only " + other.Object().Name()); }

 private:
  Journal* journal_;
};
class DerivedBeginOnly : public BeginOnly {
 public:
  using BeginOnly::BeginOnly;
};

TEST(BehaviourHookBits, ContactHooksAreKnownPerTypeIncludingInheritedOverrides) {
  World world;
  SceneObject* o = world.CreateObject("o");
  Journal j;
  const uint32_t contact = BehaviourTraits::kContactBegin | BehaviourTraits::kContactStay;
  EXPECT_EQ(o->AddBehaviour<Recorder>(&j, "r")->HookBits() & contact, contact);
  EXPECT_EQ(o->AddBehaviour<BeginOnly>(&j)->HookBits() & contact, uint32_t(BehaviourTraits::kContactBegin));
  EXPECT_EQ(o->AddBehaviour<DerivedBeginOnly>(&j)->HookBits() & contact, uint32_t(BehaviourTraits::kContactBegin));
  EXPECT_EQ(o->AddBehaviour<SphereCollider>(0.5f)->HookBits() & contact, 0u);
}

TEST_F(PhysicsWorldTest, BehavioursWithoutAContactHookAreSkippedAndTheRestStillHearInOrder) {
  SceneObject* arrow = Sphere("arrow", {0, 0, 0}, 0.5f);
  arrow->AddBehaviour<DerivedBeginOnly>(&journal);
  Record(arrow);
  Sphere("grunt", {0.9f, 0, 0}, 0.5f, 0, false);
  world.Step(0.01333f);
  EXPECT_EQ(Take(), (Journal{"begin-only grunt", "arrow begin grunt", "arrow stay grunt"}));
  world.Step(0.01333f);
  EXPECT_EQ(Take(), (Journal{"arrow stay grunt"}));
}

TEST_F(PhysicsWorldTest, BothSidesInCreationOrderBeginsBeforeStays) {
  SceneObject* a = Sphere("a", {0, 0, 0}, 0.5f);
  SceneObject* b = Sphere("b", {0.5f, 0, 0}, 0.5f);
  SceneObject* c = Sphere("c", {-0.6f, 0, 0}, 0.5f);
  Record(a);
  Record(b);
  Record(c);
  world.Step(0.01333f);
  EXPECT_EQ(Take(), (Journal{"a begin b", "b begin a", "a begin c", "c begin a", "a stay b", "b stay a", "a stay c",
                             "c stay a"}));
}

TEST_F(PhysicsWorldTest, ContactsReachTheBodyRootOnce) {
  SceneObject* unit = world.CreateObject("Unit");
  unit->SetBody(true);
  unit->SetPosition({5, 0, 0});
  SceneObject* hitbox = world.CreateObject("Hitbox", unit);
  hitbox->AddBehaviour<CapsuleCollider>(0.3f, 1.6f)->SetTrigger(true);
  Record(unit);
  Record(hitbox);
  SceneObject* castle = world.CreateObject("Castle");
  castle->SetBody(true);
  castle->SetPosition({5.8f, 0, 0});
  castle->AddBehaviour<BoxCollider>(Vec3{1, 4, 4});  // on the root itself: delivered once
  Record(castle);
  world.Step(0.01333f);
  EXPECT_EQ(Take(), (Journal{"Hitbox begin Castle", "Unit begin Castle", "Castle begin Hitbox", "Hitbox stay Castle",
                             "Unit stay Castle", "Castle stay Hitbox"}));
  // A second collider of the same body does not touch the first.
  SceneObject* shield = world.CreateObject("Shield", unit);
  shield->AddBehaviour<SphereCollider>(1.0f)->SetTrigger(true);
  world.Step(0.01333f);
  for (const std::string& line : Take())
    EXPECT_FALSE(line.find("Shield") != std::string::npos && line.find("Castle") == std::string::npos) << line;
  // Nor do two colliders of one plain object.
  SceneObject* rock = Sphere("rock", {-20, 0, 0}, 0.5f);
  rock->AddBehaviour<BoxCollider>()->SetTrigger(true);
  Record(rock);
  world.Step(0.01333f);
  for (const std::string& line : Take()) EXPECT_EQ(line.find("rock"), std::string::npos) << line;
}

TEST_F(PhysicsWorldTest, TheContactMatrixKeepsLayersApart) {
  physics.SetLayerCollision(16, 24, false);
  Record(Sphere("p1", {0, 0, 0}, 0.5f, 16));
  Sphere("p2", {0.5f, 0, 0}, 0.5f, 24);
  SceneObject* other = Sphere("p1b", {-0.5f, 0, 0}, 0.5f, 16);
  world.Step(0.01333f);
  EXPECT_EQ(Take(), (Journal{"p1 begin p1b", "p1 stay p1b"}));
  // Moving to a forbidden layer ends the contact at the next step.
  other->SetLayer(24);
  world.Step(0.01333f);
  EXPECT_TRUE(Take().empty());
  EXPECT_FALSE(physics.GetLayerCollision(24, 16));
  EXPECT_TRUE(physics.GetLayerCollision(16, 16));
}

// A layer change reaches the physics by itself: the collider's object is not moved (its
// transform version stays), it has rested long enough to settle in the broad phase, and
// contacts and queries still follow the new layer at once.
TEST_F(PhysicsWorldTest, ALayerChangeOfAnUnmovedColliderTakesEffect) {
  physics.SetLayerCollision(16, 24, false);
  Record(Sphere("tower", {0, 0, 0}, 0.5f, 16));
  SceneObject* guard = Sphere("guard", {0.8f, 0, 0}, 0.5f, 16, false);
  for (int i = 0; i < 10; ++i) world.Step(0.01333f);
  Take();
  std::array<Collider*, 4> found{};
  const uint32_t version = guard->TransformVersion();

  guard->SetLayer(24);
  EXPECT_EQ(Physics::OverlapSphere({0.8f, 0, 0}, 0.1f, found, LayerBit(16)), 0);
  EXPECT_EQ(Physics::OverlapSphere({0.8f, 0, 0}, 0.1f, found, LayerBit(24)), 1);
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast({3, 0, 0}, {-1, 0, 0}, hit, 2.0f, LayerBit(16)));
  EXPECT_TRUE(Physics::Raycast({3, 0, 0}, {-1, 0, 0}, hit, 2.0f, LayerBit(24)));
  EXPECT_EQ(hit.collider, guard->GetBehaviour<Collider>());
  world.Step(0.01333f);
  EXPECT_TRUE(Take().empty()) << "layer 24 does not touch layer 16";

  // Changed away and back between two steps: the contact goes on as a stay.
  guard->SetLayer(16);
  world.Step(0.01333f);
  EXPECT_EQ(Take(), (Journal{"tower begin guard", "tower stay guard"}));
  guard->SetLayer(24);
  guard->SetLayer(16);
  world.Step(0.01333f);
  EXPECT_EQ(Take(), (Journal{"tower stay guard"}));
  EXPECT_EQ(guard->TransformVersion(), version);
}

TEST_F(PhysicsWorldTest, BeginsAgainAfterDisableOrDeactivation) {
  SceneObject* a = Sphere("a", {0, 0, 0}, 0.5f);
  SceneObject* b = Sphere("b", {0.5f, 0, 0}, 0.5f);
  Record(a);
  world.Step(0.01333f);
  Take();
  b->GetBehaviour<Collider>()->SetEnabled(false);
  world.Step(0.01333f);
  EXPECT_TRUE(Take().empty());
  b->GetBehaviour<Collider>()->SetEnabled(true);
  world.Step(0.01333f);
  EXPECT_EQ(Take(), (Journal{"a begin b", "a stay b"}));
  b->SetActive(false);
  world.Step(0.01333f);
  EXPECT_TRUE(Take().empty());
  b->SetActive(true);
  world.Step(0.01333f);
  EXPECT_EQ(Take(), (Journal{"a begin b", "a stay b"}));
  // A behaviour that is switched off hears nothing; the collider itself still touches.
  a->GetBehaviour<Recorder>()->SetEnabled(false);
  Record(b);
  world.Step(0.01333f);
  EXPECT_EQ(Take(), (Journal{"b stay a"}));
}

TEST_F(PhysicsWorldTest, ColliderSwitchedOffInACallbackReceivesNothingMore) {
  SceneObject* arrow = Sphere("arrow", {0, 0, 0}, 0.5f);
  arrow->AddBehaviour<DisableOnBegin>();
  Record(arrow);  // after the behaviour that switches the collider off
  SceneObject* grunt = Sphere("grunt", {0.5f, 0, 0}, 0.5f);
  Record(grunt);
  SceneObject* ogre = Sphere("ogre", {-0.6f, 0, 0}, 0.5f);
  Record(ogre);
  world.Step(0.04f);
  EXPECT_TRUE(Take().empty()) << "the arrow's contacts ended before anyone else heard of them";
  arrow->GetBehaviour<Collider>()->SetEnabled(true);
  arrow->GetBehaviour<DisableOnBegin>()->SetEnabled(false);
  world.Step(0.01333f);
  Journal j = Take();
  EXPECT_NE(std::find(j.begin(), j.end(), "arrow begin grunt"), j.end());
}

TEST_F(PhysicsWorldTest, QueriesSeeChangesAtOnce) {
  SceneObject* o = Sphere("o", {0, 0, 0}, 0.5f, 16);
  std::array<Collider*, 8> found{};
  EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 0.1f, found, LayerBit(16)), 1);
  EXPECT_EQ(found[0], o->GetBehaviour<Collider>());
  o->SetPosition({10, 0, 0});  // no step in between
  EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 0.1f, found, LayerBit(16)), 0);
  EXPECT_EQ(Physics::OverlapSphere({10, 0, 0}, 0.1f, found, LayerBit(16)), 1);
  o->SetLayer(17);
  EXPECT_EQ(Physics::OverlapSphere({10, 0, 0}, 0.1f, found, LayerBit(16)), 0);
  EXPECT_EQ(Physics::OverlapSphere({10, 0, 0}, 0.1f, found, LayerBit(17)), 1);
  o->GetBehaviour<SphereCollider>()->SetRadius(2);
  EXPECT_EQ(Physics::OverlapBox({12.4f, 0, 0}, {0.5f, 0.5f, 0.5f}, found), 1);
  // The object's scale reaches the shape: radius 2 x scale 2.
  o->SetLocalScale({2, 1, 1});
  EXPECT_EQ(Physics::OverlapBox({14.4f, 0, 0}, {0.5f, 0.5f, 0.5f}, found), 1);
  Bounds b = o->GetBehaviour<Collider>()->Bounds();
  EXPECT_NEAR(b.extents.y, 4, 1e-5f);
  o->GetBehaviour<Collider>()->SetEnabled(false);
  EXPECT_EQ(Physics::OverlapSphere({10, 0, 0}, 5, found), 0);
}

// Whether a changed object may wait is decided from the layer its colliders were last pushed
// on, kept beside its collider count: it must follow the object through a second collider
// joining and leaving, and through layer changes made while it had several.
TEST_F(PhysicsWorldTest, AnObjectLeftWithOneColliderWaitsOnlyOnTheLayerItWasPushedOn) {
  SceneObject* o = Sphere("o", {0, 0, 0}, 0.5f, 17);
  auto* second = o->AddBehaviour<SphereCollider>(0.5f);
  second->SetTrigger(true);
  std::array<Collider*, 8> found{};
  // Two colliders: pushed at once, on the new layer too.
  o->SetLayer(16);
  o->SetPosition({10, 0, 0});
  EXPECT_EQ(Physics::OverlapSphere({10, 0, 0}, 0.1f, found, LayerBit(16)), 2);
  o->SetLayer(17);
  EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 0.1f, found, LayerBit(18)), 0);  // pushes it on 17
  second->SetEnabled(false);
  // Alone again: a move waits through a query on another layer, then is found where it is.
  o->SetPosition({20, 0, 0});
  EXPECT_EQ(Physics::OverlapSphere({10, 0, 0}, 0.1f, found, LayerBit(16)), 0);
  EXPECT_EQ(Physics::OverlapSphere({20, 0, 0}, 0.1f, found, LayerBit(17)), 1);
  // Moved to the layer of the next query while alone: seen there at once, gone from 17.
  o->SetLayer(16);
  o->SetPosition({30, 0, 0});
  EXPECT_EQ(Physics::OverlapSphere({30, 0, 0}, 0.1f, found, LayerBit(16)), 1);
  EXPECT_EQ(Physics::OverlapSphere({20, 0, 0}, 0.1f, found, LayerBit(17)), 0);
  // The second collider back and the layer changed while there are two; then alone once more.
  second->SetEnabled(true);
  o->SetLayer(17);
  second->SetEnabled(false);
  o->SetPosition({40, 0, 0});
  EXPECT_EQ(Physics::OverlapSphere({30, 0, 0}, 0.1f, found, LayerBit(16)), 0);
  EXPECT_EQ(Physics::OverlapSphere({40, 0, 0}, 0.1f, found, LayerBit(17)), 1);
  EXPECT_EQ(found[0], o->GetBehaviour<Collider>());
  // Back on 16, where it was last alone, without a move: a query on 17 must not find it there.
  o->SetLayer(16);
  EXPECT_EQ(Physics::OverlapSphere({40, 0, 0}, 0.1f, found, LayerBit(17)), 0);
  EXPECT_EQ(Physics::OverlapSphere({40, 0, 0}, 0.1f, found, LayerBit(16)), 1);
}

// A query pushes only what it can see; an object moved on another layer waits. It must be
// found where it is now by a later query on its layer, by one on the layer it moved to, and
// by the step; and a waiting object that is destroyed, or whose slot is reused, is harmless.
TEST_F(PhysicsWorldTest, ObjectsMovedOnOtherLayersAreFoundWhereTheyAreWhenAskedFor) {
  SceneObject* a = Sphere("a", {0, 0, 0}, 0.5f, 16);
  SceneObject* b = Sphere("b", {0, 0, 0}, 0.5f, 17);
  SceneObject* c = Sphere("c", {0, 0, 0}, 0.5f, 17);
  std::array<Collider*, 8> found{};
  EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 0.1f, found, LayerBit(16) | LayerBit(17)), 3);
  a->SetPosition({10, 0, 0});
  b->SetPosition({20, 0, 0});
  c->SetPosition({30, 0, 0});
  // Layer 16 only: b and c wait.
  EXPECT_EQ(Physics::OverlapSphere({10, 0, 0}, 0.1f, found, LayerBit(16)), 1);
  // b moves on to layer 16 while waiting: the query on 16 must see it at its new place, and
  // one on 17 must no longer find it at its old one.
  b->SetLayer(16);
  EXPECT_EQ(Physics::OverlapSphere({20, 0, 0}, 0.1f, found, LayerBit(16)), 1);
  EXPECT_EQ(found[0], b->GetBehaviour<Collider>());
  EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 0.1f, found, LayerBit(17)), 0);
  // c waits through another query, then moves again: the ray on 17 meets it at its last place.
  EXPECT_EQ(Physics::OverlapSphere({10, 0, 0}, 0.1f, found, LayerBit(16)), 1);
  c->SetPosition({40, 0, 0});
  EXPECT_EQ(Physics::OverlapSphere({10, 0, 0}, 0.1f, found, LayerBit(16)), 1);
  RaycastHit hit;
  EXPECT_TRUE(Physics::Raycast({40, 5, 0}, {0, -1, 0}, hit, 10, LayerBit(17)));
  EXPECT_EQ(hit.collider, c->GetBehaviour<Collider>());
  EXPECT_FALSE(Physics::Raycast({30, 5, 0}, {0, -1, 0}, hit, 10, LayerBit(17)));
  // Only the layer changes, to one not asked for: the query must not find it on the old one.
  c->SetLayer(18);
  EXPECT_EQ(Physics::OverlapSphere({40, 0, 0}, 0.1f, found, LayerBit(17)), 0);
  c->SetLayer(17);
  // Moved on 17 and destroyed while waiting; a new object takes its slot, also waiting.
  c->SetPosition({50, 0, 0});
  EXPECT_EQ(Physics::OverlapSphere({10, 0, 0}, 0.1f, found, LayerBit(16)), 1);
  world.DestroyImmediate(c);
  world.Step(0.01333f);
  SceneObject* d = Sphere("d", {60, 0, 0}, 0.5f, 17);
  d->SetPosition({70, 0, 0});
  EXPECT_EQ(Physics::OverlapSphere({10, 0, 0}, 0.1f, found, LayerBit(16)), 1);
  EXPECT_EQ(Physics::OverlapSphere({70, 0, 0}, 0.1f, found, LayerBit(17)), 1);
  EXPECT_EQ(found[0], d->GetBehaviour<Collider>());
  EXPECT_EQ(Physics::OverlapSphere({50, 0, 0}, 0.1f, found, LayerBit(17)), 0);
  // The step pushes whatever waits: a trigger moved onto another waiting one touches it.
  SceneObject* e = Sphere("e", {0, 0, 0}, 0.5f, 18);
  Record(e);
  EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 0.1f, found, LayerBit(18)), 1);
  e->SetPosition({70, 0, 0});
  EXPECT_EQ(Physics::OverlapSphere({10, 0, 0}, 0.1f, found, LayerBit(16)), 1);
  world.Step(0.01333f);
  EXPECT_EQ(Take(), (Journal{"e begin d", "e stay d"}));
}

// Queries push only the changed objects on their layers (and those that changed layer); the
// rest stay listed by layer in the watch. Two worlds go through the same churn of moves,
// turns, layer changes (also back and forth while listed), colliders switched, second
// colliders, bodies, deaths and spawns: one pushes everything before each query, the other
// only what its query takes. Every query answer and every contact must be the same.
class ChurnSide {
 public:
  explicit ChurnSide(bool pushEverything) : plain_(pushEverything) {}
  World world;
  PhysicsWorld physics{world};
  Journal journal;
  std::vector<SceneObject*> holders;  // per slot: the object carrying the collider, or null
  std::vector<SceneObject*> roots;

  void Spawn(size_t slot, const std::string& name, bool child, Vec3 at, int layer, bool sphere) {
    SceneObject* root = world.CreateObject(name);
    root->SetPosition(at);
    SceneObject* holder = child ? world.CreateObject(name + "/body", root) : root;
    if (child) holder->SetLocalPosition({0.2f, 0.5f, 0});
    holder->SetLayer(layer);
    if (sphere)
      holder->AddBehaviour<SphereCollider>(0.4f)->SetTrigger(true);
    else
      holder->AddBehaviour<BoxCollider>(Vec3{0.6f, 1, 0.6f})->SetTrigger(slot % 3 != 0);
    holder->AddBehaviour<Recorder>(&journal, name);
    if (slot >= holders.size()) {
      holders.resize(slot + 1);
      roots.resize(slot + 1);
    }
    holders[slot] = holder;
    roots[slot] = root;
  }
  void BeforeQuery() {
    if (plain_) physics.SyncTransforms();
  }
  static std::string Name(const Collider* c) {
    if (!c) return "-";
    const auto& b = c->Object().Behaviours();
    size_t k = 0;
    while (k < b.size() && b[k].get() != c) ++k;
    return c->Object().Name() + "#" + std::to_string(k);
  }
  std::string Overlaps(std::span<Collider*> found, int n) {
    std::string out = std::to_string(n) + ":";
    for (int i = 0; i < n; ++i) out += " " + Name(found[size_t(i)]);
    return out;
  }

 private:
  bool plain_;
};

TEST(PhysicsWorldQueries, PushingOnlyWhatAQuerySeesGivesTheAnswersAndContactsOfPushingEverything) {
  ChurnSide quick(false), plain(true);
  ChurnSide* sides[2] = {&quick, &plain};
  std::mt19937 rng(3);
  auto pick = [&](size_t n) { return size_t(rng() % n); };
  auto real = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  auto layer = [&] { return 16 + int(pick(4)); };
  auto mask = [&]() -> uint32_t {
    switch (pick(4)) {
      case 0: return LayerBit(layer());
      case 1: return LayerBit(layer()) | LayerBit(layer());
      case 2: return Physics::kAllLayers;
      default: return LayerBit(16) | LayerBit(19);
    }
  };
  auto place = [&] { return Vec3{real(-4, 4), real(-0.5f, 0.5f), real(-2, 2)}; };
  constexpr size_t kSlots = 40;
  int spawned = 0;
  auto spawn = [&](size_t slot) {
    const std::string name = "u" + std::to_string(spawned++);
    const bool child = pick(2) == 0, sphere = pick(2) == 0;
    const Vec3 at = place();
    const int l = layer();
    for (ChurnSide* s : sides) s->Spawn(slot, name, child, at, l, sphere);
  };
  for (size_t i = 0; i < kSlots; ++i) spawn(i);
  std::array<Collider*, 64> found{};
  std::array<RaycastHit, 16> hits{};
  int queries = 0, steps = 0;
  for (int op = 0; op < 20000; ++op) {
    const size_t slot = pick(kSlots);
    std::string answer[2];
    switch (pick(16)) {
      case 0: case 1: case 2: case 3: {  // a walk
        const Vec3 d{real(-0.3f, 0.3f), 0, real(-0.3f, 0.3f)};
        for (ChurnSide* s : sides) s->roots[slot]->Translate(d);
        break;
      }
      case 4: {  // a jump
        const Vec3 at = place();
        for (ChurnSide* s : sides) s->roots[slot]->SetPosition(at);
        break;
      }
      case 5: {  // a turn
        const Quat q = Quat::Euler(0, real(-180, 180), 0);
        for (ChurnSide* s : sides) s->roots[slot]->SetRotation(q);
        break;
      }
      case 6: {  // a layer change, sometimes back and forth before anyone looks
        const int a = layer(), b = pick(3) == 0 ? layer() : -1;
        const bool back = pick(2) == 0;
        for (ChurnSide* s : sides) {
          const int before = s->holders[slot]->Layer();
          s->holders[slot]->SetLayer(a);
          if (b >= 0) s->holders[slot]->SetLayer(back ? before : b);
        }
        break;
      }
      case 7: {  // the collider switched off or on
        for (ChurnSide* s : sides) {
          Collider* c = s->holders[slot]->GetBehaviour<Collider>();
          c->SetEnabled(!c->Enabled());
        }
        break;
      }
      case 8: {  // a second collider, added or switched
        for (ChurnSide* s : sides) {
          SceneObject* h = s->holders[slot];
          std::vector<Collider*> mine;
          h->GetBehaviours<Collider>(mine);
          if (mine.size() < 2) h->AddBehaviour<SphereCollider>(0.3f)->SetTrigger(true);
          else mine[1]->SetEnabled(!mine[1]->Enabled());
        }
        break;
      }
      case 9: {  // a body marked or not
        for (ChurnSide* s : sides) s->roots[slot]->SetBody(!s->roots[slot]->IsBody());
        break;
      }
      case 10: {  // a death; another takes the slot
        for (ChurnSide* s : sides) s->world.Destroy(s->roots[slot]);
        spawn(slot);
        break;
      }
      case 11: case 12: {
        const Vec3 c = place(), e{real(0.2f, 2), 1, real(0.2f, 2)};
        const uint32_t m = mask();
        const bool box = pick(2) == 0;
        for (int i = 0; i < 2; ++i) {
          sides[i]->BeforeQuery();
          const int n = box ? sides[i]->physics.OverlapBox(c, e, found, Quat::Identity(), m)
                            : sides[i]->physics.OverlapSphere(c, e.x, found, m);
          answer[i] = sides[i]->Overlaps(found, n);
        }
        ++queries;
        break;
      }
      case 13: {
        const Vec3 from = place() + Vec3{0, 5, 0}, dir{real(-0.3f, 0.3f), -1, real(-0.3f, 0.3f)};
        const uint32_t m = mask();
        for (int i = 0; i < 2; ++i) {
          sides[i]->BeforeQuery();
          RaycastHit hit;
          const bool any = sides[i]->physics.Raycast(from, dir, hit, 10, m);
          answer[i] = any ? ChurnSide::Name(hit.collider) + " " + std::to_string(hit.distance) : "none";
        }
        ++queries;
        break;
      }
      case 14: {
        const Vec3 from = place() - Vec3{5, 0, 0};
        const uint32_t m = mask();
        for (int i = 0; i < 2; ++i) {
          sides[i]->BeforeQuery();
          const int n = sides[i]->physics.BoxCastAll(from, {0.3f, 0.3f, 0.3f}, {1, 0, 0.1f}, hits, Quat::Identity(), 10, m);
          for (int k = 0; k < n; ++k)
            answer[i] += ChurnSide::Name(hits[size_t(k)].collider) + " " + std::to_string(hits[size_t(k)].distance) + ";";
        }
        ++queries;
        break;
      }
      case 15: {
        for (ChurnSide* s : sides) s->world.Step(0.01333f);
        ASSERT_EQ(quick.journal, plain.journal) << "step " << steps << ", op " << op;
        quick.journal.clear();
        plain.journal.clear();
        ++steps;
        break;
      }
    }
    ASSERT_EQ(answer[0], answer[1]) << "op " << op;
  }
  EXPECT_GT(queries, 3000);
  EXPECT_GT(steps, 1000);
}

// The physics picks colliders out of an object's behaviours by their kind: each of several
// colliders on one object follows a move, and behaviours that are not colliders (before,
// between and after them) are passed over.
TEST_F(PhysicsWorldTest, EveryColliderOfAMovedObjectFollowsItAndOnlyColliders) {
  SceneObject* o = world.CreateObject("o");
  o->SetLayer(16);
  Record(o);
  auto* sphere = o->AddBehaviour<SphereCollider>(0.5f);
  Record(o, "second");
  auto* box = o->AddBehaviour<BoxCollider>(Vec3{1, 1, 1});
  box->SetCenter({0, 5, 0});
  auto* capsule = o->AddBehaviour<CapsuleCollider>(0.25f, 1.0f);
  for (const auto& b : o->Behaviours())
    EXPECT_EQ(b->IsCollider(), b.get() == sphere || b.get() == box || b.get() == capsule);
  std::array<Collider*, 8> found{};
  EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 0.1f, found, LayerBit(16)), 2) << "the sphere and the capsule";
  o->SetPosition({10, 0, 0});
  EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 0.1f, found, LayerBit(16)), 0);
  EXPECT_EQ(Physics::OverlapSphere({0, 5, 0}, 0.1f, found, LayerBit(16)), 0);
  EXPECT_EQ(Physics::OverlapSphere({10, 0, 0}, 0.1f, found, LayerBit(16)), 2);
  ASSERT_EQ(Physics::OverlapSphere({10, 5, 0}, 0.1f, found, LayerBit(16)), 1);
  EXPECT_EQ(found[0], box);

  // Colliders switched off and on again: whichever are on follow each move, however many
  // are left (three, one, then two).
  sphere->SetEnabled(false);
  capsule->SetEnabled(false);
  o->SetPosition({20, 0, 0});
  o->SetPosition({30, 0, 0});
  EXPECT_EQ(Physics::OverlapSphere({30, 5, 0}, 0.1f, found, LayerBit(16)), 1);
  o->SetPosition({40, 0, 0});
  EXPECT_EQ(Physics::OverlapSphere({40, 5, 0}, 0.1f, found, LayerBit(16)), 1);
  EXPECT_EQ(Physics::OverlapSphere({30, 5, 0}, 0.1f, found, LayerBit(16)), 0);
  capsule->SetEnabled(true);
  o->SetPosition({50, 0, 0});
  EXPECT_EQ(Physics::OverlapSphere({50, 0, 0}, 0.1f, found, LayerBit(16)), 1);
  EXPECT_EQ(Physics::OverlapSphere({50, 5, 0}, 0.1f, found, LayerBit(16)), 1);
  EXPECT_EQ(Physics::OverlapSphere({40, 5, 0}, 0.1f, found, LayerBit(16)), 0);
}

TEST_F(PhysicsWorldTest, CentreScaleAndRotationOfBoxesAndCapsules) {
  SceneObject* box = world.CreateObject("box");
  box->SetPosition({0, 0, 10});
  box->SetEulerAngles({0, 90, 0});
  box->SetLocalScale({2, 1, 1});
  box->AddBehaviour<BoxCollider>(Vec3{1, 1, 4}, Vec3{0, 0, 1});
  // Local z (4 long, centre 1 ahead) turns to world x: the box spans x 1 - 2 .. 1 + 2.
  Bounds b = box->GetBehaviour<Collider>()->Bounds();
  EXPECT_NEAR(b.center.x, 1, 1e-5f);
  EXPECT_NEAR(b.extents.x, 2, 1e-5f);
  EXPECT_NEAR(b.extents.z, 1, 1e-5f);  // local x, scaled by 2
  std::array<Collider*, 4> found{};
  EXPECT_EQ(Physics::OverlapSphere({3.05f, 0, 10}, 0.1f, found), 1);
  EXPECT_EQ(Physics::OverlapSphere({3.15f, 0, 10}, 0.1f, found), 0);

  SceneObject* unit = world.CreateObject("unit");
  unit->SetPosition({0, 0, -10});
  unit->AddBehaviour<CapsuleCollider>(0.25f, 2.0f, CapsuleCollider::ZAxis);
  EXPECT_EQ(Physics::OverlapSphere({0, 0, -8.9f}, 0.1f, found), 1);
  EXPECT_EQ(Physics::OverlapSphere({0, 0.36f, -10}, 0.1f, found), 0);
  LogCapture log;
  unit->GetBehaviour<CapsuleCollider>()->SetDirection(3);
  EXPECT_EQ(unit->GetBehaviour<CapsuleCollider>()->GetDirection(), 2);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

// The shape each collider has in the space, found through its owner.
const WorldShape& PushedShape(PhysicsWorld& physics, const Collider& c) {
  for (ShapeId id = 0; id < 256; ++id)
    if (physics.Space().IsAlive(id) && physics.Space().Owner(id) == &c) return physics.Space().Shape(id);
  ADD_FAILURE() << "no shape for the collider of " << c.Object().Name();
  static const WorldShape none;
  return none;
}

// A move of a root alone is pushed without bringing the scene's caches up to date; every
// other change (a turn, a scale, a move of the collider's object under its root, a new
// parent, a new centre, a position with a zero coordinate) must still reach the space. After
// each change every shape is, bit for bit, the one worked out from the scene's own answers.
TEST_F(PhysicsWorldTest, PushedShapesAreTheScenesBitForBitThroughEveryKindOfChange) {
  RandomStateGuard guard;
  Random::InitState(7);
  SceneObject* unit = world.CreateObject("unit");
  unit->SetBody(true);
  SceneObject* body = world.CreateObject("body", unit);
  body->SetLocalPosition({0.1f, 0, 0.2f});
  body->SetLocalEulerAngles({0, 20, 0});
  auto* capsule = body->AddBehaviour<CapsuleCollider>(0.3f, 1.6f, CapsuleCollider::YAxis, Vec3{0, 0.8f, 0});
  SceneObject* other = world.CreateObject("other root");
  other->SetPosition({5, 0, 0});
  SceneObject* arrow = world.CreateObject("arrow");
  auto* tip = arrow->AddBehaviour<SphereCollider>(0.1f);
  SceneObject* crate = world.CreateObject("crate");
  auto* box = crate->AddBehaviour<BoxCollider>(Vec3{1, 0.5f, 2}, Vec3{0.2f, 0.5f, 0});
  SceneObject* mid = world.CreateObject("mid", crate);
  mid->SetLocalPosition({0, 1, 0});
  SceneObject* leaf = world.CreateObject("leaf", mid);
  auto* deep = leaf->AddBehaviour<SphereCollider>(0.2f, Vec3{0, 0.1f, 0});
  const std::vector<Collider*> colliders{capsule, tip, box, deep};

  auto spot = [] {
    float x = Random::Range(-20.f, 20.f);
    float y = Random::Range(0.f, 3.f);
    float z = Random::Range(-4.f, 4.f);
    return Vec3{x, y, z};
  };
  auto turn = [] {
    float yaw = Random::Range(0.f, 360.f);
    float pitch = Random::Range(-40.f, 40.f);
    return Quat::Euler(pitch, yaw, 0);
  };
  struct Change {
    const char* name;
    std::function<void()> apply;
  };
  const std::vector<Change> changes{
      {"roots move", [] {}},
      {"unit turns", [&] { unit->SetRotation(turn()); }},
      {"unit grows", [&] { unit->SetLocalScale(Vec3::One() * Random::Range(0.5f, 2.f)); }},
      {"collider's object moves under the unit", [&] { body->SetLocalPosition({Random::Range(-1.f, 1.f), 0, 0.3f}); }},
      {"collider's object turns under the unit", [&] { body->SetLocalRotation(turn()); }},
      {"collider's object changes roots", [&] { body->SetParent(body->Parent() == unit ? other : unit, false); }},
      // Turned and scaled alike and one version apart, so that the object's version less
      // its root's comes out as before: only the root's identity tells the move.
      {"collider's object changes to a like root", [&] {
         SceneObject* from = body->Parent();
         SceneObject* to = from == unit ? other : unit;
         to->SetLocalPoseNormalized(spot(), from->LocalRotation(), from->LocalScale());
         while (to->TransformVersion() != from->TransformVersion() + 1)
           (to->TransformVersion() < from->TransformVersion() + 1 ? to : from)->SetPosition(spot());
         body->SetParent(to, true);
       }},
      {"centre changes", [&] { capsule->SetCenter({0, Random::Range(0.5f, 1.f), 0}); }},
      {"crate turns", [&] { crate->SetRotation(turn()); }},
      {"crate's centre changes", [&] { box->SetCenter({Random::Range(-1.f, 1.f), 0.5f, 0}); }},
      {"arrow turns", [&] { arrow->SetRotation(turn()); }},
      {"arrow grows", [&] { arrow->SetLocalScale(Vec3::One() * Random::Range(0.5f, 2.f)); }},
      {"arrow on zero coordinates", [&] { arrow->SetPosition({0.0f, -0.0f, Random::Range(-1.f, 1.f)}); }},
      {"crate on zero coordinates", [&] { crate->SetPosition({-0.0f, 0.0f, 0.0f}); }},
      {"the unit's collider on its root's origin", [&] { body->SetLocalPose({}, Quat::Identity(), Vec3::One()); }},
  };
  for (int round = 0; round < 6; ++round)
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(change.name) + ", round " + std::to_string(round));
      for (SceneObject* root : {unit, other, arrow, crate}) root->SetPosition(spot());
      change.apply();
      physics.FixedStep(world);
      for (const Collider* c : colliders) {
        const SceneObject& o = c->Object();
        const WorldShape& got = PushedShape(physics, *c);
        const WorldShape want = PlaceShape(c->WorldSize(), o.TransformPoint(c->Center()), o.Rotation().Normalized());
        EXPECT_TRUE(SameBits(got.center, want.center)) << o.Name();
        EXPECT_TRUE(SameBits(got.radius, want.radius) && SameBits(got.halfSegment, want.halfSegment) &&
                    SameBits(got.halfExtents, want.halfExtents))
            << o.Name();
        if (want.type != ShapeType::Sphere) {
          EXPECT_TRUE(SameBits(got.axes, want.axes)) << o.Name();
        }
      }
    }
}

// The body of a collider changes with a mark on its root even when the root only moved.
TEST_F(PhysicsWorldTest, ABodyMarkedOnAMovingRootKeepsItsCollidersApart) {
  SceneObject* root = world.CreateObject("root");
  SceneObject* a = Sphere("a", {}, 0.5f, 0, true, root);
  SceneObject* b = Sphere("b", {0.5f, 0, 0}, 0.5f, 0, true, root);
  Record(a);
  Record(b);
  auto step = [&](float x) {
    root->SetPosition({x, 0, 0});
    physics.FixedStep(world);
    return Take();
  };
  EXPECT_EQ(step(1), (Journal{"a begin b", "b begin a", "a stay b", "b stay a"}));
  root->SetBody(true);
  EXPECT_EQ(step(2), Journal{});
  root->SetBody(false);
  EXPECT_EQ(step(3), (Journal{"a begin b", "b begin a", "a stay b", "b stay a"}));
}

TEST_F(PhysicsWorldTest, SweepAndRayThroughTheStaticFace) {
  std::vector<SceneObject*> units;
  for (float x : {3.f, 6.f, 9.f}) units.push_back(Sphere("u" + std::to_string(int(x)), {x, 0, 0}, 0.3f, 24));
  SceneObject* overlapping = Sphere("start", {0, 0, 1}, 0.3f, 24);
  Sphere("friend", {4, 0, 0}, 0.3f, 16);
  std::array<RaycastHit, 8> hits{};
  int n = Physics::BoxCastAll({0, 0, 0}, {0.5f, 0.5f, 2.5f}, {1, 0, 0}, hits, Quat::Identity(), 10, LayerBit(24));
  ASSERT_EQ(n, 4);
  EXPECT_EQ(hits[0].collider, overlapping->GetBehaviour<Collider>());
  EXPECT_EQ(hits[0].distance, 0.f);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(hits[size_t(i + 1)].collider, units[size_t(i)]->GetBehaviour<Collider>());
    EXPECT_NEAR(hits[size_t(i + 1)].distance, 3.f * float(i + 1) - 0.8f, 1e-3f);
  }
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, 20, LayerBit(24) | LayerBit(16)));
  EXPECT_EQ(hit.collider->Object().Name(), "u3");
  EXPECT_NEAR(hit.distance, 2.7f, 1e-3f);
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 2.6f, LayerBit(24)));
}

TEST_F(PhysicsWorldTest, TheSharedBufferHoldsAtMostItsSize) {
  for (int i = 0; i < 300; ++i) Sphere("u", {float(i % 20) * 0.3f, 0, float(i / 20) * 0.3f}, 0.1f, 16);
  std::array<Collider*, 256> buffer{};
  EXPECT_EQ(Physics::OverlapBox({3, 0, 2}, {10, 1, 10}, buffer, Quat::Identity(), LayerBit(16)), 256);
  for (Collider* c : buffer) ASSERT_NE(c, nullptr);
}

TEST_F(PhysicsWorldTest, DestroyedObjectsLeaveTheWorld) {
  SceneObject* a = Sphere("a", {0, 0, 0}, 0.5f);
  SceneObject* parent = world.CreateObject("parent");
  Sphere("child", {0.5f, 0, 0}, 0.5f, 0, true, parent);
  Record(a);
  world.Step(0.01333f);
  EXPECT_EQ(physics.ColliderCount(), 2u);
  Take();
  world.Destroy(parent);  // goes at the end of the next frame, touching nothing until then
  world.Step(0.01333f);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(physics.ColliderCount(), 1u);
  EXPECT_EQ(physics.Space().Count(), 1u);
  world.Step(0.01333f);
  EXPECT_TRUE(Take().empty());
}

TEST_F(PhysicsWorldTest, NonFiniteSizesAreLeftOutWithOneWarning) {
  LogCapture log;
  SceneObject* bad = Sphere("bad", {0, 0, 0}, 0.5f);
  SceneObject* good = Sphere("good", {0.5f, 0, 0}, 0.5f);
  Record(good);
  bad->GetBehaviour<SphereCollider>()->SetRadius(NAN);
  world.RunFrames(3, 0.04f);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_TRUE(log.Contains("'bad'"));
  std::array<Collider*, 4> found{};
  EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 2, found), 1);
  EXPECT_EQ(Physics::OverlapSphere({NAN, 0, 0}, 2, found), 0);
  EXPECT_EQ(log.Count(LogLevel::Warning), 2);
  bad->GetBehaviour<SphereCollider>()->SetRadius(0.5f);
  world.Step(0.01333f);
  EXPECT_EQ(Take(), (Journal{"good begin bad", "good stay bad"}));
}

// A crowd of moving triggers over many steps: the same callbacks in the same order each run,
// wherever the objects happen to lie in memory.
uint64_t RunCrowd(int seed, size_t padding) {
  std::vector<std::unique_ptr<char[]>> shift;
  for (size_t i = 0; i < padding; ++i) shift.push_back(std::make_unique<char[]>(97 * (i + 1)));
  RandomStateGuard guard;
  Random::InitState(uint64_t(seed));
  World world;
  PhysicsWorld physics(world);
  Journal journal;
  std::vector<SceneObject*> movers;
  for (int i = 0; i < 60; ++i) {
    SceneObject* o = world.CreateObject("m" + std::to_string(i));
    Vec3 p;
    p.x = Random::Range(-5.f, 5.f);
    p.z = Random::Range(-2.f, 2.f);
    o->SetPosition(p);
    o->SetLayer(i % 2 == 0 ? 16 : 24);
    if (i % 3 == 0)
      o->AddBehaviour<SphereCollider>(0.4f)->SetTrigger(true);
    else
      o->AddBehaviour<CapsuleCollider>(0.3f, 1.2f)->SetTrigger(i % 3 == 1);
    o->AddBehaviour<Recorder>(&journal, o->Name());
    movers.push_back(o);
  }
  uint64_t hash = 1469598103934665603ull;
  for (int step = 0; step < 150; ++step) {
    for (size_t i = 0; i < movers.size(); ++i) {
      Vec3 d;
      d.x = Random::Range(-0.1f, 0.1f);
      d.z = Random::Range(-0.1f, 0.1f);
      movers[i]->Translate(d);
    }
    world.Step(0.01333f);
    for (const std::string& line : journal)
      for (char c : line) hash = (hash ^ uint64_t(uint8_t(c))) * 1099511628211ull;
    journal.clear();
  }
  return hash;
}

TEST(PhysicsWorldDeterminism, SameCallbacksInTheSameOrder) {
  uint64_t first = RunCrowd(5, 0);
  EXPECT_EQ(RunCrowd(5, 37), first);
  EXPECT_NE(RunCrowd(6, 0), first);
}

// A crowd spawned either at one spot with colliders on and placed afterwards, or placed
// before its colliders go on; every callback of every step, in order.
Journal RunSpawn(bool enableAtSpawnPoint) {
  RandomStateGuard guard;
  Random::InitState(11);
  World world;
  PhysicsWorld physics(world);
  Journal journal;
  std::vector<SceneObject*> crowd;
  std::vector<Vec3> spots;
  for (int i = 0; i < 80; ++i) {
    float x = Random::Range(-4.f, 4.f);
    float z = Random::Range(-2.f, 2.f);
    spots.push_back({x, 0, z});
  }
  for (int i = 0; i < 80; ++i) {
    SceneObject* o = world.CreateObject("u" + std::to_string(i));
    if (!enableAtSpawnPoint) o->SetPosition(spots[size_t(i)]);
    if (i % 2 == 0)
      o->AddBehaviour<SphereCollider>(0.4f)->SetTrigger(true);
    else
      o->AddBehaviour<BoxCollider>(Vec3{0.5f, 1, 0.5f})->SetTrigger(i % 4 == 1);
    o->AddBehaviour<Recorder>(&journal, o->Name());
    crowd.push_back(o);
  }
  if (enableAtSpawnPoint) {
    // A query at the spawn point sees them all there; then they are placed.
    std::array<Collider*, 100> found{};
    EXPECT_EQ(physics.OverlapSphere({}, 0.1f, found, Physics::kAllLayers), 80);
    for (size_t i = 0; i < crowd.size(); ++i) crowd[i]->SetPosition(spots[i]);
  }
  for (int step = 0; step < 20; ++step) {
    if (step == 5) {
      // Switched off, moved while off, switched on again: they come back where they are.
      for (size_t i = 0; i < crowd.size(); i += 3) crowd[i]->GetBehaviour<Collider>()->SetEnabled(false);
      for (size_t i = 0; i < crowd.size(); i += 3) crowd[i]->Translate({0.7f, 0, 0});
      for (size_t i = 0; i < crowd.size(); i += 3) crowd[i]->GetBehaviour<Collider>()->SetEnabled(true);
    }
    for (size_t i = 0; i < crowd.size(); ++i) crowd[i]->Translate({i % 2 == 0 ? 0.05f : -0.05f, 0, 0});
    physics.FixedStep(world);
    journal.push_back("--");
  }
  return journal;
}

TEST(PhysicsWorldSpawn, EnabledAtOneSpotThenPlacedGivesTheContactsOfPlacedFirst) {
  Journal placedFirst = RunSpawn(false);
  EXPECT_GT(placedFirst.size(), 200u);
  EXPECT_EQ(RunSpawn(true), placedFirst);
}

TEST(PhysicsWorldSettings, SolverIterationsAreKept) {
  World world;
  PhysicsWorld physics(world);
  Physics::SetSolverIterations(12, 12);
  EXPECT_EQ(physics.SolverIterations(), 12);
  EXPECT_EQ(physics.SolverVelocityIterations(), 12);
  LogCapture log;
  Physics::SetSolverIterations(0, 12);
  EXPECT_EQ(physics.SolverIterations(), 12);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

TEST(PhysicsWorldLifetime, EitherMayGoFirst) {
  {
    World world;
    auto physics = std::make_unique<PhysicsWorld>(world);
    SceneObject* o = world.CreateObject("o");
    o->AddBehaviour<BoxCollider>();
    physics.reset();  // the world and its colliders outlive the physics
    o->SetActive(false);
    o->SetActive(true);
    std::array<Collider*, 2> found{};
    LogCapture log;
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 1, found), 0);
  }
  {
    auto physics = std::make_unique<PhysicsWorld>();
    auto world = std::make_unique<World>();
    world->AddSystem(physics.get());
    world->CreateObject("o")->AddBehaviour<SphereCollider>();
    EXPECT_EQ(physics->ColliderCount(), 1u);
    world.reset();  // the colliders go first
    EXPECT_EQ(physics->ColliderCount(), 0u);
    EXPECT_EQ(physics->Space().Count(), 0u);
  }
}

TEST(PhysicsWorldLifetime, CollidersMadeBeforeThePhysicsJoinIt) {
  World world;
  world.CreateObject("early")->AddBehaviour<SphereCollider>();
  PhysicsWorld physics(world);
  EXPECT_EQ(physics.ColliderCount(), 1u);
  std::array<Collider*, 2> found{};
  EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 1, found), 1);
}

}  // namespace
}  // namespace engine
