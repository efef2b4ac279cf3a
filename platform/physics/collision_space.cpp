#include "platform/physics/collision_space.h"

#include <btBulletCollisionCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <span>

#include "platform/core/same_bits.h"

namespace engine {
namespace {

btVector3 Bt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btTransform Bt(Vec3 p, Quat q) { return btTransform(btQuaternion(q.x, q.y, q.z, q.w), Bt(p)); }

bool Sane(float f) { return std::isfinite(f) && std::fabs(f) <= CollisionSpace::kMaxCoordinate; }
bool Sane(Vec3 v) { return Sane(v.x) && Sane(v.y) && Sane(v.z); }
bool Sane(Quat q) { return q.IsFinite() && Quat::Dot(q, q) > 1e-12f; }
bool NoZero(Vec3 v) { return v.x != 0 && v.y != 0 && v.z != 0; }
bool Sane(const ShapeSize& s) { return Sane(s.halfExtents) && Sane(s.radius) && Sane(s.height); }

// Bullet only sees the shape for sweeps and rays; a box keeps its outer size with a margin
// far below anything the game measures, and degenerate sizes get a sliver of thickness so
// that Bullet's algorithms stay well defined.
constexpr float kBoxMargin = 0.001f;
constexpr float kMinBulletSize = 1e-4f;

btConvexShape* MakeBulletShape(const WorldShape& s) {
  switch (s.type) {
    case ShapeType::Box: {
      Vec3 he{std::max(s.halfExtents.x, kMinBulletSize), std::max(s.halfExtents.y, kMinBulletSize),
              std::max(s.halfExtents.z, kMinBulletSize)};
      auto* box = new btBoxShape(Bt(he));
      box->setMargin(std::min(kBoxMargin, 0.5f * std::min({he.x, he.y, he.z})));
      return box;
    }
    case ShapeType::Sphere:
      return new btSphereShape(std::max(s.radius, kMinBulletSize));
    case ShapeType::Capsule: {
      float r = std::max(s.radius, kMinBulletSize), h = 2 * s.halfSegment;
      if (s.axis == 0) return new btCapsuleShapeX(r, h);
      if (s.axis == 2) return new btCapsuleShapeZ(r, h);
      return new btCapsuleShape(r, h);
    }
  }
  return nullptr;
}

// How far a shape may move before the broad phase is given a new box for it.
constexpr float kBroadPhaseRoom = 0.05f;
// A moving shape's new box also reaches this many moves like its last one ahead, so that an
// arrow or a marching unit is given a box every few steps, not at every one.
// A jump (a shape placed somewhere else) is no move to go by: the reach is capped.
constexpr float kBroadPhaseLookAhead = 16;
constexpr float kBroadPhaseMaxReach = 2;

uint64_t PairKey(uint32_t sa, uint32_t sb) { return (uint64_t(sa) << 32) | sb; }

// Broad-phase boxes are padded and reach ahead, so most of a crowd's candidate pairs lie
// apart by their own bounds already. Along one axis, two shapes within the touch tolerance
// have bounds (padded by it) whose centres are at most the sum of the padded half sizes
// apart; the extra tolerance and the slack in proportion to the coordinates cover the
// rounding of the bounds and of the exact test, so a pair cut here is one the exact test
// finds apart too.
bool AxisApart(float ca, float cb, float ea, float eb) {
  const float slack = CollisionSpace::kTouchTolerance + 1e-5f * (std::fabs(ca) + std::fabs(cb) + ea + eb);
  return std::fabs(ca - cb) > ea + eb + slack;
}

}  // namespace

WorldShape PlaceShape(const ShapeSize& size, Vec3 position, Quat rotation) {
  switch (size.type) {
    case ShapeType::Box: return WorldShape::Box(position, size.halfExtents, rotation);
    case ShapeType::Sphere: return WorldShape::Sphere(position, size.radius);
    case ShapeType::Capsule: return WorldShape::Capsule(position, size.radius, size.height, size.axis, rotation);
  }
  return {};
}

struct CollisionSpace::Impl {
  // Laid out for the moves, which are nearly all a shape sees: what SetPosition and the box
  // upkeep read and write fills the first two cache lines (the position, the rotation given
  // and the boxes, then the flags and the shape's centre), which also hold what the contact
  // step's pair test reads before the shape's axes; the rest follows.
  struct alignas(64) Entry {
    // The box last given to the broad phase: the shape's bounds padded by the touch tolerance
    // and some room to move, so that small moves need no new box; `pushedSpare` is how much
    // larger than the bounds it was made. `previousCenter` is where the last pose put it.
    Vec3 pushedMin, pushedMax, pushedSpare;
    Quat givenRotation;  // as last given to SetPose, so an unchanged one is not worked out again
    Vec3 position;
    Vec3 previousCenter;
    Vec3 paddedExtents;  // of the shape's own bounds, padded by the touch tolerance, as last pushed
    uint32_t group = 0;
    int layer = 0;
    uint32_t placings = 0;  // grows whenever `world` may have changed
    bool alive = false, enabled = false, validPose = false, validSize = false, trigger = false;
    // Taking part (active when last refreshed) and actually in Bullet's world: an entry that
    // joins or is re-filtered waits outside until the next step or query, so it enters the
    // broad phase once, at its pose by then.
    bool entered = false, inWorld = false, queued = false;
    bool bulletPoseStale = false;  // Bullet's transform lags: only the reference queries read it
    bool contactsEnded = false;  // since the last step: its pairs of that step no longer count
    // `rotation` and the shape's axes lag behind `givenRotation` (see SetPose): only while the
    // shape is a ball and no coordinate of its centre is zero, where the axes change nothing.
    bool axesLag = false;
    bool extentsKnown = false;  // paddedExtents holds the shape's as it stands (the same size and axes)
    // Bullet's trees hold its box (else it is listed in treeStale): true for a shape new to
    // Bullet's world, whose box Bullet made, a box within the one it is given first.
    bool inTree = true;
    bool pushed = false;
    bool ball = false;  // the shape is a sphere, or a capsule no longer than its width (world's, as placed)
    WorldShape world;
    uint32_t sequence = 0;  // order of addition: sorts results and contact pairs (read with the shape)
    Quat rotation;      // normalised
    ShapeSize size;
    std::unique_ptr<btCollisionObject> object;
    std::unique_ptr<btConvexShape> bulletShape;
    void* owner = nullptr;
    uint32_t stamp = 0;     // query de-duplication
    // The layer whose list holds it (the one it entered the broad phase on), or -1.
    int memberLayer = -1;
    bool Active() const { return alive && enabled && validPose && validSize; }
  };

  struct PairFilter : btOverlapFilterCallback {
    Impl* impl = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
      const Entry& a = impl->EntryOf(p0);
      const Entry& b = impl->EntryOf(p1);
      return impl->MayTouch(a, b);
    }
  };

