// The world caches, versions and watch lists of the scene graph against a plain model of
// them: a move walks only the parts of a subtree that hold something to change, and the
// matrices are composed without the general product, so both are checked here against the
// straightforward definitions over long random runs of edits and reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "platform/scene/transform_watch.h"
#include "platform/scene/world.h"

using namespace engine;

namespace {

struct Placement {
  Vec3 position;
  Quat rotation;
  Vec3 scale;
  Mat4 matrix;
};

// The world placement by its definition: the parent's, then the local values.
Placement Expected(const SceneObject& o) {
  const Mat4 local = Mat4::TRS(o.LocalPosition(), o.LocalRotation(), o.LocalScale());
  if (!o.Parent()) return {o.LocalPosition(), o.LocalRotation(), o.LocalScale(), local};
  const Placement p = Expected(*o.Parent());
  return {p.matrix.MultiplyPoint3x4(o.LocalPosition()), (p.rotation * o.LocalRotation()).Normalized(),
          Vec3::Scale(p.scale, o.LocalScale()), p.matrix * local};
}

// What the scene graph promises: every change of an object raises its version and those of
// everything below by one, and lists each watched object below it, depth first, once until
// its watch hands it over. A watch hands over first the listed objects whose layer changed
// (in the order of their first change of layer since the last take), then, for each layer
// asked for, the listed objects on it in the order they were first listed under it since
// that layer was last taken.
class Model {
 public:
  Model(World& world, int watches) : world_(world) {
    for (int i = 0; i < watches; ++i) {
      watches_.push_back(std::make_unique<TransformWatch>(world));
      queued_.emplace_back();
      relayered_.emplace_back();
      underLayer_.emplace_back();
    }
  }
  SceneObject* Create(SceneObject* parent) {
    SceneObject* o = world_.CreateObject("o" + std::to_string(objects_.size()), parent);
    objects_.push_back(o);
    version_[o] = 1;
    if (parent) Changed(*o);
    return o;
  }
  void Changed(SceneObject& o) {
    ++version_[&o];
    for (size_t w = 0; w < watches_.size(); ++w)
      if (watched_[w].count(&o)) List(w, o);
    for (SceneObject* c : o.Children()) Changed(*c);
  }
  void Watch(size_t w, SceneObject& o) {
    watches_[w]->Watch(o);
    watched_[w][&o] = true;
    List(w, o);
  }
  void Unwatch(size_t w, SceneObject& o) {
    watches_[w]->Unwatch(o);
    watched_[w].erase(&o);
  }
  void Layer(SceneObject& o, int layer) {
    const bool change = o.Layer() != layer;
    o.SetLayer(layer);
    if (!change) return;
    // Listed again, apart, also by a watch that no longer watches it but still lists it.
    for (size_t w = 0; w < watches_.size(); ++w)
      if (watched_[w].count(&o) || Has(queued_[w], &o)) {
        if (!Has(queued_[w], &o)) queued_[w].push_back(&o);
        if (!Has(relayered_[w], &o)) relayered_[w].push_back(&o);
      }
  }
  void Free(SceneObject& root) {
    std::vector<SceneObject*> gone{&root};
    for (size_t i = 0; i < gone.size(); ++i)
      for (SceneObject* c : gone[i]->Children()) gone.push_back(c);
    world_.Destroy(&root);
    world_.Step(0);
    for (SceneObject* o : gone) {
      std::erase(objects_, o);
      version_.erase(o);
      for (size_t w = 0; w < watches_.size(); ++w) {
        watched_[w].erase(o);
        std::erase(queued_[w], o);
        std::erase(relayered_[w], o);
        for (auto& under : underLayer_[w]) std::erase(under, o);
      }
    }
  }
  void ExpectTaken(size_t w, uint32_t layerMask = 0xffffffffu) {
    std::vector<SceneObject*> taken;
    watches_[w]->Take(taken, layerMask);
    std::vector<SceneObject*> want = relayered_[w];
    for (int layer = 0; layer < 32; ++layer) {
      if (!((layerMask >> layer) & 1u)) continue;
      for (SceneObject* o : underLayer_[w][layer])
        if (o->Layer() == layer && Has(queued_[w], o) && !Has(relayered_[w], o)) want.push_back(o);
      underLayer_[w][layer].clear();
    }
    EXPECT_EQ(taken, want) << "watch " << w << ", layers " << layerMask;
    for (SceneObject* o : want) std::erase(queued_[w], o);
    relayered_[w].clear();
  }
  void ExpectVersions() const {
    for (SceneObject* o : objects_) EXPECT_EQ(o->TransformVersion(), version_.at(o)) << o->Name();
  }
  const std::vector<SceneObject*>& Objects() const { return objects_; }

