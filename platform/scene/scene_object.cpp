#include "platform/scene/scene_object.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/core/log.h"
#include "platform/core/same_bits.h"
#include "platform/scene/transform_watch.h"
#include "platform/scene/world.h"

namespace engine {

SceneObject::SceneObject(World& world, std::string name, Scene* scene)
    : world_(&world), scene_(scene), name_(std::move(name)) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
  static_assert(offsetof(SceneObject, treeChanges_) + sizeof(treeChanges_) <= 64 && offsetof(SceneObject, world_) + sizeof(world_) <= 128,
                "the fields a move and a pose set touch fill the first two cache lines");
#pragma GCC diagnostic pop
}

SceneObject::~SceneObject() = default;

void SceneObject::SetLayer(int layer) {
  if (layer < 0 || layer > 31) {
    Log::Warning("Layer " + std::to_string(layer) + " is not in 0..31; '" + name_ + "' keeps layer " +
                     std::to_string(layer_),
                 this);
    return;
  }
  if (layer_ == layer) return;
  layer_ = layer;
  if (watches_ | queuedWatches_) TransformWatch::LayerChanged(*this);  // listed apart from the layer lists
  NotifyWatches();
}

void SceneObject::SetBody(bool body) {
  if (isBody_ == body) return;
  isBody_ = body;
  // Which body its colliders belong to changes for the whole subtree.
  MarkTransformChanged();
}

void SceneObject::NotifyWatches() {
  // Each watch of it not yet listing it, in the order of their bits.
  for (unsigned pending = watches_ & ~unsigned{queuedWatches_}; pending; pending &= pending - 1)
    if (TransformWatch* w = world_->watches_[std::countr_zero(pending)]) w->Queue(*this);
}

bool SceneObject::IsDestroyed() const { return world_->MarkedForDestruction(*this); }

// ---------------------------------------------------------------- active state

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  RaiseTreeChanges();
  RefreshActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

void SceneObject::RefreshActiveInHierarchy(bool parentActive) {
  bool now = parentActive && activeSelf_;
  if (now == activeInHierarchy_) {
    // Nothing changes below either: a child's state depends only on this one and its own flag.
    return;
  }
  activeInHierarchy_ = now;
  // Parents enable before children and disable after them.
  if (now) world_->BecameActive(this);
  // Hooks may re-parent or reorder the children while we walk them. Walking a copy would
  // cost an allocation per switch of a pooled unit, so follow the child we just visited.
  for (size_t i = 0; i < children_.size();) {
    SceneObject* c = children_[i];
    c->RefreshActiveInHierarchy(activeInHierarchy_);
    if (i < children_.size() && children_[i] == c) {
      ++i;
    } else {
      auto it = std::find(children_.begin(), children_.end(), c);
      if (it != children_.end()) i = static_cast<size_t>(it - children_.begin()) + 1;
      // else it left: the next child has moved into its place
    }
  }
  if (!now) world_->BecameInactive(this);
}

// ---------------------------------------------------------------- transform

namespace {
// A float is finite when its exponent is short of all ones, and adding one to the lowest
// exponent bit of an exponent that is all ones (the sign cleared) is what carries into the
// top bit: so a vector's floats are tested together, without a branch each.
uint32_t ExponentCarries(const Vec3& v) {
  const auto carry = [](float f) { return (FloatBits(f) & 0x7f800000u) + 0x00800000u; };
  return carry(v.x) | carry(v.y) | carry(v.z);
}
constexpr uint32_t kCarried = 0x80000000u;
bool Finite(const Vec3& v) { return !(ExponentCarries(v) & kCarried); }
bool BothFinite(const Vec3& a, const Vec3& b) { return !((ExponentCarries(a) | ExponentCarries(b)) & kCarried); }
}  // namespace

void SceneObject::RefuseNonFinite(const char* what) const {
  Log::Warning(std::string("Ignored a non-finite ") + what + " for '" + name_ + "'", this);
}

// Setting a rotation, a scale or a whole pose already there changes nothing: the subtree is
// not walked, its versions do not rise and its caches stay valid (they were made from these
// very bits). Compared bit for bit, so -0 against 0 still counts as a change. SetLocalPosition
// (and SetPosition) of the same place still counts as a move; a caller that gains from
// skipping one (a unit standing still) skips it itself.
void SceneObject::SetLocalPosition(Vec3 p) {
  if (!Finite(p)) [[unlikely]] {
    RefuseNonFinite("position");
    return;
  }
  localPosition_ = p;
  MarkTransformChanged();
}