  // Bullet's hashed pair cache finds a proxy's pairs by scanning every pair (twice per
  // removal), so taking out one of n piled-up shapes would cost O(n^2). This one also lists
  // each shape's pairs: a link per pair, whose number + 1 rides in the pair's spare field
  // (which the hashed cache never uses) and which knows its place in both shapes' lists, so
  // a shape leaves at the cost of its own pairs.
  struct IndexedPairCache : btHashedOverlappingPairCache {
    struct Link {
      btBroadphaseProxy* proxy[2];
      uint32_t slot[2];  // place in each shape's list
      ShapeId id[2];     // the shapes, so that the step reads neither proxy nor Bullet's object
      // The step's verdict on the two shapes as placed then (their placings): a pair in which
      // neither moved since (a melee) is not tested again. -1: none yet.
      uint32_t placingsTested[2];
      int8_t touched;
    };
    std::vector<Link> links;
    std::vector<uint32_t> freeLinks;
    std::vector<std::vector<uint32_t>> byShape;  // link numbers, by shape id

    static ShapeId IdOf(const btBroadphaseProxy* p) {
      return ShapeId(static_cast<const btCollisionObject*>(p->m_clientObject)->getUserIndex());
    }
    std::vector<uint32_t>& ListOf(const btBroadphaseProxy* p) {
      ShapeId id = IdOf(p);
      if (id >= byShape.size()) byShape.resize(id + 1);
      return byShape[id];
    }

    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1) override {
      btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(p0, p1);
      // A new pair comes zeroed; an existing one already carries its link.
      if (!pair || pair->m_internalTmpValue != 0) return pair;
      uint32_t n;
      if (freeLinks.empty()) {
        n = uint32_t(links.size());
        links.emplace_back();
      } else {
        n = freeLinks.back();
        freeLinks.pop_back();
      }
      Link& l = links[n];
      for (int side = 0; side < 2; ++side) {
        btBroadphaseProxy* p = side == 0 ? pair->m_pProxy0 : pair->m_pProxy1;
        std::vector<uint32_t>& list = ListOf(p);
        l.proxy[side] = p;
        l.id[side] = IdOf(p);
        l.slot[side] = uint32_t(list.size());
        list.push_back(n);
      }
      l.touched = -1;
      pair->m_internalTmpValue = int(n) + 1;
      return pair;
    }

    void Unlink(uint32_t n) {
      const Link l = links[n];
      for (int side = 0; side < 2; ++side) {
        std::vector<uint32_t>& list = ListOf(l.proxy[side]);
        uint32_t moved = list.back();
        list[l.slot[side]] = moved;
        list.pop_back();
        if (moved == n) continue;
        Link& m = links[moved];
        m.slot[m.proxy[0] == l.proxy[side] ? 0 : 1] = l.slot[side];
      }
      freeLinks.push_back(n);
    }

