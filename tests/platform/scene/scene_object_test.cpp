/*
 * Checks scene objects in a live World: transforms through a hierarchy, sibling order and lookups,
 * handles, templates, and the watch that lists changed objects. Many cases rely on
 * TransformVersion, a counter that rises when an object or its parent changes, to tell a real
 * change from a repeated value. Others use LogCapture to count the warnings for refused input, and
 * check that the refused value left the old one in place. Where rounding matters, results are
 * compared bit for bit instead of within a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/core/log.h"
#include "platform/core/same_bits.h"
#include "platform/scene/object_template.h"
#include "platform/scene/world.h"
#include "recorder.h"

using namespace engine;

namespace {
// Compares one component at a time, so a failure shows which of x, y and z is off.
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(SceneObject, WorldTransformFollowsTheParent) {
  World world;
  SceneObject* castle = world.CreateObject("castle");
  castle->SetPosition({10, 0, 0});
  castle->SetEulerAngles({0, 180, 0});
  castle->SetLocalScale({2, 2, 2});
  SceneObject* floor = world.CreateObject("floor", castle);
  floor->SetLocalPosition({1, 3, 0});
  // The local point (1, 3, 0) is scaled by 2 to (2, 6, 0), turned 180 degrees about y to (-2, 6,
  // 0), then moved by the castle's (10, 0, 0) to (8, 6, 0).
  ExpectNear(floor->Position(), {8, 6, 0});
  ExpectNear(floor->Forward(), {0, 0, -1});
  ExpectNear(floor->Right(), {-1, 0, 0});
  ExpectNear(floor->LossyScale(), {2, 2, 2});
  uint32_t v = floor->TransformVersion();
  castle->Translate({0, 1, 0});
  // Moving the parent must raise the child's version too, or code that compares versions would
  // miss the move.
  EXPECT_GT(floor->TransformVersion(), v);
  ExpectNear(floor->Position(), {8, 7, 0});
  ExpectNear(floor->InverseTransformPoint({8, 7, 0}), {0, 0, 0});
  floor->SetPosition({0, 0, 0});
  // The same route backwards: the offset from the castle at (10, 1, 0) is (-10, -1, 0), the turn
  // undone gives (10, -1, 0), and dividing by the scale of 2 gives (5, -0.5, 0).
  ExpectNear(floor->LocalPosition(), {5, -0.5f, 0});
  floor->LookAt({0, 0, 5});
  ExpectNear(floor->Forward(), {0, 0, 1});
}

TEST(SceneObject, ReparentingKeepsWorldOrLocalPlacement) {
  World world;
  SceneObject* a = world.CreateObject("a");
  a->SetPosition({5, 0, 0});
  SceneObject* b = world.CreateObject("b");
  b->SetPosition({1, 1, 1});
  // With true the world position is held and the local one is worked out again: (1, 1, 1) - (5, 0,
  // 0) = (-4, 1, 1).
  b->SetParent(a, true);
  ExpectNear(b->Position(), {1, 1, 1});
  ExpectNear(b->LocalPosition(), {-4, 1, 1});
  SceneObject* c = world.CreateObject("c");
  c->SetLocalPosition({1, 0, 0});
  // With false the local (1, 0, 0) is held, so the object jumps to (6, 0, 0) in the world.
  c->SetParent(a, false);
  ExpectNear(c->Position(), {6, 0, 0});
  // Cycles are refused.
  LogCapture log;
  // b is already a child of a, so this would close a loop. The call leaves a as a root and logs
  // one warning.
  a->SetParent(b);
  EXPECT_EQ(a->Parent(), nullptr);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

TEST(SceneObject, ChildrenBySiblingIndexAndLookups) {
  World world;
  SceneObject* root = world.CreateObject("root");
  SceneObject* x = world.CreateObject("x", root);
  SceneObject* y = world.CreateObject("y", root);
  SceneObject* z = world.CreateObject("z", root);
  SceneObject* head = world.CreateObject("head", y);
  EXPECT_EQ(root->GetChild(1), y);
  // The order goes from x, y, z to z, x, y, which puts x at index 1. Moving y to 0 below gives y,
  // z, x.
  z->SetAsFirstSibling();
  EXPECT_EQ(root->GetChild(0), z);
  EXPECT_EQ(x->SiblingIndex(), 1);
  y->SetSiblingIndex(0);
  EXPECT_EQ(root->GetChild(0), y);
  EXPECT_EQ(head->Root(), root);
  EXPECT_EQ(root->Find("y/head"), head);
  EXPECT_EQ(root->Find("y/nose"), nullptr);
  EXPECT_EQ(world.FindObject("head"), head);
  LogCapture log;
  EXPECT_EQ(root->GetChild(7), nullptr);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  y->SetBody(true);
  // The search climbs to the nearest object marked as a body. With none marked above it, x is its
  // own body root, not the top of the tree.
  EXPECT_EQ(head->BodyRoot(), y);
  EXPECT_EQ(x->BodyRoot(), x);
}

namespace {
// Empty types are enough here, because the lookups below go by behaviour type.
class Health : public Behaviour {};
class Armour : public Behaviour {};
}  // namespace

TEST(SceneObject, BehavioursFoundOnSelfChildrenAndParents) {
  World world;
  SceneObject* unit = world.CreateObject("unit");
  SceneObject* body = world.CreateObject("body", unit);
  SceneObject* hidden = world.CreateObject("hidden", body);
  Health* h = unit->AddBehaviour<Health>();
  Armour* a = hidden->AddBehaviour<Armour>();
  EXPECT_EQ(unit->GetBehaviour<Health>(), h);
  EXPECT_EQ(unit->GetBehaviour<Armour>(), nullptr);
  EXPECT_EQ(unit->GetBehaviourInChildren<Armour>(), a);
  EXPECT_EQ(hidden->GetBehaviourInParent<Health>(), h);
  hidden->SetActive(false);
  // The search through children passes over inactive objects unless true is given.
  EXPECT_EQ(unit->GetBehaviourInChildren<Armour>(), nullptr);
  EXPECT_EQ(unit->GetBehaviourInChildren<Armour>(true), a);
}

TEST(SceneObject, NonFiniteTransformsAreRefused) {
  World world;
  LogCapture log;
  SceneObject* o = world.CreateObject("o");
  o->SetPosition({1, 2, 3});
  float nan = std::nanf("");
  float inf = INFINITY;
  // One bad component refuses the whole vector, so y and z do not become 0 and the position stays
  // (1, 2, 3).
  o->SetPosition({nan, 0, 0});
  o->SetLocalPosition({0, inf, 0});
  o->SetRotation({nan, 0, 0, 1});
  o->SetLocalScale({1, 1, -inf});
  EXPECT_EQ(o->Position(), Vec3(1, 2, 3));
  EXPECT_EQ(o->Rotation(), Quat::Identity());
  EXPECT_EQ(o->LocalScale(), Vec3::One());
  EXPECT_EQ(log.Count(LogLevel::Warning), 4);
  EXPECT_TRUE(log.Has(LogLevel::Warning, "Ignored a non-finite position for 'o'"));
}

TEST(SceneObject, HandlesKnowWhenTheObjectIsGone) {
  World world;
  SceneObject* o = world.CreateObject("o");
  ObjectHandle h = o->Handle();
  EXPECT_EQ(world.Resolve(h), o);
  world.Destroy(o);
  EXPECT_EQ(world.Resolve(h), o);  // until the end of the frame
  world.Step(0.01f);
  EXPECT_EQ(world.Resolve(h), nullptr);
  SceneObject* reused = world.CreateObject("reused");
  // The slot is used again with the same index, yet the old handle must not resolve to the new
  // object. An index alone is therefore not enough to identify an object.
  EXPECT_EQ(reused->Handle().index, h.index);
  EXPECT_EQ(world.Resolve(h), nullptr);
}

TEST(ObjectTemplate, BuildsWholeTreesBeforeTheirHooksRun) {
  Journal j;
  World world;
  class CountsChildren : public Behaviour {
   public:
    explicit CountsChildren(int* out) : out_(out) {}
    void OnCreate() override { *out_ = Object().ChildCount(); }
    int* out_;
  };
  // Starts at -1 so that a hook that never ran can be told from one that saw no children.
  int childrenSeen = -1;
  world.Templates().Register("Grunt", [&](SceneObject& root) {
    // Added before the children on purpose: a hook run at once would count 0, so the 2 checked
    // below shows that it waited for the whole tree.
    root.AddBehaviour<CountsChildren>(&childrenSeen);
    world.CreateObject("Body", &root);
    world.CreateObject("Weapon", &root);
  });
  SceneObject* g = world.Templates().Instantiate("Grunt", {1, 0, 2}, Quat::Euler(0, 90, 0));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->Name(), "Grunt");
  EXPECT_EQ(childrenSeen, 2);
  EXPECT_EQ(g->Position(), Vec3(1, 0, 2));

  LogCapture log;
  EXPECT_EQ(world.Templates().Instantiate("Nope"), nullptr);
  EXPECT_TRUE(log.Has(LogLevel::Error, "No object template named 'Nope'"));
  // Taken before the failing build, which makes a root and a Part before it throws. An equal count
  // afterwards means both were removed.
  size_t before = world.ObjectCount();
  world.Templates().Register("Broken", [&](SceneObject& root) {
    root.AddBehaviour<Recorder>(j, "broken");
    world.CreateObject("Part", &root);
    throw std::runtime_error("missing mesh");
  });
  EXPECT_EQ(world.Templates().Instantiate("Broken"), nullptr);
  EXPECT_TRUE(log.Has(LogLevel::Error, "Object template 'Broken' failed: missing mesh"));
  EXPECT_EQ(world.ObjectCount(), before);
  EXPECT_TRUE(j.lines.empty());  // no hook of the half-built tree ran
}

#include "platform/scene/transform_watch.h"

TEST(TransformWatch, ListsEachChangedWatchedObjectOnceAndDropsFreedOnes) {
  World world;
  // Declared after the world it refers to, so it is destroyed first.
  TransformWatch watch(world);
  SceneObject* unit = world.CreateObject("unit");
  SceneObject* collider = world.CreateObject("collider", unit);
  SceneObject* other = world.CreateObject("other");
  watch.Watch(*collider);
  std::vector<SceneObject*> changed;
  watch.Take(changed);
  EXPECT_EQ(changed, std::vector<SceneObject*>{collider});  // watching lists it once
  // Take replaces the contents of the list and clears what was pending, so a second call with no
  // change between gives an empty list.
  watch.Take(changed);
  EXPECT_TRUE(changed.empty());

  unit->SetPosition({1, 0, 0});  // the parent moves: the watched child has moved
  // Two moves before one Take still give a single entry.
  unit->SetPosition({2, 0, 0});
  other->SetPosition({5, 0, 0});  // not watched
  watch.Take(changed);
  EXPECT_EQ(changed, std::vector<SceneObject*>{collider});

  // Layer changes are listed as well as moves, and so is the body mark set on the parent further
  // down.
  collider->SetLayer(16);
  collider->SetLayer(16);  // no change, no entry
  watch.Take(changed);
  EXPECT_EQ(changed.size(), 1u);
  unit->SetBody(true);
  watch.Take(changed);
  EXPECT_EQ(changed.size(), 1u);

  // Leaves a pending entry for the collider, which is then freed along with its parent. Take must
  // drop that entry, or the caller would receive a pointer to a freed object.
  collider->SetLocalScale({2, 2, 2});
  world.Destroy(unit);
  world.Step(0.01f);
  watch.Take(changed);
  EXPECT_TRUE(changed.empty());
}

namespace {
enum class Axis { Right, Up };
struct AxisCase {
  const char* name;
  Axis axis;
  Vec3 startEuler;  // the object's rotation before
  Vec3 direction;   // what the axis is set to (not normalised)
};

Vec3 AxisOf(const SceneObject& o, Axis a) { return a == Axis::Right ? o.Right() : o.Up(); }
void SetAxis(SceneObject& o, Axis a, Vec3 d) { a == Axis::Right ? o.SetRight(d) : o.SetUp(d); }
// The dot product is clamped because rounding can carry it just past 1 or -1, where acos returns
// NaN.
float DegreesBetween(Vec3 a, Vec3 b) {
  return std::acos(std::clamp(Vec3::Dot(a.Normalized(), b.Normalized()), -1.0f, 1.0f)) * 57.2957795f;
}
}  // namespace

TEST(SceneObject, AxisSettersTurnByTheShortestArc) {
  // The cases run from no turn at all to a full reversal. The first takes (1, 0, 0) to the
  // direction of (1, 1, 0), a turn of 45 degrees.
  const AxisCase cases[] = {
      {"right tilted up", Axis::Right, {0, 0, 0}, {1, 1, 0}},
      {"right from a yawed start", Axis::Right, {0, 40, 0}, {0, 0, -3}},
      {"right unchanged", Axis::Right, {10, 20, 30}, Quat::Euler(10, 20, 30) * Vec3::Right()},
      {"up tipped over", Axis::Up, {0, 90, 0}, {1, 0.2f, 0}},
      {"up of a pitched arrow", Axis::Up, {-30, 15, 0}, {0, 1, 1}},
      {"right reversed", Axis::Right, {0, 30, 0}, Quat::Euler(0, 30, 0) * Vec3(-2, 0, 0)},
      {"up reversed", Axis::Up, {20, 0, 10}, Quat::Euler(20, 0, 10) * Vec3(0, -1, 0)},
  };
  World world;
  for (const AxisCase& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject* o = world.CreateObject(c.name);
    o->SetEulerAngles(c.startEuler);
    const Quat before = o->Rotation();
    const Vec3 axisBefore = AxisOf(*o, c.axis);
    // Read before the turn. In a reversal the old and new axes do not fix a turning axis, so the
    // setters turn about this one.
    const Vec3 pivot = c.axis == Axis::Right ? o->Up() : o->Forward();
    SetAxis(*o, c.axis, c.direction);
    ExpectNear(AxisOf(*o, c.axis), c.direction.Normalized());
    // The shortest arc turns by exactly the angle between the old and the new axis.
    EXPECT_NEAR(Quat::Angle(before, o->Rotation()), DegreesBetween(axisBefore, c.direction), 0.05f);
    // A half turn about the pivot leaves the pivot itself in place, which pins down which of the
    // many possible half turns was taken.
    if (DegreesBetween(axisBefore, c.direction) > 179.9f) ExpectNear(c.axis == Axis::Right ? o->Up() : o->Forward(), pivot);
  }
}

TEST(SceneObject, AxisSettersWorkInWorldSpaceUnderARotatedParent) {
  World world;
  SceneObject* parent = world.CreateObject("horse");
  parent->SetEulerAngles({0, 90, 0});
  SceneObject* pivot = world.CreateObject("pivot", parent);
  // The direction is in world space even though the parent is turned by 90 degrees, so the setter
  // has to take the parent's rotation out before it stores a local one.
  pivot->SetUp({0, 0, 1});
  ExpectNear(pivot->Up(), {0, 0, 1});
  pivot->SetRight({0, 1, 0});
  ExpectNear(pivot->Right(), {0, 1, 0});
  ExpectNear(pivot->Up(), {0, 0, 1});  // already perpendicular: left where it was
}

namespace {
// The axis setters' turn by its plain route: the direction and both axes normalised by
// division, FromToRotation, SetRotation (the parent's inverse, two normalisations). The
// setters take near-unit shortcuts; they must land on these bits.
Quat PlainAxisTurn(const SceneObject& o, Axis a, Vec3 direction) {
  // Read from the object's current rotation, so this must be called before the setter it is
  // compared with.
  const Vec3 axis = AxisOf(o, a);
  const Vec3 to = direction.Normalized();
  const Vec3 pivot = a == Axis::Right ? o.Up() : o.Forward();
  // Near a reversal the shortest arc has no definite axis, so a half turn about the pivot is used
  // instead.
  const Quat turn = Vec3::Dot(axis, to) < -0.99999f ? Quat::AngleAxis(180, pivot) : Quat::FromToRotation(axis, to);
  const Quat q = turn * o.Rotation();
  // The order of operations matters, since the result is compared by bits: a rearrangement that is
  // equal in algebra can round differently. A root takes q as it stands, while a child first
  // normalises it and removes the parent's rotation.
  const Quat local = o.Parent() ? o.Parent()->Rotation().Inverse() * q.Normalized() : q;
  return local.Normalized();
}
}  // namespace

TEST(SceneObject, AxisSettersLandOnThePlainTurnsBits) {
  World world;
  SceneObject* parent = world.CreateObject("rock");
  SceneObject* child = world.CreateObject("shadow", parent);
  SceneObject* root = world.CreateObject("arrow");
  // A fixed seed gives the same sequence on each run, so the iteration number in a failure's trace
  // is enough to reproduce it.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    // The shift leaves 24 bits, which a float holds exactly. For example 8388608 / 16777216 = 0.5,
    // which maps to 0.
    return static_cast<float>(seed >> 8) / 16777216.0f * 2 - 1;  // [-1, 1)
  };
  // Count the directions whose bits normalising changes and those it leaves alone, to prove at the
  // end that both kinds occurred often.
  int divided = 0, kept = 0;
  for (int i = 0; i < 4000; ++i) {
    SCOPED_TRACE(i);
    parent->SetEulerAngles({next() * 180, next() * 180, next() * 180});
    SceneObject* o = i % 2 ? child : root;
    o->SetLocalEulerAngles({next() * 180, next() * 180, next() * 180});
    const Axis a = i % 3 ? Axis::Up : Axis::Right;
    // Unit directions (a shadow's forward, turned axes), long ones, and reversed axes.
    Vec3 d;
    switch (i % 4) {
      case 0: d = Vec3::Forward(); break;
      case 1: d = Quat::Euler(next() * 180, next() * 180, 0) * Vec3::Right(); break;
      case 2: d = Vec3{next(), next(), next()} * 7.0f; break;
      default: d = AxisOf(*o, a) * -3.0f; break;
    }
    // A direction this short is close to what the setters refuse, so it is left out of the
    // comparison.
    if (d.SqrLength() <= 1e-12f) continue;
    const Quat expected = PlainAxisTurn(*o, a, d);
    // Saved with the version before the call, so the check below can tell whether the setter had
    // anything to change.
    const Quat held = o->LocalRotation();
    const uint32_t version = o->TransformVersion();
    SetAxis(*o, a, d);
    const Quat got = o->LocalRotation();
    ASSERT_TRUE(SameBits(got, expected)) << got.x << ' ' << got.y << ' ' << got.z << ' ' << got.w;
    // Setting the rotation already held is no change, as SetLocalRotation's.
    EXPECT_EQ(o->TransformVersion() == version, SameBits(held, expected));
    const Vec3 unit = d.Normalized();
    (SameBits(unit, d) ? kept : divided)++;
  }
  // Both routes of the direction's normalisation were taken.
  EXPECT_GT(kept, 500);
  EXPECT_GT(divided, 500);
}

TEST(SceneObject, AxisSettersRefuseZeroAndNonFiniteDirections) {
  World world;
  SceneObject* o = world.CreateObject("arrow");
  o->SetEulerAngles({10, 20, 30});
  const Quat before = o->LocalRotation();
  LogCapture log;
  // 1e-9 is finite and not zero, but its squared length is about 1e-18 and it is refused as zero.
  // Four bad directions through three setters make the 12 warnings counted below.
  for (Vec3 bad : {Vec3{}, Vec3{NAN, 0, 1}, Vec3{INFINITY, 0, 0}, Vec3{1e-9f, 0, 0}}) {
    o->SetRight(bad);
    o->SetUp(bad);
    o->SetForward(bad);
  }
  EXPECT_EQ(o->LocalRotation(), before);
  EXPECT_EQ(log.Count(LogLevel::Warning), 12);
  EXPECT_TRUE(log.Has(LogLevel::Warning, "Ignored a zero or non-finite up direction for 'arrow'"));
}

TEST(SceneObject, SetLocalPoseIsOneChangeAndRefusesEachBadValueAlone) {
  World world;
  SceneObject* parent = world.CreateObject("Parent");
  SceneObject* child = world.CreateObject("Child", parent);
  child->SetLocalPosition({1, 0, 0});
  // Reading the world position before the parent changes means that a stale cached value would
  // show up in the later comparison.
  EXPECT_FLOAT_EQ(child->Position().x, 1);
  const uint32_t parentVersion = parent->TransformVersion();
  const uint32_t childVersion = child->TransformVersion();
  const Quat turn = Quat::Euler(0, 90, 0);
  // The quaternion is three times unit length, to show that the pose is normalised on the way in.
  // All three values change, yet the version may rise by just one.
  parent->SetLocalPose({0, 2, 0}, Quat{turn.x * 3, turn.y * 3, turn.z * 3, turn.w * 3}, {2, 2, 2});
  EXPECT_EQ(parent->TransformVersion() - parentVersion, 1u);
  EXPECT_EQ(child->TransformVersion() - childVersion, 1u) << "the subtree rises by the same step";
  EXPECT_EQ(parent->LocalRotation(), turn.Normalized()) << "stored normalised, as SetLocalRotation does";
  // Same bits as the three setters one after another.
  SceneObject* other = world.CreateObject("Other");
  SceneObject* otherChild = world.CreateObject("OtherChild", other);
  otherChild->SetLocalPosition({1, 0, 0});
  other->SetLocalPosition({0, 2, 0});
  other->SetLocalRotation(Quat{turn.x * 3, turn.y * 3, turn.z * 3, turn.w * 3});
  other->SetLocalScale({2, 2, 2});
  EXPECT_EQ(child->Position(), otherChild->Position()) << "the child's world cache was invalidated";
  EXPECT_EQ(child->Rotation(), otherChild->Rotation());

  LogCapture log;
  const float inf = INFINITY;
  // Only the position is bad, so it keeps (0, 2, 0) while rotation and scale take their new
  // values.
  parent->SetLocalPose({0, inf, 0}, Quat::Identity(), {1, 1, 1});
  EXPECT_EQ(parent->LocalPosition(), (Vec3{0, 2, 0}));
  EXPECT_EQ(parent->LocalRotation(), Quat::Identity()) << "the finite values are still set";
  EXPECT_EQ(parent->LocalScale(), (Vec3{1, 1, 1}));
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  const uint32_t v = parent->TransformVersion();
  parent->SetLocalPose({0, inf, 0}, Quat{inf, 0, 0, 1}, {1, 1, inf});
  EXPECT_EQ(parent->TransformVersion(), v) << "nothing set, nothing changed";
  // The capture is still the one opened above: one warning from the first bad pose and three from
  // this one, one for each refused value.
  EXPECT_EQ(log.Count(LogLevel::Warning), 4);
}

// A pose is tested for finiteness a float at a time: each position and scale component alone
// refuses its vector, whichever float it is and whether the pose comes normalised or not;
// the largest, the smallest and the signed-zero floats are finite and are set.
TEST(SceneObject, APoseRefusesEachNonFiniteFloatAndKeepsTheExtremeFiniteOnes) {
  World world;
  SceneObject* o = world.CreateObject("o");
  const Vec3 at{1, 2, 3}, size{2, 2, 2};
  const Quat turn = Quat::Euler(0, 30, 0).Normalized();
  const float nan = std::nanf(""), inf = INFINITY, big = std::numeric_limits<float>::max();
  const float tiny = std::numeric_limits<float>::denorm_min();
  // Returns v with component i replaced by f, so a single bad float can be placed anywhere.
  auto with = [](Vec3 v, int i, float f) {
    float c[3] = {v.x, v.y, v.z};
    c[i] = f;
    return Vec3{c[0], c[1], c[2]};
  };
  for (const bool normalised : {false, true}) {
    // Indexes 0 to 2 spoil a position component and 3 to 5 a scale component. For i = 4 and
    // infinity the scale is (3, inf, 3).
    for (int i = 0; i < 6; ++i) {
      for (const float bad : {nan, inf, -inf}) {
        // Restores a known pose before each case, and does so before the capture opens so that the
        // count covers just the call under test.
        o->SetLocalPose(at, turn, size);
        const Vec3 p = i < 3 ? with({4, 5, 6}, i, bad) : Vec3{4, 5, 6};
        const Vec3 s = i < 3 ? Vec3{3, 3, 3} : with({3, 3, 3}, i - 3, bad);
        LogCapture log;
        if (normalised) o->SetLocalPoseNormalized(p, turn, s);
        else o->SetLocalPose(p, turn, s);
        const std::string where = std::to_string(i) + " " + std::to_string(bad) + (normalised ? " normalised" : "");
        // The spoiled vector keeps its old value and the other takes the new one. Bits are
        // compared so that even a change of a zero's sign would fail.
        EXPECT_TRUE(SameBits(o->LocalPosition(), i < 3 ? at : p)) << where;
        EXPECT_TRUE(SameBits(o->LocalScale(), i < 3 ? Vec3{3, 3, 3} : size)) << where;
        EXPECT_EQ(log.Count(LogLevel::Warning), 1) << where;
        EXPECT_TRUE(log.Has(LogLevel::Warning, i < 3 ? "Ignored a non-finite position for 'o'"
                                                     : "Ignored a non-finite scale for 'o'"))
            << where;
      }
    }
    // A check that multiplied or added components could overflow on the largest float and refuse a
    // finite pose. Negative zero must also come through with its sign.
    for (const float good : {big, -big, tiny, -tiny, -0.0f}) {
      LogCapture log;
      const Vec3 p{good, -good, good}, s{-good, good, good};
      if (normalised) o->SetLocalPoseNormalized(p, turn, s);
      else o->SetLocalPose(p, turn, s);
      EXPECT_TRUE(SameBits(o->LocalPosition(), p)) << good;
      EXPECT_TRUE(SameBits(o->LocalScale(), s)) << good;
      EXPECT_EQ(log.Count(LogLevel::Warning), 0) << good;
    }
  }
}

TEST(SceneObject, TheRotationOrScaleItAlreadyHasIsNoChangeButAPositionAlwaysIs) {
  World world;
  SceneObject* parent = world.CreateObject("Parent");
  SceneObject* child = world.CreateObject("Child", parent);
  const Quat turn = Quat::Euler(0, 30, 0);
  parent->SetLocalPose({1, 2, 3}, turn, {2, 2, 2});
  const Vec3 childAt = child->Position();
  const uint32_t v = parent->TransformVersion(), cv = child->TransformVersion();
  parent->SetLocalRotation(turn);
  // Doubling a float is exact, so normalising brings back the bits the parent already holds.
  parent->SetLocalRotation(Quat{turn.x * 2, turn.y * 2, turn.z * 2, turn.w * 2}.Normalized());
  parent->SetLocalScale({2, 2, 2});
  // Inside a pose, an unchanged position does not count as a move, unlike the SetLocalPosition
  // call further down.
  parent->SetLocalPose({1, 2, 3}, turn, {2, 2, 2});
  EXPECT_EQ(parent->TransformVersion(), v) << "the same bits set again";
  EXPECT_EQ(child->TransformVersion(), cv) << "nothing below was walked";
  EXPECT_EQ(child->Position(), childAt);

  parent->SetLocalPosition({1, 2, 3});
  EXPECT_EQ(parent->TransformVersion(), v + 1) << "a position set again still counts as a move";
  // The literal rounds to the next float above 2, the smallest step up the scale can take.
  parent->SetLocalPose({1, 2, 3}, turn, {2, 2, 2.0000002f});
  EXPECT_EQ(parent->TransformVersion(), v + 2) << "any bit of the scale differs: a change";
  SceneObject* flat = world.CreateObject("Flat");
  flat->SetLocalRotation(Quat{0, 0, 0, 1});
  const uint32_t fv = flat->TransformVersion();
  // 0 and -0 compare equal with ==, so this counts as a change only if the setter compares bits.
  flat->SetLocalRotation(Quat{-0.0f, 0, 0, 1});
  EXPECT_EQ(flat->TransformVersion(), fv + 1) << "-0 is not the same bits as 0";
  EXPECT_EQ(flat->LocalRotation().x, 0.0f);
  EXPECT_TRUE(std::signbit(flat->LocalRotation().x));
}