void SceneObject::SetLocalRotation(Quat q) {
  if (!q.IsFinite()) [[unlikely]] {
    RefuseNonFinite("rotation");
    return;
  }
  const Quat n = q.Normalized();
  if (SameBits(n, localRotation_)) return;
  localRotation_ = n;
  linearChanged_ = true;
  MarkTransformChanged();
}

void SceneObject::SetLocalScale(Vec3 s) {
  if (!Finite(s)) [[unlikely]] {
    RefuseNonFinite("scale");
    return;
  }
  if (SameBits(s, localScale_)) return;
  localScale_ = s;
  linearChanged_ = true;
  MarkTransformChanged();
}

void SceneObject::SetLocalPose(Vec3 p, Quat q, Vec3 s) {
  if (q.IsFinite()) [[likely]] {
    SetPose(p, q.Normalized(), s);
  } else {
    SetPoseRefusing(p, nullptr, s);
  }
}

void SceneObject::SetPose(const Vec3& p, const Quat& n, const Vec3& s) {
  if (!BothFinite(p, s)) [[unlikely]] {
    SetPoseRefusing(p, &n, s);
    return;
  }
  SetFinitePose(p, n, s);
}

void SceneObject::SetPoseRefusing(Vec3 p, const Quat* n, Vec3 s) {
  // A refused value is taken as the one held, which is no change.
  if (!Finite(p)) {
    RefuseNonFinite("position");
    p = localPosition_;
  }
  if (!n) {
    RefuseNonFinite("rotation");
    n = &localRotation_;
  }
  if (!Finite(s)) {
    RefuseNonFinite("scale");
    s = localScale_;
  }
  SetFinitePose(p, *n, s);
}

void SceneObject::SetFinitePose(const Vec3& p, const Quat& n, const Vec3& s) {
  const bool moved = !SameBits(p, localPosition_);
  const bool linear = !SameBits(n, localRotation_) || !SameBits(s, localScale_);
  // Held bits written over with the same bits are no change: stored without a branch each.
  localPosition_ = p;
  localRotation_ = n;
  localScale_ = s;
  if (linear) linearChanged_ = true;
  if (moved || linear) MarkTransformChanged();
}

void SceneObject::InvalidateKids() {
  // A stale child has stale caches all the way down; only watched objects below it still
  // need to be listed. The masks name those children in order, without reading the others,
  // and the children after the first are fetched while the first is visited, not one after
  // another. (visitKids_ ⊇ watchedKids_, so with none to visit there is nothing to narrow.)
  const uint64_t bits = visitKids_;
  SceneObject* const* kids = children_.data();
  const uint64_t masked = bits & ~kRestBit;
  for (uint64_t later = masked & (masked - 1); later; later &= later - 1)
    __builtin_prefetch(kids[std::countr_zero(later)], 1);
  for (uint64_t b = masked; b; b &= b - 1) kids[std::countr_zero(b)]->InvalidateBelow();
  if (bits & kRestBit) {
    for (size_t i = kMaskedChildren; i < children_.size(); ++i) {
      SceneObject* c = children_[i];
      if (!c->worldDirty_ || c->watchesBelow_) c->InvalidateBelow();
    }
  }
  visitKids_ = watchedKids_;
}

void SceneObject::ChildrenChanged() {
  visitKids_ = watchedKids_ = 0;
  for (size_t i = 0; i < children_.size(); ++i) {
    SceneObject* c = children_[i];
    c->childIndex_ = static_cast<uint32_t>(i);
    const uint64_t bit = KidBit(static_cast<uint32_t>(i));
    if (c->watchesBelow_) watchedKids_ |= bit;
    if (c->watchesBelow_ || !c->worldDirty_) visitKids_ |= bit;
  }
}

void SceneObject::SpreadWatchesUp() {
  for (SceneObject* o = this; o->parent_; o = o->parent_) {
    SceneObject* p = o->parent_;
    p->NoteWatchedChild(o->childIndex_);
    if ((p->watchesBelow_ & o->watchesBelow_) == o->watchesBelow_) break;  // and so has everything above
    p->watchesBelow_ |= o->watchesBelow_;
  }
}