    void* removeOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1, btDispatcher* dispatcher) override {
      if (btBroadphasePair* pair = findPair(p0, p1)) Unlink(uint32_t(pair->m_internalTmpValue - 1));
      return btHashedOverlappingPairCache::removeOverlappingPair(p0, p1, dispatcher);
    }

    btBroadphaseProxy* PartnerOf(const btBroadphaseProxy* p, uint32_t n) const {
      const Link& l = links[n];
      return l.proxy[0] == p ? l.proxy[1] : l.proxy[0];
    }

    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override {
      std::vector<uint32_t>& list = ListOf(proxy);
      while (!list.empty()) {
        uint32_t n = list.back();
        btBroadphaseProxy* partner = PartnerOf(proxy, n);
        Unlink(n);
        btHashedOverlappingPairCache::removeOverlappingPair(proxy, partner, dispatcher);
      }
    }

    // Bullet calls this only on the way to destroying the proxy, which removes the pairs
    // anyway; removing them here (which also frees what they hold) saves a lookup per pair.
    void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override {
      removeOverlappingPairsContainingProxy(proxy, dispatcher);
    }
  };

  struct Candidate {
    uint64_t key;
    ShapeId a, b;
  };

  // The shapes of one layer in the broad phase, in order of addition, with the box the broad
  // phase was last given for each. The boxes are kept coordinate by coordinate and padded to
  // whole blocks of eight with boxes that meet nothing, so that a scan tests eight at a time.
  struct LayerList {
    static constexpr size_t kBlock = 8;
    std::vector<ShapeId> ids;
    std::vector<uint32_t> sequences;
    std::vector<float> box[6];  // lowest x, y, z, then highest x, y, z

    size_t Size() const { return ids.size(); }
    // Where the shape added as `sequence`-th stands, or would stand.
    size_t Slot(uint32_t sequence) const {
      return size_t(std::lower_bound(sequences.begin(), sequences.end(), sequence) - sequences.begin());
    }
    static size_t Padded(size_t n) { return (n + kBlock - 1) / kBlock * kBlock; }
    // (Insert and Erase are defined below the class, out of line: the broad-phase upkeep that
    // calls them stays small enough to be inlined where it is called per move.)
    void Pad();
    void Insert(size_t at, ShapeId id, uint32_t sequence, Vec3 lo, Vec3 hi);
    void Erase(size_t at);
    void SetBox(size_t at, Vec3 lo, Vec3 hi) {
      box[0][at] = lo.x;
      box[1][at] = lo.y;
      box[2][at] = lo.z;
      box[3][at] = hi.x;
      box[4][at] = hi.y;
      box[5][at] = hi.z;
    }
    // Appends the ids of the shapes whose boxes meet [lo, hi] at `out`; returns the new end.
    // Four boxes at a time in vector lanes (the same comparisons as one at a time).
    ShapeId* Meeting(Vec3 lo, Vec3 hi, ShapeId* out) const {
      using Lanes = float __attribute__((vector_size(16)));
      using Flags = int32_t __attribute__((vector_size(16)));
      const auto load = [](const float* at) {
        Lanes v;
        std::memcpy(&v, at, sizeof v);
        return v;
      };
      const Lanes lox{lo.x, lo.x, lo.x, lo.x}, loy{lo.y, lo.y, lo.y, lo.y}, loz{lo.z, lo.z, lo.z, lo.z};
      const Lanes hix{hi.x, hi.x, hi.x, hi.x}, hiy{hi.y, hi.y, hi.y, hi.y}, hiz{hi.z, hi.z, hi.z, hi.z};
      const float *lx = box[0].data(), *ly = box[1].data(), *lz = box[2].data();
      const float *hx = box[3].data(), *hy = box[4].data(), *hz = box[5].data();
      const size_t padded = box[0].size();
      const auto none = [](Flags a, Flags b) {
        const Flags either = a | b;
        uint64_t words[2];
        std::memcpy(words, &either, sizeof words);
        return !(words[0] | words[1]);
      };
      for (size_t b = 0; b < padded; b += kBlock) {
        // Along x first: the battlefield is long, and most blocks hold nothing near along it.
        Flags first = (load(lx + b) <= hix) & (load(hx + b) >= lox);
        Flags second = (load(lx + b + 4) <= hix) & (load(hx + b + 4) >= lox);
        if (none(first, second)) continue;
        first &= (load(lz + b) <= hiz) & (load(hz + b) >= loz) & (load(ly + b) <= hiy) & (load(hy + b) >= loy);
        second &= (load(lz + b + 4) <= hiz) & (load(hz + b + 4) >= loz) & (load(ly + b + 4) <= hiy) &
                  (load(hy + b + 4) >= loy);
        if (none(first, second)) continue;
        const int32_t meets[kBlock] = {first[0], first[1], first[2], first[3], second[0], second[1], second[2], second[3]};
        for (size_t j = 0; j < kBlock; ++j) {
          *out = ids[std::min(b + j, ids.size() - 1)];  // a pad meets nothing, so its slot is overwritten
          out -= meets[j];  // a meeting lane is -1
        }
      }
      return out;
    }
  };
  static constexpr float kNever = 3e38f;  // a pad's lowest corner; its highest is -kNever

  // Copies a box into the shape's layer list (a shape not in one yet joins it with its box).
  void ListBox(const Entry& e, Vec3 lo, Vec3 hi);

  // Bullet's narrow phase is asked only now and then (the exact tests are this file's), so
  // its pools start small: the default 4,096 manifolds and algorithms are megabytes written
  // through at every world's start. Past the pool, Bullet takes from the heap.
  static btDefaultCollisionConstructionInfo SmallPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 64;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 64;
    return info;
  }
  btDefaultCollisionConfiguration config{SmallPools()};
  btCollisionDispatcher dispatcher{&config};
  IndexedPairCache pairCache;
  btDbvtBroadphase broadphase{&pairCache};
  btCollisionWorld world{&dispatcher, &broadphase, &config};
  PairFilter filter;

  std::vector<Entry> entries;
  std::vector<ShapeId> freeIds;
  size_t live = 0;
  uint32_t nextSequence = 1;
  uint32_t matrix[32];
  bool matrixChanged = false;

  std::vector<ContactPair> contacts;     // the last step's pairs, as handed out
  std::vector<uint64_t> touching;        // the last step's keys (ended ones stay, flagged per entry)
  uint64_t endings = 0;                  // grows whenever contacts are ended between steps
  uint64_t endingsAtStep = 0;
  std::vector<Candidate> candidates;
  std::vector<ShapeId> waiting;  // entries to put into Bullet's world at the next step or query
  std::vector<ShapeId> ended;    // entries whose contactsEnded is set
  ContactStepStats stats;
  int pushes = 0;  // bounds given to the broad phase since the last step

  std::vector<ShapeId> scratch;
  std::vector<SpaceSweepHit> sweepScratch;
  uint32_t stamp = 0;

  // Per layer, the shapes in the broad phase in order of addition. A query whose layers hold
  // few shapes scans these lists instead of walking Bullet's tree, which holds every layer: a
  // unit's target search asks for one side's units, a shadow ray for the two castles. Each
  // box holds its shape padded (see PushBounds), so the scan offers every shape the exact
  // tests can accept, as the tree does, and the answers are the same; a single layer's
  // overlaps come out in order without a sort.
  LayerList members[32];
  uint32_t occupied = 0;  // bit n: members[n] is not empty
  std::vector<ShapeId> offered;

  Impl() {
    std::fill(std::begin(matrix), std::end(matrix), 0xffffffffu);
    // Bullet finds no pairs itself (its step is never run): GiveBox finds them.
    broadphase.m_deferedcollide = true;
    filter.impl = this;
    world.getPairCache()->setOverlapFilterCallback(&filter);
    world.setForceUpdateAllAabbs(false);
  }

  ~Impl() {
    for (Entry& e : entries)
      if (e.inWorld) world.removeCollisionObject(e.object.get());
  }

  const Entry& EntryOf(const btBroadphaseProxy* p) const {
    auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
    return entries[static_cast<size_t>(o->getUserIndex())];
  }

  // The broad-phase boxes lie apart (LayerList::Meeting's test, negated).
  static bool BoxesApart(const Entry& a, const Entry& b) {
    return a.pushedMin.x > b.pushedMax.x || b.pushedMin.x > a.pushedMax.x || a.pushedMin.z > b.pushedMax.z ||
           b.pushedMin.z > a.pushedMax.z || a.pushedMin.y > b.pushedMax.y || b.pushedMin.y > a.pushedMax.y;
  }

  static bool BoundsApart(const Entry& a, const Entry& b) {
    const Vec3 ca = a.world.center, cb = b.world.center, ea = a.paddedExtents, eb = b.paddedExtents;
    return AxisApart(ca.x, cb.x, ea.x, eb.x) || AxisApart(ca.y, cb.y, ea.y, eb.y) || AxisApart(ca.z, cb.z, ea.z, eb.z);
  }

  bool MayTouch(const Entry& a, const Entry& b) const {
    if (!a.trigger && !b.trigger) return false;
    if (a.group != 0 && a.group == b.group) return false;
    return (matrix[a.layer] >> b.layer) & 1u;
  }

  Entry& At(ShapeId id) {
    assert(id < entries.size() && entries[id].alive && "CollisionSpace: unknown or removed shape id");
    return entries[id];
  }
  const Entry& At(ShapeId id) const {
    assert(id < entries.size() && entries[id].alive && "CollisionSpace: unknown or removed shape id");
    return entries[id];
  }

  // Every box in the broad phase holds its shape padded by at least the touch tolerance, so
  // every pair and query hit within the tolerance is among the broad phase's candidates,
  // whatever Bullet did with the box (its moving boxes are padded, its resting ones are not):
  // what touches is decided by the exact tests alone. The box is renewed only when the shape
  // leaves it or has become much smaller than it (by more than the room: the spare is
  // compared with some margin, as it is not worked out to the last bit). The spare changes
  // only with the shape's extents, so it is compared only when they were worked out anew.
  void PushBounds(Entry& e) {
    const bool resized = !e.extentsKnown;
    if (resized) {
      e.paddedExtents = e.world.AabbExtents() + Vec3::One() * kTouchTolerance;
      e.extentsKnown = true;
    }
    const Vec3 ext = e.paddedExtents;
    const Vec3 lo = e.world.center - ext, hi = e.world.center + ext;
    const Vec3 room = Vec3::One() * kBroadPhaseRoom;
    const Vec3 step = e.world.center - e.previousCenter;
    e.previousCenter = e.world.center;
    if (e.pushed) {
      const bool inside = e.pushedMin.x <= lo.x && e.pushedMin.y <= lo.y && e.pushedMin.z <= lo.z &&
                          hi.x <= e.pushedMax.x && hi.y <= e.pushedMax.y && hi.z <= e.pushedMax.z;
      if (inside && !resized) return;
      const Vec3 spare = (e.pushedMax - e.pushedMin) - (hi - lo);
      const Vec3 allowed = e.pushedSpare + room;
      if (inside && spare.x <= allowed.x && spare.y <= allowed.y && spare.z <= allowed.z) return;
    }
    e.pushedMin = lo - room;
    e.pushedMax = hi + room;
    if (e.pushed) {
      // Stretched along the last move (the first box of an entry has none to go by).
      const Vec3 reach = Vec3::One() * kBroadPhaseMaxReach;
      const Vec3 ahead = Vec3::Max(Vec3::Min(step * kBroadPhaseLookAhead, reach), -reach);
      e.pushedMin = Vec3::Min(e.pushedMin, e.pushedMin + ahead);
      e.pushedMax = Vec3::Max(e.pushedMax, e.pushedMax + ahead);
    }
    e.pushedSpare = (e.pushedMax - e.pushedMin) - (hi - lo);
    e.pushed = true;
    ++pushes;
    GiveBox(e, ShapeId(&e - entries.data()));
  }

  // The pairs are found here, when a shape is given a new box, not by Bullet's step: the
  // shapes whose boxes meet the new one on the layers the contact matrix lets it meet are
  // offered to the pair cache (which filters them as any pair), and the step drops the pairs
  // whose boxes have parted. So every pair whose boxes meet is in the cache at the step, as
  // with Bullet's own pair finding. Few shapes on those layers (a battlefield): the layer
  // lists are scanned, and Bullet's trees are left behind, to be brought up to date only for
  // a query that walks them (SyncTree). Many: the trees are brought up to date and walked.
  struct NewPairs : btDbvt::ICollide {
    btOverlappingPairCache* pairs;
    btDbvtProxy* proxy;
    void Process(const btDbvtNode* leaf) override {
      auto* other = static_cast<btDbvtProxy*>(leaf->data);
      if (other != proxy) pairs->addOverlappingPair(proxy, other);
    }
  };
  btNodeStack nodeStack;
  std::vector<ShapeId> nearby;
  // The entries whose box Bullet's trees may not hold (see Entry::inTree), each once: by id, so
  // that an entry reset for another shape does not list its id twice.
  std::vector<ShapeId> treeStale;
  std::vector<bool> treeListed;
  // Some query or renewal walked the trees since the last step, which then tidies them.
  bool treesWalked = false;

  // What Bullet's own step does to its trees, left out with that step: a few passes of
  // rebalancing, so that a crowd whose boxes keep being renewed keeps shallow trees.
  void TidyTrees() {
    if (!treesWalked) return;
    treesWalked = false;
    btDbvt& moving = broadphase.m_sets[0];
    btDbvt& resting = broadphase.m_sets[1];
    moving.optimizeIncremental(1 + (moving.m_leaves * broadphase.m_dupdates) / 100);
    resting.optimizeIncremental(1 + (resting.m_leaves * broadphase.m_fupdates) / 100);
  }

  void GiveBox(Entry& e, ShapeId id) {
    ListBox(e, e.pushedMin, e.pushedMax);
    auto* proxy = static_cast<btDbvtProxy*>(e.object->getBroadphaseHandle());
    const uint32_t layers = matrix[e.layer] & occupied;
    if (Scans(layers)) {
      for (ShapeId other : Offered(layers, e.pushedMin, e.pushedMax, nearby))
        if (other != id) pairCache.addOverlappingPair(proxy, entries[other].object->getBroadphaseHandle());
      e.inTree = false;
      if (id >= treeListed.size()) treeListed.resize(entries.size());
      if (!treeListed[id]) {
        treeListed[id] = true;
        treeStale.push_back(id);
      }
      return;
    }
    SyncTree();
    const btVector3 lo = Bt(e.pushedMin), hi = Bt(e.pushedMax);
    broadphase.setAabb(proxy, lo, hi, &dispatcher);
    NewPairs found;
    found.pairs = &pairCache;
    found.proxy = proxy;
    const btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
    broadphase.m_sets[0].collideTVNoStackAlloc(broadphase.m_sets[0].m_root, box, nodeStack, found);
    broadphase.m_sets[1].collideTVNoStackAlloc(broadphase.m_sets[1].m_root, box, nodeStack, found);
  }

  // Gives Bullet's trees the boxes they lag behind in, before anything walks them.
  void SyncTree() {
    treesWalked = true;
    for (ShapeId id : treeStale) {
      treeListed[id] = false;
      Entry& e = entries[id];
      if (e.inTree || !e.inWorld) continue;  // out since (a reused id starts in the tree)
      e.inTree = true;
      broadphase.setAabb(e.object->getBroadphaseHandle(), Bt(e.pushedMin), Bt(e.pushedMax), &dispatcher);
    }
    treeStale.clear();
  }

  // Brings the rotation and the shape's axes up to the one last given.
  static void CatchUp(Entry& e) {
    if (!e.axesLag) return;
    e.axesLag = false;
    e.rotation = e.givenRotation.Normalized();
    e.world.SetRotation(e.rotation);
    ++e.placings;
    e.extentsKnown = false;
  }

  void UpdateBulletPose(Entry& e) {
    CatchUp(e);
    if (!e.bulletPoseStale) return;
    e.bulletPoseStale = false;
    e.object->setWorldTransform(Bt(e.position, e.rotation));
  }
  // Bullet's own narrow phase reads the objects' transforms, which the exact code never needs.
  void UpdateBulletPoses() {
    SyncTree();
    for (Entry& e : entries)
      if (e.inWorld) UpdateBulletPose(e);
  }

  // Lets the entry join or leave, to match its state. Leaving is at once (its contacts end);
  // joining waits for the next step or query.
  void Refresh(ShapeId id) {
    Entry& e = entries[id];
    bool want = e.Active();
    if (e.entered && !want) {
      TakeOut(e);
      e.entered = false;
      ForgetContacts(id);
    } else if (!e.entered && want) {
      e.entered = true;
      Enqueue(id);
    }
  }

  // Taken out and put back, so the broad phase re-filters every pair of the entry.
  void Reinsert(ShapeId id) {
    Entry& e = entries[id];
    if (!e.inWorld) return;
    TakeOut(e);
    Enqueue(id);
  }

  void TakeOut(Entry& e) {
    if (!e.inWorld) return;
    Leave(e);
    world.removeCollisionObject(e.object.get());
    e.inWorld = false;
    e.inTree = true;  // a proxy made when it enters again holds the box Bullet gives it
    e.pushed = false;
  }

  void Enqueue(ShapeId id) {
    if (entries[id].queued) return;
    entries[id].queued = true;
    waiting.push_back(id);
  }

  // Dbvt insertion sends equal boxes down the same branch, so shapes entering at one spot
  // would build a chain as deep as their number; here each enters once, where it is by now.
  void PutInWaiting() {
    for (ShapeId id : waiting) {
      Entry& e = entries[id];
      if (!e.queued) continue;  // removed, and the id possibly queued again since
      e.queued = false;
      if (!e.entered || e.inWorld) continue;
      UpdateBulletPose(e);  // Bullet sizes the new proxy from it
      world.addCollisionObject(e.object.get(), int(1u << e.layer), int(matrix[e.layer]));
      e.inWorld = true;
      PushBounds(e);
      Join(id);
    }
    waiting.clear();
  }

  // The entry's pairs of the last step no longer count: flagged, not erased, so that it
  // costs nothing however many pairs there are.
  void ForgetContacts(ShapeId id) {
    ++endings;
    Entry& e = entries[id];
    if (e.contactsEnded) return;
    e.contactsEnded = true;
    ended.push_back(id);
  }

  bool Ended(ShapeId id) const { return entries[id].contactsEnded; }

  // Into its layer's list, at its place in order of addition, with the box just given.
  void Join(ShapeId id);
  void Leave(Entry& e);


  // Whether the shapes of `layers` are few enough to scan. A ray's box is a poor filter when
  // the ray runs long and slanted, so rays scan fewer than overlaps do.
  bool Scans(uint32_t layers, size_t limit = kScanLimit) const {
    size_t count = 0;
    for (uint32_t rest = layers; rest != 0; rest &= rest - 1) count += members[std::countr_zero(rest)].Size();
    return count <= limit;
  }

  // The shapes of `layers` whose boxes meet [lo, hi], layer by layer in order of addition, in
  // `out` (which grows as needed).
  std::span<const ShapeId> Offered(uint32_t layers, Vec3 lo, Vec3 hi) { return Offered(layers, lo, hi, offered); }
  std::span<const ShapeId> Offered(uint32_t layers, Vec3 lo, Vec3 hi, std::vector<ShapeId>& out) const {
    size_t count = 0;
    for (uint32_t rest = layers; rest != 0; rest &= rest - 1) {
      const LayerList& list = members[std::countr_zero(rest)];
      // Each block writes a slot past the last shape that met.
      const size_t room = count + list.Size() + LayerList::kBlock;
      if (out.size() < room) out.resize(std::max(room, 2 * out.size()));
      count = size_t(list.Meeting(lo, hi, out.data() + count) - out.data());
    }
    return {out.data(), count};
  }

  // Makes the broad phase current: the contact matrix applied, waiting entries put in.
  void BringUpToDate() {
    if (matrixChanged) {
      matrixChanged = false;
      for (ShapeId id = 0; id < entries.size(); ++id) Reinsert(id);
    }
    PutInWaiting();
  }

  // Collects the active entries on `mask` that touch `shape` into `scratch`, sorted by order
  // of addition.
  void Gather(const WorldShape& shape, uint32_t mask) {
    BringUpToDate();
    scratch.clear();
    Vec3 ext = shape.AabbExtents();
    const uint32_t layers = mask & occupied;
    if (Scans(layers)) {
      for (ShapeId id : Offered(layers, shape.center - ext, shape.center + ext))
        if (ShapesTouch(shape, entries[id].world, kTouchTolerance)) scratch.push_back(id);
      if ((layers & (layers - 1)) == 0) return;  // one layer: already in order
    } else {
      GatherFromTree(shape, mask, ext);
    }
    std::sort(scratch.begin(), scratch.end(),
              [this](ShapeId a, ShapeId b) { return entries[a].sequence < entries[b].sequence; });
  }

  void GatherFromTree(const WorldShape& shape, uint32_t mask, Vec3 ext) {
    SyncTree();
    struct Collect : btBroadphaseAabbCallback {
      Impl* impl;
      const WorldShape* shape;
      uint32_t mask;
      bool process(const btBroadphaseProxy* p) override {
        auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
        ShapeId id = ShapeId(o->getUserIndex());
        const Entry& e = impl->entries[id];
        if (((mask >> e.layer) & 1u) && ShapesTouch(*shape, e.world, kTouchTolerance)) impl->scratch.push_back(id);
        return true;
      }
    } collect;
    collect.impl = this;
    collect.shape = &shape;
    collect.mask = mask;
    broadphase.aabbTest(Bt(shape.center - ext), Bt(shape.center + ext), collect);
  }
};