 private:
  World& world_;
  std::vector<SceneObject*> objects_;
  std::map<SceneObject*, uint32_t> version_;
  std::vector<std::unique_ptr<TransformWatch>> watches_;
  std::map<SceneObject*, bool> watched_[2];
  std::vector<std::vector<SceneObject*>> queued_;     // listed, in no particular order
  std::vector<std::vector<SceneObject*>> relayered_;  // listed, and their layer changed since
  // Under each layer, the objects listed while on it, in order, until that layer is taken.
  std::vector<std::array<std::vector<SceneObject*>, 32>> underLayer_;

  static bool Has(const std::vector<SceneObject*>& list, const SceneObject* o) {
    return std::find(list.begin(), list.end(), o) != list.end();
  }
  void List(size_t w, SceneObject& o) {
    if (Has(queued_[w], &o)) return;
    queued_[w].push_back(&o);
    std::vector<SceneObject*>& under = underLayer_[w][size_t(o.Layer())];
    if (!Has(under, &o)) under.push_back(&o);
  }
};

// `order` 0: position first (a position read alone must not leave a stale matrix behind);
// 1: rotation and scale first, which a stale object answers without its position when
// nothing up the chain turned or grew, so the position and matrix read after them must
// still be brought up to date; 2: rotation and scale alone, leaving the rest stale for the
// moves and reads that follow.
void ExpectPlacement(const SceneObject& o, int order = 0) {
  const Placement want = Expected(o);
  if (order != 0) {
    EXPECT_TRUE(SameBits(o.Rotation(), want.rotation)) << o.Name();
    EXPECT_TRUE(SameBits(o.LossyScale(), want.scale)) << o.Name();
    if (order == 2) return;
  }
  EXPECT_TRUE(SameBits(o.Position(), want.position)) << o.Name();
  EXPECT_TRUE(SameBits(o.LocalToWorld(), want.matrix)) << o.Name();
  EXPECT_TRUE(SameBits(o.Rotation(), want.rotation)) << o.Name();
  EXPECT_TRUE(SameBits(o.LossyScale(), want.scale)) << o.Name();
}

}  // namespace

TEST(TransformCache, RandomEditsAndReadsMatchTheDefinitions) {
  World world;
  Model model(world, 2);
  std::mt19937 rng(7);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  auto real = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  // A crowd with more children than the masks name one by one (63), and a few short chains.
  SceneObject* crowd = model.Create(nullptr);
  for (int i = 0; i < 70; ++i) model.Create(crowd);
  for (int chain = 0; chain < 4; ++chain) {
    SceneObject* top = model.Create(nullptr);
    for (int depth = 0; depth < 5; ++depth) top = model.Create(top);
  }

  for (int step = 0; step < 6000; ++step) {
    const auto& all = model.Objects();
    // Often the crowd or one of its children past the masked ones.
    const size_t kind = pick(10);
    SceneObject& o = kind == 0                            ? *crowd
                     : kind == 1 && crowd->ChildCount() > 63 ? *crowd->GetChild(63 + static_cast<int>(pick(crowd->ChildCount() - 63)))
                                                          : *all[pick(all.size())];
    switch (pick(12)) {
      case 0:
      case 1:
        // A move alone, as a position or as a pose whose rotation and scale stay: what is
        // below keeps its rotations, scales and matrix columns, and only its translations change.
        if (pick(2) == 0) o.SetLocalPosition({real(-5, 5), real(-5, 5), real(-5, 5)});
        else o.SetLocalPose({real(-5, 5), real(-5, 5), real(-5, 5)}, o.LocalRotation(), o.LocalScale());
        model.Changed(o);
        break;
      case 2: {
        const Quat before = o.LocalRotation();
        o.SetLocalRotation(Quat::Euler(real(-180, 180), real(-180, 180), real(-180, 180)));
        if (!SameBits(before, o.LocalRotation())) model.Changed(o);
        break;
      }
      case 3: {
        const Vec3 s{real(0.5f, 2), real(0.5f, 2), real(0.5f, 2)};
        const Quat q = Quat::Euler(0, real(-90, 90), 0);
        o.SetLocalPose(o.LocalPosition(), q, s);
        model.Changed(o);  // random scales: never the same bits
        break;
      }
      case 4: {
        SceneObject* parent = pick(5) == 0 ? nullptr : all[pick(all.size())];
        if (parent == o.Parent() || (parent && (parent == &o || parent->IsChildOf(&o)))) break;
        o.SetParent(parent, pick(2) == 0);
        model.Changed(o);
        break;
      }
      case 5:
        o.SetSiblingIndex(static_cast<int>(pick(8)));
        break;
      case 6:
        model.Watch(pick(2), o);
        break;
      case 7:
        model.Unwatch(pick(2), o);
        break;
      case 8:
        model.Layer(o, static_cast<int>(pick(3)));
        break;
      case 9: {
        const bool body = !o.IsBody();
        o.SetBody(body);
        model.Changed(o);
        break;
      }
      case 10:
        // Now and then all of a watch's list, or the part on some of the layers in use.
        if (step % 7 == 0) model.ExpectTaken(pick(2), step % 3 == 0 ? 0xffffffffu : uint32_t(pick(8)));
        ExpectPlacement(o, static_cast<int>(pick(3)));
        break;
      case 11:
        // Never the crowd, nor what it was moved under.
        if (step % 50 == 0 && &o != crowd && !crowd->IsChildOf(&o) && all.size() > 40) model.Free(o);
        else ExpectPlacement(o, static_cast<int>(pick(3)));
        break;
    }
    if (step % 500 == 0) model.ExpectVersions();
    if (HasFailure()) FAIL() << "at step " << step;
  }
  model.ExpectVersions();
  for (SceneObject* o : model.Objects()) ExpectPlacement(*o);
  model.ExpectTaken(0);
  model.ExpectTaken(1);
}