void SceneObject::RefreshWatchesBelow() {
  for (SceneObject* o = this; o; o = o->parent_) {
    uint8_t below = o->watches_;
    for (const SceneObject* c : o->children_) below |= c->watchesBelow_;
    if (below == o->watchesBelow_) break;  // nothing changes further up
    o->watchesBelow_ = below;
    if (!below && o->parent_ && o->childIndex_ < kMaskedChildren)  // the rest's bit stays
      o->parent_->watchedKids_ &= ~(uint64_t{1} << o->childIndex_);
  }
}

void SceneObject::NoteWatchedChild(uint32_t index) {
  const uint64_t bit = KidBit(index);
  watchedKids_ |= bit;
  visitKids_ |= bit;
}

void SceneObject::StepVersionFrom(uint32_t versionBefore) {
  versionStep_ = versionBefore + 1 - (parent_ ? parent_->TransformVersion() : 0);
}

namespace {
// parent * TRS(local) for two affine matrices (last row exactly 0 0 0 1, as every world
// matrix here has), with the same bits as Mat4::operator*: each sum keeps its order and
// its leading 0 +, and what is left out only ever added a zero to a sum that cannot be -0
// (the parent's translation times the local matrix's zero last row) or multiplied by the
// exact 1 of it. A column goes four rows at a time: each lane is the sum of its row, the
// same operations in the same order (the four rows' products and sums are separate
// roundings either way), so the same bits; columns are whole lanes, so the last row comes
// out 0 0 0 1 too.
using Lanes = float __attribute__((vector_size(16)));
Lanes ColumnOf(const float* m) {
  Lanes v;
  std::memcpy(&v, m, sizeof v);
  return v;
}
struct WorldColumns;
struct ParentColumns {
  explicit ParentColumns(const Mat4& p) : x(ColumnOf(p.m)), y(ColumnOf(p.m + 4)), z(ColumnOf(p.m + 8)), t(ColumnOf(p.m + 12)) {}
  explicit ParentColumns(const WorldColumns& w);
  // parent * (a, b, d, w) for the column of the local matrix starting at `l` (w: 0, or 1 for
  // the translation column, whose parent term is added last).
  Lanes Times(const float* l) const { return ((Lanes{} + x * l[0]) + y * l[1]) + z * l[2]; }
  Lanes x, y, z, t;
};
void StoreColumn(Lanes v, float* m) { std::memcpy(m, &v, sizeof v); }

// The parent is read whole before anything is written, so `out` may be the parent (not the
// local matrix).
void ComposeAffine(const Mat4& parent, const Mat4& local, Mat4& out) {
  const ParentColumns p(parent);
  for (int c = 0; c < 3; ++c) StoreColumn(p.Times(local.m + c * 4), out.m + c * 4);
  StoreColumn(p.Times(local.m + 12) + p.t, out.m + 12);
}

// Its last column alone, for a local matrix with translation `t`: the first three columns of
// `out` are left as they are.
void ComposeAffineTranslation(const Mat4& parent, Vec3 t, Mat4& out) {
  const ParentColumns p(parent);
  const float l[3] = {t.x, t.y, t.z};
  StoreColumn(p.Times(l) + p.t, out.m + 12);
}

// The world matrix of `o` as RefreshMatrix makes it, from the root down, touching no cache.
Mat4 WorldMatrixLeavingCaches(const SceneObject& o) {
  const Mat4 local = Mat4::TRS(o.LocalPosition(), o.LocalRotation(), o.LocalScale());
  if (!o.Parent()) return local;
  Mat4 world;
  ComposeAffine(WorldMatrixLeavingCaches(*o.Parent()), local, world);
  return world;
}

// An affine world matrix held as its four columns in lanes, for the memo's read: built,
// composed and applied in registers, so no column is stored as floats and read back whole.
struct WorldColumns {
  Lanes x, y, z, t;