void CollisionSpace::Impl::LayerList::Pad() {
  const size_t padded = Padded(ids.size());
  for (int c = 0; c < 6; ++c) box[c].resize(padded, c < 3 ? kNever : -kNever);
}

void CollisionSpace::Impl::LayerList::Insert(size_t at, ShapeId id, uint32_t sequence, Vec3 lo, Vec3 hi) {
  ids.insert(ids.begin() + std::ptrdiff_t(at), id);
  sequences.insert(sequences.begin() + std::ptrdiff_t(at), sequence);
  const float values[6] = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
  for (int c = 0; c < 6; ++c) box[c].insert(box[c].begin() + std::ptrdiff_t(at), values[c]);
  Pad();
}

void CollisionSpace::Impl::LayerList::Erase(size_t at) {
  ids.erase(ids.begin() + std::ptrdiff_t(at));
  sequences.erase(sequences.begin() + std::ptrdiff_t(at));
  for (std::vector<float>& coordinate : box) coordinate.erase(coordinate.begin() + std::ptrdiff_t(at));
  Pad();
}

void CollisionSpace::Impl::Join(ShapeId id) {
  Entry& e = entries[id];
  LayerList& list = members[e.layer];
  list.Insert(list.Slot(e.sequence), id, e.sequence, e.pushedMin, e.pushedMax);
  e.memberLayer = e.layer;
  occupied |= 1u << e.layer;
}