TEST(TransformCache, AMoveReachesAWatchedObjectBelowPartsNobodyRead) {
  // The parts between a unit's root and a stuck arrow's collider are never read, so their
  // caches stay stale; the root's moves must still list the collider every time.
  World world;
  TransformWatch watch(world);
  SceneObject* unit = world.CreateObject("unit");
  SceneObject* model = world.CreateObject("model", unit);
  SceneObject* attach = world.CreateObject("attach", model);
  SceneObject* arrow = world.CreateObject("arrow");
  watch.Watch(*arrow);
  arrow->SetParent(attach, true);
  std::vector<SceneObject*> taken;
  for (int move = 0; move < 3; ++move) {
    watch.Take(taken);
    const uint32_t modelVersion = model->TransformVersion();
    unit->SetPosition({float(move), 0, 0});
    EXPECT_EQ(model->TransformVersion(), modelVersion + 1);
    watch.Take(taken);
    EXPECT_EQ(taken, std::vector<SceneObject*>{arrow}) << "move " << move;
    EXPECT_FLOAT_EQ(arrow->Position().x, float(move));
  }
  // Pulled out, it no longer hears of the unit's moves; still watched on its own.
  arrow->SetParent(nullptr, true);
  watch.Take(taken);
  unit->SetPosition({9, 0, 0});
  watch.Take(taken);
  EXPECT_TRUE(taken.empty());
  arrow->SetPosition({1, 1, 1});
  watch.Take(taken);
  EXPECT_EQ(taken, std::vector<SceneObject*>{arrow});
}

// Children past the ones the masks name one by one share a bit: one read up to date, or
// one watched, must still be reached by the parent's moves, whatever its siblings are.
TEST(TransformCache, AMoveReachesChildrenPastTheMaskedOnes) {
  World world;
  TransformWatch watch(world);
  SceneObject* crowd = world.CreateObject("crowd");
  std::vector<SceneObject*> kids;
  for (int i = 0; i < 70; ++i) kids.push_back(world.CreateObject("kid", crowd));
  for (SceneObject* k : kids) k->SetLocalPosition({1, 0, 0});
  std::vector<SceneObject*> taken;
  watch.Take(taken);
  for (const int read : {62, 63, 69}) {
    crowd->SetLocalPosition({float(read), 0, 0});
    EXPECT_EQ(kids[read]->Position().x, float(read) + 1) << read;  // up to date now
    crowd->SetLocalPosition({-float(read), 0, 0});
    EXPECT_EQ(kids[read]->Position().x, 1 - float(read)) << read;
  }
  watch.Watch(*kids[66]);
  for (int move = 0; move < 3; ++move) {
    watch.Take(taken);
    crowd->SetLocalPosition({float(move), 2, 0});
    watch.Take(taken);
    EXPECT_EQ(taken, std::vector<SceneObject*>{kids[66]}) << "move " << move;
  }
  EXPECT_EQ(kids[66]->Position().y, 2);
}