  // Mat4::TRS(t, q, s)'s entries, each by the same operations (the last row 0 0 0 1).
  static WorldColumns TRS(Vec3 t, Quat q, Vec3 s) {
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    return {Lanes{(1 - 2 * (yy + zz)) * s.x, 2 * (xy + wz) * s.x, 2 * (xz - wy) * s.x, 0},
            Lanes{2 * (xy - wz) * s.y, (1 - 2 * (xx + zz)) * s.y, 2 * (yz + wx) * s.y, 0},
            Lanes{2 * (xz + wy) * s.z, 2 * (yz - wx) * s.z, (1 - 2 * (xx + yy)) * s.z, 0},
            Lanes{t.x, t.y, t.z, 1}};
  }
  // ComposeAffine(*this, local, *this), lane for lane.
  void Compose(const Mat4& local) {
    const ParentColumns p(*this);
    x = p.Times(local.m);
    y = p.Times(local.m + 4);
    z = p.Times(local.m + 8);
    t = p.Times(local.m + 12) + p.t;
  }
  // A finite matrix composed with the identity (exact ones and +0s) keeps each entry but
  // for a -0, which the leading 0 + turns into +0: every other term is the entry times ±0,
  // which adds nothing to a sum that is not ±0 and cannot make +0 a -0. An entry that is
  // infinite (or NaN) would make NaNs of those terms instead: false then, and nothing done,
  // so such a matrix takes the whole composition.
  bool ComposedWithIdentity() {
    using Bits = int32_t __attribute__((vector_size(16)));
    const Bits exponent = Bits{} + 0x7f800000;
    const Bits infinite = (((Bits)x & exponent) == exponent) |
                          (((Bits)y & exponent) == exponent) |
                          (((Bits)z & exponent) == exponent) |
                          (((Bits)t & exponent) == exponent);
    if (infinite[0] | infinite[1] | infinite[2] | infinite[3]) return false;
    x = Lanes{} + x;
    y = Lanes{} + y;
    z = Lanes{} + z;
    t = Lanes{} + t;
    return true;
  }
  // Mat4::MultiplyPoint3x4's sums, in its order.
  Vec3 MultiplyPoint3x4(Vec3 p) const {
    const Lanes r = ((x * p.x + y * p.y) + z * p.z) + t;
    return {r[0], r[1], r[2]};
  }
};

ParentColumns::ParentColumns(const WorldColumns& w) : x(w.x), y(w.y), z(w.z), t(w.t) {}

bool IsIdentity(const Mat4& m) {
  const Mat4 identity;
  return SameBits(m, identity);
}

// The place of a point (x, ±0, ±0) below `root` through parts at the identity (a trail on its
// projectile's axis), from the root's first column and place alone. The whole product's other
// terms are zeros there (the local zeros times finite entries: the rotation's square sum and
// the scales are checked) and the identities only turn -0 entries into +0, and neither changes
// a sum that does not come out zero. A lane that comes out zero is +0 when there were
// identities (the last term, the place, is then +0 or cancelled exactly) and is left to the
// whole product without them, as is a lane that is not finite. Scalar: each lane is the same
// IEEE operations as in the columns, without packing them.
bool OnRootRightAxis(const SceneObject& root, float x, bool throughIdentities, Vec3& out) {
  const Quat q = root.LocalRotation();
  const Vec3 s = root.LocalScale(), t = root.LocalPosition();
  // Components below 4 and scales below 2^100 keep every entry finite.
  if (!(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w <= 16 && std::fabs(s.y) <= 0x1p100f &&
        std::fabs(s.z) <= 0x1p100f))
    return false;
  const float yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z;
  const float wy = q.w * q.y, wz = q.w * q.z;
  const float rx = (1 - 2 * (yy + zz)) * s.x * x + t.x;
  const float ry = 2 * (xy + wz) * s.x * x + t.y;
  const float rz = 2 * (xz - wy) * s.x * x + t.z;
  // Each difference is +0 for a finite lane, NaN otherwise.
  if (!((rx - rx) + (ry - ry) + (rz - rz) == 0)) return false;
  if (throughIdentities) {
    out = {rx + 0.0f, ry + 0.0f, rz + 0.0f};  // a zero lane's +0
    return true;
  }
  out = {rx, ry, rz};
  return rx != 0 && ry != 0 && rz != 0;
}

// A level's matrix for a pose it has not held. Out of line, as it is seldom needed.
[[gnu::noinline]] void RemakeLevel(SceneObject::LeavingCachesMemo::Level& level, Vec3 p, Quat q, Vec3 s) {
  level = {p, q, s, Mat4::TRS(p, q, s), true, false};
  level.identity = IsIdentity(level.local);
}

// The whole product: the root's matrix composed with the memo's levels, then the point.
// Out of line, so that its columns are not worked out ahead of the axis's quicker read.
[[gnu::noinline]] Vec3 ComposedPlace(const SceneObject& root, const SceneObject::LeavingCachesMemo::Level* levels,
                                     int count, Vec3 local) {
  WorldColumns world = WorldColumns::TRS(root.LocalPosition(), root.LocalRotation(), root.LocalScale());
  for (int i = count; i-- > 0;) {
    if (!levels[i].identity || !world.ComposedWithIdentity()) world.Compose(levels[i].local);
  }
  return world.MultiplyPoint3x4(local);
}
}  // namespace