void CollisionSpace::Impl::Leave(Entry& e) {
  if (e.memberLayer < 0) return;
  LayerList& list = members[e.memberLayer];
  list.Erase(list.Slot(e.sequence));
  if (list.Size() == 0) occupied &= ~(1u << e.memberLayer);
  e.memberLayer = -1;
}

void CollisionSpace::Impl::ListBox(const Entry& e, Vec3 lo, Vec3 hi) {
  if (e.memberLayer < 0) return;  // joins its list with this box
  LayerList& list = members[e.memberLayer];
  list.SetBox(list.Slot(e.sequence), lo, hi);
}

CollisionSpace::CollisionSpace() : impl_(std::make_unique<Impl>()) {}
CollisionSpace::~CollisionSpace() = default;

ShapeId CollisionSpace::Add(const ShapeSize& size, Vec3 position, Quat rotation, int layer, bool trigger,
                            void* owner) {
  ShapeId id;
  if (!impl_->freeIds.empty()) {
    id = impl_->freeIds.back();
    impl_->freeIds.pop_back();
  } else {
    id = ShapeId(impl_->entries.size());
    impl_->entries.emplace_back();
  }
  Impl::Entry& e = impl_->entries[id];
  // A reused id keeps the ended mark of the shape that had it: that shape's pairs of the
  // last step are not this one's.
  const bool ended = e.contactsEnded;
  e = Impl::Entry{};
  e.contactsEnded = ended;
  e.object = std::make_unique<btCollisionObject>();
  e.object->setUserIndex(int(id));
  e.object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  e.object->setActivationState(DISABLE_DEACTIVATION);
  e.alive = true;
  e.enabled = true;
  e.owner = owner;
  e.sequence = impl_->nextSequence++;
  e.layer = std::clamp(layer, 0, 31);
  e.trigger = trigger;
  e.position = {};
  e.rotation = Quat::Identity();
  e.givenRotation = Quat::Identity();
  e.validPose = true;
  ++impl_->live;
  SetSize(id, size);
  SetPose(id, position, rotation);
  return id;
}

void CollisionSpace::Remove(ShapeId id) {
  Impl::Entry& e = impl_->At(id);
  e.enabled = false;
  impl_->Refresh(id);
  impl_->ForgetContacts(id);
  e = Impl::Entry{};
  e.contactsEnded = true;  // still listed in `ended` until the step
  impl_->freeIds.push_back(id);
  --impl_->live;
}

bool CollisionSpace::SetPose(ShapeId id, Vec3 position, Quat rotation) {
  if (Sane(rotation)) return SetPoseUnitRotation(id, position, rotation);
  impl_->At(id).validPose = false;
  impl_->Refresh(id);
  return false;
}