// Random local poses for the reads below: places with a -0 now and then, turns, sizes.
struct PoseDraws {
  explicit PoseDraws(unsigned seed) : rng(seed) {}
  void Pose(SceneObject* o) {
    auto& [any, size] = ranges;
    o->SetLocalPose({any(rng), rng() % 4 == 0 ? -0.0f : any(rng), any(rng)},
                    Quat::Euler(any(rng) * 60, any(rng) * 60, rng() % 3 == 0 ? 0 : any(rng) * 60),
                    rng() % 2 ? Vec3::One() : Vec3{size(rng), size(rng), size(rng)});
  }
  std::mt19937 rng;
  struct {
    std::uniform_real_distribution<float> any{-3, 3}, size{0.2f, 2};
  } ranges;
};

// A place worked out without the world caches (a trail's read) must be Position()'s bits,
// signed zeros included, for a root, a projectile's chain (root, model at the identity, trail
// at an offset) and chains with turned and scaled parents.
TEST(TransformCache, APositionLeavingTheCachesHasTheirBits) {
  World world;
  world.MakeCurrent();
  PoseDraws draws(7);
  auto randomPose = [&](SceneObject* o, bool identity) {
    if (!identity) draws.Pose(o);
  };
  auto sameBits = [](Vec3 a, Vec3 b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  for (int depth = 0; depth <= 4; ++depth) {
    for (int trial = 0; trial < 200; ++trial) {
      SceneObject* o = world.CreateObject("Root");
      randomPose(o, false);
      for (int d = 0; d < depth; ++d) {
        o = world.CreateObject("Part", o);
        randomPose(o, d + 1 < depth && trial % 2 == 0);  // the projectile's model: the identity
      }
      if (trial % 5 == 0) o->SetLocalPosition({-0.0f, 0, -0.0f});
      const Vec3 worked = o->PositionLeavingCaches();
      ASSERT_TRUE(sameBits(worked, o->Position())) << "depth " << depth << ", trial " << trial;
      // Moved again, with the caches stale from the root down.
      o->Root()->SetLocalPosition(o->Root()->LocalPosition() + Vec3{0.5f, -0.25f, 0});
      ASSERT_TRUE(sameBits(o->PositionLeavingCaches(), o->Position())) << "depth " << depth;
    }
  }
}

// Read every frame through one memo, as a trail reads its place, the answer must stay the
// uncached read's bits while the root moves, while a part below it is turned, scaled or put
// back at the identity (the memo's matrix must follow), and when the object is moved into a
// chain of another length, one longer than the memo keeps included.
TEST(TransformCache, APositionReadThroughAMemoHasTheUncachedBits) {
  World world;
  world.MakeCurrent();
  PoseDraws draws(11);
  std::mt19937& rng = draws.rng;
  // References, not a structured binding: the lambda below captures them.
  auto& any = draws.ranges.any;
  auto& size = draws.ranges.size;
  auto pose = [&](SceneObject* o, int kind) {
    switch (kind) {
      case 0:  // the identity, a projectile's model
        o->SetLocalPose(Vec3::Zero(), Quat::Identity(), Vec3::One());
        break;
      case 1:  // the identity's place and size, turned by a signed zero only: not the identity's bits
        o->SetLocalPose({-0.0f, 0, 0}, Quat{-0.0f, 0, 0, 1}, Vec3::One());
        break;
      case 2:
        o->SetLocalPose({any(rng), any(rng), any(rng)}, Quat::Euler(any(rng) * 60, any(rng) * 60, any(rng) * 60),
                        {size(rng), size(rng), size(rng)});
        break;
      case 3:  // turned only
        o->SetLocalRotation(Quat::Euler(any(rng) * 60, 0, any(rng) * 60));
        break;
      default:  // scaled only
        o->SetLocalScale({size(rng), 1, size(rng)});
    }
  };
  for (int depth = 1; depth <= SceneObject::LeavingCachesMemo::kLevels + 2; ++depth) {
    for (int trial = 0; trial < 40; ++trial) {
      std::vector<SceneObject*> chain{world.CreateObject("Root")};
      for (int d = 0; d < depth; ++d) chain.push_back(world.CreateObject("Part", chain.back()));
      SceneObject* o = chain.back();
      o->SetLocalPosition({-0.25f, trial % 3 == 0 ? -0.0f : 0, 0});
      for (size_t d = 1; d + 1 < chain.size(); ++d) pose(chain[d], static_cast<int>(rng() % 3));
      SceneObject::LeavingCachesMemo memo;
      for (int frame = 0; frame < 30; ++frame) {
        draws.Pose(chain[0]);
        if (frame % 5 == 4 && chain.size() > 2) pose(chain[1 + rng() % (chain.size() - 2)], static_cast<int>(rng() % 5));
        const Vec3 read = o->PositionLeavingCaches(memo);
        ASSERT_TRUE(SameBits(read, o->PositionLeavingCaches())) << "depth " << depth << ", frame " << frame;
        ASSERT_TRUE(SameBits(read, o->Position())) << "depth " << depth << ", frame " << frame;
      }
      // The parent kept, with the part below the root moved under another root.
      if (chain.size() > 2) {
        SceneObject* root = world.CreateObject("Root");
        draws.Pose(root);
        chain[1]->SetParent(root, false);
        ASSERT_TRUE(SameBits(o->PositionLeavingCaches(memo), o->Position())) << "depth " << depth;
      }
      // Into a chain one part shorter or longer: the same memo, the same bits.
      SceneObject* other = world.CreateObject("Other");
      draws.Pose(other);
      if (trial % 2) pose(world.CreateObject("Part", other), 0);
      o->SetParent(other->ChildCount() ? other->GetChild(0) : other, false);
      ASSERT_TRUE(SameBits(o->PositionLeavingCaches(memo), o->Position())) << "depth " << depth;
    }
  }
}

// A part whose matrix overflows makes NaNs of the composition below it: the identity under
// it must not be skipped then, and the memo's read still has the uncached read's bits.
TEST(TransformCache, APositionReadThroughAMemoBelowAnOverflowingPart) {
  World world;
  world.MakeCurrent();
  SceneObject* root = world.CreateObject("Root");
  SceneObject* grown = world.CreateObject("Grown", root);
  SceneObject* model = world.CreateObject("Model", grown);
  SceneObject* trail = world.CreateObject("Trail", model);
  trail->SetLocalPosition({1, 0, 0});
  root->SetLocalPose({1, 2, 3}, Quat::Identity(), Vec3::One() * std::numeric_limits<float>::max());
  grown->SetLocalScale({2, 1, 1});  // one infinite column: times the identity's zeros, NaNs
  SceneObject::LeavingCachesMemo memo;
  const Vec3 read = trail->PositionLeavingCaches(memo);
  EXPECT_TRUE(std::isnan(read.x));
  EXPECT_TRUE(SameBits(read, trail->PositionLeavingCaches()));
}

// A trail on its projectile's axis is read from the root's first column and place alone, under
// the model at the identity or right below the root: the lanes that come out zero (their sign
// is the whole product's), overflow, or meet a scale too large for the other columns to stay
// finite must still have the uncached read's bits.
TEST(TransformCache, APositionOnTheRootsAxisHasTheUncachedBits) {
  World world;
  world.MakeCurrent();
  SceneObject* root = world.CreateObject("Root");
  SceneObject* model = world.CreateObject("Model", root);
  SceneObject* trail = world.CreateObject("Trail", model);
  const float big = std::numeric_limits<float>::max();
  const Vec3 places[] = {{0.25f, 0, -0.0f}, {-0.0f, -0.0f, 0}, {0.25f, 1, 2}, {-0.25f, 0.5f, -0.0f}};
  const Quat turns[] = {Quat::Identity(), Quat{-0.0f, 0, -0.0f, 1}, Quat::Euler(0, 180, 0), Quat::Euler(0, 90, 30),
                        Quat{0, 0, 0, -1}};
  const Vec3 scales[] = {Vec3::One(), {big, 1, 1}, {1, 0x1p101f, 1}, {1, 1, big}, {-0.0f, 2, 2}};
  const Vec3 offsets[] = {{0.25f, 0, 0}, {-0.25f, -0.0f, 0}, {-0.0f, 0, -0.0f}, {big, 0, 0}};
  SceneObject::LeavingCachesMemo memo;
  for (SceneObject* parent : {model, root}) {
    trail->SetParent(parent, false);
    for (const Vec3& offset : offsets) {
      trail->SetLocalPosition(offset);
      for (const Vec3& place : places) {
        for (const Quat& turn : turns) {
          for (const Vec3& scale : scales) {
            root->SetLocalPose(place, turn, scale);
            const Vec3 read = trail->PositionLeavingCaches(memo);
            ASSERT_TRUE(SameBits(read, trail->PositionLeavingCaches()))
                << (parent == root ? "below the root, " : "") << place.x << " " << place.y << " " << place.z
                << ", scale " << scale.x << " " << scale.y;
          }
        }
      }
    }
  }
}