Vec3 SceneObject::PositionLeavingCaches() const {
  if (!parent_) return localPosition_;
  return WorldMatrixLeavingCaches(*parent_).MultiplyPoint3x4(localPosition_);
}

// WorldMatrixLeavingCaches' composition in its order, from the root's matrix down, with each
// local matrix below the root taken from the memo while its pose holds the same bits.
Vec3 SceneObject::PositionLeavingCaches(LeavingCachesMemo& memo) const {
  if (!parent_) return localPosition_;
  // The chain as the memo saw it last, checked link by link from this object up: each link's
  // address is the memo's, not one just loaded, so the reads of a chain that holds go out
  // together instead of one cache miss after another.
  const SceneObject** chain = memo.chain;
  int count = memo.count;
  bool held = count >= 0 && parent_ == chain[0];
  for (int i = 0; held && i < count; ++i) held = chain[i]->parent_ == chain[i + 1];
  if (!held || chain[count]->parent_) {
    memo.count = -1;
    count = 0;
    const SceneObject* up = parent_;
    for (; up->parent_; up = up->parent_) {
      if (count == LeavingCachesMemo::kLevels) return PositionLeavingCaches();
      chain[count++] = up;
    }
    chain[count] = up;
    memo.count = count;
  }
  bool identities = true;
  for (int i = 0; i < count; ++i) {
    const SceneObject& o = *chain[i];
    LeavingCachesMemo::Level& level = memo.levels[i];
    if (!level.held || !SameBits(level.position, o.localPosition_) || !SameBits(level.rotation, o.localRotation_) ||
        !SameBits(level.scale, o.localScale_))
      RemakeLevel(level, o.localPosition_, o.localRotation_, o.localScale_);
    identities = identities && level.identity;
  }
  const SceneObject& root = *chain[count];
  Vec3 onAxis;
  if (identities && localPosition_.y == 0 && localPosition_.z == 0 &&
      OnRootRightAxis(root, localPosition_.x, count > 0, onAxis))
    return onAxis;
  return ComposedPlace(root, memo.levels, count, localPosition_);
}

void SceneObject::RefreshWorld() const {
  if (parent_) {
    const Mat4& pm = parent_->LocalToWorld();
    worldPosition_ = pm.MultiplyPoint3x4(localPosition_);
    // Made of the same bits as last time, they would come out the same: kept.
    if (linearChanged_ || parentLinearSeen_ != parent_->linearStamp_) {
      worldRotation_ = (parent_->worldRotation_ * localRotation_).Normalized();
      worldScale_ = Vec3::Scale(parent_->worldScale_, localScale_);
      parentLinearSeen_ = parent_->linearStamp_;
      NoteLinearRemade();
    }
  } else {
    worldPosition_ = localPosition_;
    if (linearChanged_) {
      worldRotation_ = localRotation_;
      worldScale_ = localScale_;
      NoteLinearRemade();
    }
  }
  worldDirty_ = false;
  // Up to date again: the next move of the parent has to come down here.
  if (parent_) parent_->visitKids_ |= KidBit(childIndex_);
}

bool SceneObject::LinearCurrent() const {
  const SceneObject* o = this;
  for (; o->parent_; o = o->parent_) {
    if (o->linearChanged_ || o->parentLinearSeen_ != o->parent_->linearStamp_) return false;
    if (!o->parent_->worldDirty_) return true;  // its values are the ones a refresh made
  }
  return !o->linearChanged_;
}