bool CollisionSpace::SetPoseUnitRotation(ShapeId id, Vec3 position, Quat rotation) {
  assert(Sane(rotation));
  Impl::Entry& e = impl_->At(id);
  e.validPose = Sane(position);
  if (e.validPose) {
    e.position = position;
    e.world.center = position;
    ++e.placings;
    if (!SameBits(rotation, e.givenRotation)) {
      e.givenRotation = rotation;
      // A ball's axes only reach the maths scaled by its zero half segment, as zeros added
      // to its centre, which change none of its coordinates unless one is zero (its sign
      // would then show): a turning missile needs no axes until then.
      if (e.ball && NoZero(position)) {
        e.axesLag = true;
      } else {
        e.axesLag = false;
        e.rotation = rotation.Normalized();
        e.world.SetRotation(e.rotation);
        e.extentsKnown = false;
      }
    } else if (!NoZero(position)) {
      Impl::CatchUp(e);
    }
    e.bulletPoseStale = true;
    if (e.inWorld) impl_->PushBounds(e);
  }
  impl_->Refresh(id);
  return e.validPose;
}

bool CollisionSpace::SetPosition(ShapeId id, Vec3 position) {
  Impl::Entry& e = impl_->At(id);
  // The rotation kept is one SetPose found sane (or the identity a shape starts with).
  e.validPose = Sane(position);
  Impl::CatchUp(e);
  if (e.validPose) {
    e.position = position;
    e.world.center = position;
    ++e.placings;
    e.bulletPoseStale = true;
    if (e.inWorld) impl_->PushBounds(e);
  }
  impl_->Refresh(id);
  return e.validPose;
}

bool CollisionSpace::SetSize(ShapeId id, const ShapeSize& size) {
  Impl::Entry& e = impl_->At(id);
  if (e.validSize && size == e.size) return true;  // nothing to rebuild
  e.validSize = Sane(size);
  if (e.validSize) {
    Impl::CatchUp(e);
    e.size = size;
    e.world = PlaceShape(size, e.position, e.rotation);
    ++e.placings;
    e.ball = e.world.type != ShapeType::Box && e.world.halfSegment == 0;
    e.extentsKnown = false;
    e.bulletShape.reset(MakeBulletShape(e.world));
    e.object->setCollisionShape(e.bulletShape.get());
    if (e.inWorld) impl_->PushBounds(e);
  }
  impl_->Refresh(id);
  return e.validSize;
}

void CollisionSpace::SetLayer(ShapeId id, int layer) {
  Impl::Entry& e = impl_->At(id);
  layer = std::clamp(layer, 0, 31);
  if (e.layer == layer) return;
  e.layer = layer;
  impl_->ForgetContacts(id);  // a new layer is a new set of contacts
  impl_->Reinsert(id);
}

void CollisionSpace::SetTrigger(ShapeId id, bool trigger) {
  Impl::Entry& e = impl_->At(id);
  if (e.trigger == trigger) return;
  e.trigger = trigger;
  impl_->Reinsert(id);
}

void CollisionSpace::SetEnabled(ShapeId id, bool enabled) {
  Impl::Entry& e = impl_->At(id);
  if (e.enabled == enabled) return;
  e.enabled = enabled;
  impl_->Refresh(id);
}

void CollisionSpace::SetGroup(ShapeId id, uint32_t group) {
  Impl::Entry& e = impl_->At(id);
  if (e.group == group) return;
  e.group = group;
  impl_->Reinsert(id);
}

bool CollisionSpace::IsAlive(ShapeId id) const { return id < impl_->entries.size() && impl_->entries[id].alive; }
bool CollisionSpace::IsEnabled(ShapeId id) const { return IsAlive(id) && impl_->entries[id].Active(); }
void* CollisionSpace::Owner(ShapeId id) const { return IsAlive(id) ? impl_->entries[id].owner : nullptr; }
int CollisionSpace::Layer(ShapeId id) const { return impl_->At(id).layer; }
bool CollisionSpace::IsTrigger(ShapeId id) const { return impl_->At(id).trigger; }
const WorldShape& CollisionSpace::Shape(ShapeId id) const {
  Impl::Entry& e = impl_->At(id);
  Impl::CatchUp(e);
  return e.world;
}
size_t CollisionSpace::Count() const { return impl_->live; }

void CollisionSpace::SetLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a > 31 || b < 0 || b > 31) return;
  uint32_t before = impl_->matrix[a];
  uint32_t beforeB = impl_->matrix[b];
  if (collide) {
    impl_->matrix[a] |= 1u << b;
    impl_->matrix[b] |= 1u << a;
  } else {
    impl_->matrix[a] &= ~(1u << b);
    impl_->matrix[b] &= ~(1u << a);
  }
  if (before != impl_->matrix[a] || beforeB != impl_->matrix[b]) impl_->matrixChanged = true;
}

bool CollisionSpace::LayerCollision(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return (impl_->matrix[a] >> b) & 1u;
}

uint32_t CollisionSpace::LayerCollisionMask(int layer) const {
  return layer < 0 || layer > 31 ? 0u : impl_->matrix[layer];
}

const std::vector<ContactPair>& CollisionSpace::StepContacts() {
  Impl& m = *impl_;
  m.BringUpToDate();
  m.TidyTrees();

  m.candidates.clear();
  btBroadphasePairArray& pairs = m.pairCache.getOverlappingPairArray();
  for (int i = 0; i < pairs.size();) {
    // Every pair carries its link (see IndexedPairCache), whose sides are the pair's.
    Impl::IndexedPairCache::Link& link = m.pairCache.links[size_t(pairs[i].m_internalTmpValue - 1)];
    const ShapeId ia = link.id[0], ib = link.id[1];
    const Impl::Entry& a = m.entries[ia];
    const Impl::Entry& b = m.entries[ib];
    if (Impl::BoxesApart(a, b)) {
      // Parted since the pair was found: it goes, and the last pair takes its place.
      btBroadphaseProxy* const p0 = link.proxy[0];
      btBroadphaseProxy* const p1 = link.proxy[1];
      m.pairCache.removeOverlappingPair(p0, p1, &m.dispatcher);
      continue;
    }
    ++i;
    // The pair cache filtered at pair creation; the check again covers pairs made before a
    // change of trigger, group or matrix reached them.
    if (!m.MayTouch(a, b)) continue;
    if (link.touched < 0 || link.placingsTested[0] != a.placings || link.placingsTested[1] != b.placings) {
      link.touched = !Impl::BoundsApart(a, b) && ShapesTouch(a.world, b.world, kTouchTolerance);
      link.placingsTested[0] = a.placings;
      link.placingsTested[1] = b.placings;
    }
    if (!link.touched) continue;
    if (a.sequence < b.sequence)
      m.candidates.push_back({PairKey(a.sequence, b.sequence), ia, ib});
    else
      m.candidates.push_back({PairKey(b.sequence, a.sequence), ib, ia});
  }
  m.stats.candidatePairs = pairs.size();
  std::sort(m.candidates.begin(), m.candidates.end(),
            [](const Impl::Candidate& x, const Impl::Candidate& y) { return x.key < y.key; });

  // Both lists are sorted by key: one merge walk tells new pairs from lasting ones.
  m.contacts.clear();
  size_t j = 0;
  for (const Impl::Candidate& c : m.candidates) {
    while (j < m.touching.size() && m.touching[j] < c.key) ++j;
    bool lasting = j < m.touching.size() && m.touching[j] == c.key && !m.Ended(c.a) && !m.Ended(c.b);
    m.contacts.push_back({c.a, c.b, !lasting});
  }
  for (ShapeId id : m.ended) m.entries[id].contactsEnded = false;
  m.ended.clear();
  m.touching.clear();
  for (const Impl::Candidate& c : m.candidates) m.touching.push_back(c.key);
  m.stats.touchingPairs = int(m.contacts.size());
  m.stats.moved = m.pushes;
  m.pushes = 0;
  m.endingsAtStep = m.endings;
  return m.contacts;
}