void SceneObject::RefreshMatrix() const {
  // Only ever asked for with the world values up to date, so the parent's matrix is too.
  // When the first three columns would come out as they are (see matrixLinearStale_), only
  // the translation column is worked out, by the same sums as the whole product's.
  if (!matrixLinearStale_) {
    if (parent_) {
      ComposeAffineTranslation(parent_->localToWorld_, localPosition_, localToWorld_);
    } else {
      localToWorld_.m[12] = localPosition_.x;
      localToWorld_.m[13] = localPosition_.y;
      localToWorld_.m[14] = localPosition_.z;
    }
  } else if (parent_) {
    ComposeAffine(parent_->localToWorld_, Mat4::TRS(localPosition_, localRotation_, localScale_), localToWorld_);
  } else {
    localToWorld_ = Mat4::TRS(localPosition_, localRotation_, localScale_);
  }
  matrixLinearStale_ = false;
  matrixDirty_ = false;
}

void SceneObject::SetPosition(Vec3 p) {
  if (!Finite(p)) [[unlikely]] {
    RefuseNonFinite("position");
    return;
  }
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

void SceneObject::SetRotation(Quat q) {
  if (!q.IsFinite()) [[unlikely]] {
    RefuseNonFinite("rotation");
    return;
  }
  SetLocalRotation(parent_ ? parent_->Rotation().Inverse() * q.Normalized() : q);
}

void SceneObject::SetPositionAndRotation(Vec3 p, Quat q) {
  SetPosition(p);
  SetRotation(q);
}

bool SceneObject::UsableDirection(Vec3 direction, const char* axis) const {
  if (direction.IsFinite() && direction.SqrLength() > 1e-12f) return true;
  Log::Warning(std::string("Ignored a zero or non-finite ") + axis + " direction for '" + name_ + "'", this);
  return false;
}

void SceneObject::SetForward(Vec3 forward) {
  if (UsableDirection(forward, "forward")) SetRotation(Quat::LookRotation(forward, Vec3::Up()));
}

void SceneObject::TurnAxisOnto(Vec3 axis, Vec3 direction, Vec3 halfTurnPivot) {
  // FromToRotation's arc, bit for bit, by the near-unit routes: the axis (turned by a unit
  // rotation) and a unit direction (a shadow's forward) mostly have unit length already, and
  // then are not divided by it.
  const Vec3 to = NormalizedNearUnit(direction);
  // Below this the arc's axis (their cross product) is too short to trust.
  const Quat turn =
      Vec3::Dot(axis, to) < -0.99999f ? Quat::AngleAxis(180, halfTurnPivot) : Quat::FromToRotationNearUnit(axis, to);
  SetRotation(turn * Rotation());
}

void SceneObject::SetRight(Vec3 right) {
  if (UsableDirection(right, "right")) TurnAxisOnto(Right(), right, Up());
}

void SceneObject::SetUp(Vec3 up) {
  if (UsableDirection(up, "up")) TurnAxisOnto(Up(), up, Forward());
}

void SceneObject::LookAt(Vec3 target, Vec3 up) {
  Vec3 dir = target - Position();
  if (dir.SqrLength() == 0) return;
  SetRotation(Quat::LookRotation(dir, up));
}

Vec3 SceneObject::TransformPoint(Vec3 local) const { return LocalToWorld().MultiplyPoint3x4(local); }

Vec3 SceneObject::InverseTransformPoint(Vec3 world) const {
  // Inverse of T * R * S, without a general matrix inverse.
  Vec3 d = Rotation().Inverse() * (world - Position());
  Vec3 s = LossyScale();
  auto safeDiv = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
  return {safeDiv(d.x, s.x), safeDiv(d.y, s.y), safeDiv(d.z, s.z)};
}

// ---------------------------------------------------------------- hierarchy

void SceneObject::SetParent(SceneObject* parent, bool keepWorldPlacement) {
  if (parent == parent_) return;
  if (parent && (parent == this || parent->IsChildOf(this))) {
    Log::Warning("Cannot make '" + parent->name_ + "' the parent of its own ancestor '" + name_ + "'", this);
    return;
  }
  if (parent && parent->world_ != world_) {
    Log::Error("Cannot parent '" + name_ + "' to an object of another world", this);
    return;
  }
  Vec3 worldPos = Position();
  Quat worldRot = Rotation();
  Vec3 worldScale = LossyScale();
  const uint32_t versionBefore = TransformVersion();

  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    parent_->RaiseTreeChanges();
    parent_->ChildrenChanged();
    if (watchesBelow_) parent_->RefreshWatchesBelow();
  } else {
    auto& roots = world_->roots_;
    auto it = std::find(roots.begin(), roots.end(), this);
    if (it != roots.end()) roots.erase(it);
  }
  parent_ = parent;
  if (parent_) {
    parent_->children_.push_back(this);
    childIndex_ = static_cast<uint32_t>(parent_->children_.size() - 1);
    parent_->RaiseTreeChanges();
    if (scene_ != parent_->scene_) SetSceneRecursive(parent_->scene_);
    if (watchesBelow_) SpreadWatchesUp();
    // Marked now through its new parent: the world's loop must see its sleepers again.
    if (world_->updateSleepers_ > 0 && world_->MarkedForDestruction(*parent_)) world_->ReadmitSleepersBelow(this);
  } else {
    world_->roots_.push_back(this);
  }

  if (keepWorldPlacement && parent_) {
    localPosition_ = parent_->InverseTransformPoint(worldPos);
    localRotation_ = (parent_->Rotation().Inverse() * worldRot).Normalized();
    Vec3 ps = parent_->LossyScale();
    auto safeDiv = [](float a, float b) { return b != 0 ? a / b : a; };
    localScale_ = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
  } else if (keepWorldPlacement) {
    localPosition_ = worldPos;
    localRotation_ = worldRot;
    localScale_ = worldScale;
  }
  StepVersionFrom(versionBefore);
  linearChanged_ = true;
  InvalidateBelow();
  // Moved out of a held tree: it no longer wakes with it, so it wakes on its own.
  if (hookHeld_ && (!parent_ || !parent_->hookHeld_)) world_->heldTops_.push_back(handle_);
  RefreshActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

void SceneObject::SetSceneRecursive(Scene* scene) {
  scene_ = scene;
  for (SceneObject* c : children_) c->SetSceneRecursive(scene);
}

SceneObject* SceneObject::GetChild(int index) const {
  if (index < 0 || index >= ChildCount()) {
    Log::Warning("'" + name_ + "' has no child " + std::to_string(index) + " (it has " +
                     std::to_string(ChildCount()) + ")",
                 this);
    return nullptr;
  }
  return children_[static_cast<size_t>(index)];
}

int SceneObject::SiblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : world_->roots_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? 0 : static_cast<int>(it - list.begin());
}