const std::vector<ContactPair>& CollisionSpace::Contacts() const { return impl_->contacts; }
bool CollisionSpace::IsTouching(ShapeId a, ShapeId b) const {
  // Nothing ended since the step: every pair it found still stands (the usual case, and
  // the one asked for before each callback). Whatever takes a shape out (removal, disabling,
  // an invalid value) ends its contacts, so both are still enabled too and neither entry
  // needs reading.
  if (impl_->endings == impl_->endingsAtStep) return true;
  // Else the pair stands unless one of its shapes ended its contacts: an id given to a new
  // shape since keeps that mark.
  return IsEnabled(a) && IsEnabled(b) && !impl_->Ended(a) && !impl_->Ended(b);
}

const ContactStepStats& CollisionSpace::LastStepStats() const { return impl_->stats; }

int CollisionSpace::Overlap(const WorldShape& shape, uint32_t mask, std::span<ShapeId> out) {
  impl_->Gather(shape, mask);
  size_t n = std::min(out.size(), impl_->scratch.size());
  std::copy_n(impl_->scratch.begin(), n, out.begin());
  return int(n);
}

int CollisionSpace::OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, uint32_t mask, std::span<ShapeId> out) {
  if (!Sane(center) || !Sane(halfExtents) || !Sane(rotation)) return 0;
  return Overlap(WorldShape::Box(center, halfExtents, rotation.Normalized()), mask, out);
}

int CollisionSpace::OverlapSphere(Vec3 center, float radius, uint32_t mask, std::span<ShapeId> out) {
  if (!Sane(center) || !Sane(radius)) return 0;
  return Overlap(WorldShape::Sphere(center, radius), mask, out);
}

int CollisionSpace::BoxSweep(Vec3 center, Vec3 halfExtents, Quat rotation, Vec3 direction, float distance,
                             uint32_t mask, std::span<SpaceSweepHit> out) {
  Impl& m = *impl_;
  if (!Sane(center) || !Sane(halfExtents) || !Sane(rotation) || !Sane(direction) || !std::isfinite(distance))
    return 0;
  rotation = rotation.Normalized();
  Vec3 dir = direction.Normalized();
  distance = std::min(std::max(distance, 0.0f), kMaxCoordinate);
  if (dir == Vec3{}) distance = 0;

  std::vector<SpaceSweepHit>& hits = m.sweepScratch;
  hits.clear();
  ++m.stamp;
  WorldShape box = WorldShape::Box(center, halfExtents, rotation);
  m.Gather(box, mask);
  for (ShapeId id : m.scratch) {
    m.entries[id].stamp = m.stamp;
    hits.push_back({id, m.entries[id].world.ClosestPoint(center), -dir, 0.0f});
  }
  if (distance > 0) {
    // Bullet's broad phase finds what lies in the swept box's bounds; the time of first
    // contact is exact maths (SweepBox), several times cheaper than a convex cast per shape.
    Vec3 ext = box.AabbExtents(), end = center + dir * distance;
    struct Sweep : btBroadphaseAabbCallback {
      Impl* impl;
      const WorldShape* box;
      Vec3 dir;
      float distance;
      uint32_t mask;
      Vec3 sweptMin, sweptMax;
      bool process(const btBroadphaseProxy* p) override {
        auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
        ShapeId id = ShapeId(o->getUserIndex());
        if ((mask >> impl->entries[id].layer) & 1u) Consider(id);
        return true;
      }
      void Consider(ShapeId id) {
        Impl::Entry& e = impl->entries[id];
        if (e.stamp == impl->stamp) return;
        e.stamp = impl->stamp;
        // The broad phase's boxes are padded: first the shape's own bounds.
        Vec3 ext = e.world.AabbExtents() + Vec3::One() * kTouchTolerance;
        Vec3 lo = e.world.center - ext, hi = e.world.center + ext;
        if (lo.x > sweptMax.x || lo.y > sweptMax.y || lo.z > sweptMax.z || hi.x < sweptMin.x || hi.y < sweptMin.y ||
            hi.z < sweptMin.z)
          return;
        float t;
        Vec3 point, normal;
        if (SweepBox(*box, dir, distance, e.world, kTouchTolerance, t, point, normal))
          impl->sweepScratch.push_back({id, point, normal, t});
      }
    } sweep;
    sweep.impl = &m;
    sweep.box = &box;
    sweep.dir = dir;
    sweep.distance = distance;
    sweep.mask = mask;
    sweep.sweptMin = Vec3::Min(center, end) - ext;
    sweep.sweptMax = Vec3::Max(center, end) + ext;
    const uint32_t layers = mask & m.occupied;
    if (m.Scans(layers)) {
      for (ShapeId id : m.Offered(layers, sweep.sweptMin, sweep.sweptMax)) sweep.Consider(id);
    } else {
      m.SyncTree();
      m.broadphase.aabbTest(Bt(sweep.sweptMin), Bt(sweep.sweptMax), sweep);
    }
  }
  std::sort(hits.begin(), hits.end(), [&m](const SpaceSweepHit& a, const SpaceSweepHit& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    return m.entries[a.shape].sequence < m.entries[b.shape].sequence;
  });
  size_t n = std::min(out.size(), hits.size());
  std::copy_n(hits.begin(), n, out.begin());
  return int(n);
}