void SceneObject::SetSiblingIndex(int index) {
  auto& list = parent_ ? parent_->children_ : world_->roots_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  index = std::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + index, this);
  if (parent_) {
    parent_->RaiseTreeChanges();
    parent_->ChildrenChanged();
  }
}

void SceneObject::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

SceneObject* SceneObject::Root() {
  SceneObject* o = this;
  while (o->parent_) o = o->parent_;
  return o;
}

SceneObject* SceneObject::Find(std::string_view path) const {
  const SceneObject* node = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const SceneObject* next = nullptr;
    for (SceneObject* c : node->children_)
      if (c->name_ == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    node = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return node == this ? nullptr : const_cast<SceneObject*>(node);
}

bool SceneObject::IsChildOf(const SceneObject* ancestor) const {
  for (const SceneObject* o = parent_; o; o = o->parent_)
    if (o == ancestor) return true;
  return false;
}

SceneObject* SceneObject::BodyRoot() {
  for (SceneObject* o = this; o; o = o->parent_)
    if (o->isBody_) return o;
  return this;
}

// ---------------------------------------------------------------- behaviours

Behaviour* SceneObject::Attach(std::unique_ptr<Behaviour> behaviour, const BehaviourTraits& traits) {
  Behaviour* b = behaviour.get();
  b->object_ = this;
  b->hooks_ = traits.hooks;
  b->order_ = traits.order;
  b->isCollider_ = traits.collider;
  behaviours_.push_back(std::move(behaviour));
  RaiseTreeChanges();
  world_->BehaviourAttached(b);
  return b;
}

}  // namespace engine