int CollisionSpace::BoxSweepReference(Vec3 center, Vec3 halfExtents, Quat rotation, Vec3 direction, float distance,
                             uint32_t mask, std::span<SpaceSweepHit> out) {
  Impl& m = *impl_;
  if (!Sane(center) || !Sane(halfExtents) || !Sane(rotation) || !Sane(direction) || !std::isfinite(distance))
    return 0;
  rotation = rotation.Normalized();
  Vec3 dir = direction.Normalized();
  distance = std::min(std::max(distance, 0.0f), kMaxCoordinate);
  if (dir == Vec3{}) distance = 0;

  std::vector<SpaceSweepHit>& hits = m.sweepScratch;
  hits.clear();
  ++m.stamp;
  // Bullet reports a shape already touching the box at the start only when the motion goes
  // deeper into it, so the start pose is an overlap query of its own.
  WorldShape start = WorldShape::Box(center, halfExtents, rotation);
  m.Gather(start, mask);
  for (ShapeId id : m.scratch) {
    m.entries[id].stamp = m.stamp;
    hits.push_back({id, m.entries[id].world.ClosestPoint(center), -dir, 0.0f});
  }

  if (distance > 0) {
    m.UpdateBulletPoses();
    struct AllHits : btCollisionWorld::ConvexResultCallback {
      Impl* impl;
      uint32_t mask;
      float distance;
      bool needsCollision(btBroadphaseProxy* proxy) const override {
        const Impl::Entry& e = impl->EntryOf(proxy);
        return e.stamp != impl->stamp && ((mask >> e.layer) & 1u);
      }
      btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        ShapeId id = ShapeId(r.m_hitCollisionObject->getUserIndex());
        Impl::Entry& e = impl->entries[id];
        if (e.stamp != impl->stamp) {
          e.stamp = impl->stamp;
          btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                           : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
          impl->sweepScratch.push_back({id, FromBt(r.m_hitPointLocal), FromBt(n).Normalized(), r.m_hitFraction * distance});
        }
        // Not lowered: every shape along the whole path is wanted, not just the nearest.
        return m_closestHitFraction;
      }
    } all;
    all.impl = &m;
    all.mask = mask;
    all.distance = distance;
    all.m_collisionFilterGroup = -1;
    all.m_collisionFilterMask = -1;
    Vec3 he{std::max(std::fabs(halfExtents.x), kMinBulletSize), std::max(std::fabs(halfExtents.y), kMinBulletSize),
            std::max(std::fabs(halfExtents.z), kMinBulletSize)};
    btBoxShape cast(Bt(he));
    cast.setMargin(std::min(kBoxMargin, 0.5f * std::min({he.x, he.y, he.z})));
    m.world.convexSweepTest(&cast, Bt(center, rotation), Bt(center + dir * distance, rotation), all);

    // A shape met exactly at the end of the path touches the box there.
    WorldShape end = WorldShape::Box(center + dir * distance, halfExtents, rotation);
    m.Gather(end, mask);
    for (ShapeId id : m.scratch) {
      if (m.entries[id].stamp == m.stamp) continue;
      m.entries[id].stamp = m.stamp;
      Vec3 p = m.entries[id].world.ClosestPoint(end.center);
      hits.push_back({id, p, -dir, distance});
    }
  }
  std::sort(hits.begin(), hits.end(), [&m](const SpaceSweepHit& a, const SpaceSweepHit& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    return m.entries[a.shape].sequence < m.entries[b.shape].sequence;
  });
  size_t n = std::min(out.size(), hits.size());
  std::copy_n(hits.begin(), n, out.begin());
  return int(n);
}

bool CollisionSpace::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t mask, SpaceRayHit& hit) {
  Impl& m = *impl_;
  hit = SpaceRayHit{};
  if (!Sane(origin) || !Sane(direction) || std::isnan(maxDistance)) return false;
  Vec3 dir = direction.Normalized();
  if (dir == Vec3{} || !(maxDistance >= 0)) return false;
  m.BringUpToDate();
  maxDistance = std::min(maxDistance, kMaxCoordinate);
  // Reaching a little past the end finds a shape lying exactly at the maximum distance.
  float reach = maxDistance + kTouchTolerance;
  const Vec3 end = origin + dir * reach;

  // Each shape offered is cast exactly; the answer is the nearest hit, of equal distances the
  // older shape, so it never depends on the order shapes are offered in.
  struct Nearest : btBroadphaseRayCallback {
    Impl* impl;
    Vec3 origin, dir;
    float reach;
    uint32_t mask;
    SpaceRayHit* hit;
    float best;
    void Consider(ShapeId id) {
      const Impl::Entry& e = impl->entries[id];
      float t;
      Vec3 n;
      if (RayShape(e.world, origin, dir, std::min(best, reach), t, n)) {
        if (t < best || impl->entries[hit->shape].sequence > e.sequence) {
          best = t;
          *hit = {id, origin + dir * t, n, t};
        }
      }
    }
    bool process(const btBroadphaseProxy* p) override {
      auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
      ShapeId id = ShapeId(o->getUserIndex());
      if ((mask >> impl->entries[id].layer) & 1u) Consider(id);
      return true;
    }
  } nearest;
  nearest.impl = &m;
  nearest.origin = origin;
  nearest.dir = dir;
  nearest.reach = reach;
  nearest.mask = mask;
  nearest.hit = &hit;
  nearest.best = 1e30f;
  const uint32_t layers = mask & m.occupied;
  if (m.Scans(layers, kScanLimit / 4)) {
    // A shape the ray meets within its reach has that point inside its box, and so inside
    // the box around the ray's segment.
    for (ShapeId id : m.Offered(layers, Vec3::Min(origin, end), Vec3::Max(origin, end))) nearest.Consider(id);
  } else {
    // Bullet's broad phase walks the tree along the ray.
    btVector3 from = Bt(origin), to = Bt(end);
    btVector3 rayDir = (to - from).normalized();
    for (int i = 0; i < 3; ++i) {
      nearest.m_rayDirectionInverse[i] =
          rayDir[i] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / rayDir[i];
      nearest.m_signs[i] = nearest.m_rayDirectionInverse[i] < 0.0 ? 1u : 0u;
    }
    nearest.m_lambda_max = rayDir.dot(to - from);
    m.SyncTree();
    m.broadphase.rayTest(from, to, nearest);
  }
  if (hit.shape == kNoShape) return false;
  hit.distance = std::min(hit.distance, maxDistance);
  hit.point = origin + dir * hit.distance;
  return true;
}

bool CollisionSpace::RaycastReference(Vec3 origin, Vec3 direction, float maxDistance, uint32_t mask, SpaceRayHit& hit) {
  Impl& m = *impl_;
  hit = SpaceRayHit{};
  if (!Sane(origin) || !Sane(direction) || std::isnan(maxDistance)) return false;
  Vec3 dir = direction.Normalized();
  if (dir == Vec3{} || !(maxDistance >= 0)) return false;
  m.BringUpToDate();
  maxDistance = std::min(maxDistance, kMaxCoordinate);
  // Reaching a little past the end finds a shape lying exactly at the maximum distance.
  float reach = maxDistance + kTouchTolerance;

  m.UpdateBulletPoses();
  struct Nearest : btCollisionWorld::ClosestRayResultCallback {
    Nearest(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}
    Impl* impl;
    uint32_t mask;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return (mask >> impl->EntryOf(proxy).layer) & 1u;
    }
  } nearest(Bt(origin), Bt(origin + dir * reach));
  nearest.impl = &m;
  nearest.mask = mask;
  // The stock group (1) would hide shapes whose filter mask lacks bit 0.
  nearest.m_collisionFilterGroup = -1;
  nearest.m_collisionFilterMask = -1;
  nearest.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  m.world.rayTest(Bt(origin), Bt(origin + dir * reach), nearest);
  if (!nearest.hasHit()) return false;
  hit.shape = ShapeId(nearest.m_collisionObject->getUserIndex());
  hit.distance = std::min(nearest.m_closestHitFraction * reach, maxDistance);
  hit.point = origin + dir * hit.distance;
  hit.normal = FromBt(nearest.m_hitNormalWorld).Normalized();
  return true;
}

}  // namespace engine
