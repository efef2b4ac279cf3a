// A live object of the scene graph: name, layer, active flag, transform, ordered children
// and the behaviours attached to it. Objects are made and owned by the World.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/matrix.h"
#include "platform/core/quaternion.h"
#include "platform/core/vector.h"
#include "platform/scene/behaviour.h"

namespace engine {

class World;
class Scene;

// Refers to a scene object without owning it; knows when the object is gone.
struct ObjectHandle {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0: refers to nothing
  bool operator==(const ObjectHandle&) const = default;
};

class alignas(64) SceneObject {
 public:
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;
  ~SceneObject();

  // --- identity
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  int Layer() const { return layer_; }
  void SetLayer(int layer);  // 0..31; anything else is refused with a warning
  ObjectHandle Handle() const { return handle_; }
  World& GetWorld() const { return *world_; }
  Scene* GetScene() const { return scene_; }
  // Marked for destruction, itself or through an ancestor (also true inside the OnDisable /
  // OnDestroy of its teardown). A marked object's behaviours get no more OnStart, OnUpdate,
  // OnLateUpdate, contacts or routine resumes; it is freed in the frame's destroy phase.
  bool IsDestroyed() const;

  // --- active state
  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  // --- transform (angles in degrees; non-finite values are refused with a warning; setting
  // the rotation, scale or pose already held, bit for bit, is no change: nothing below is
  // walked, no version rises. SetLocalPosition / SetPosition always count as a move.)
  Vec3 LocalPosition() const { return localPosition_; }
  Quat LocalRotation() const { return localRotation_; }
  Vec3 LocalScale() const { return localScale_; }
  Vec3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
  void SetLocalPosition(Vec3 p);
  void SetLocalRotation(Quat q);
  void SetLocalScale(Vec3 s);
  void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(Quat::Euler(degrees)); }
  // The three setters above as one change: the subtree is walked and the version raised
  // once instead of three times. A non-finite value is refused as its own setter does; the
  // others are still set.
  void SetLocalPose(Vec3 p, Quat q, Vec3 s);
  // The same with the rotation already normalised: `n` is q.Normalized() of a finite q, kept
  // by a caller that sets the same rotation again and again (an animator's part), so it is
  // not normalised once more. What it does is what SetLocalPose(p, q, s) does.
  // Taken where they lie: an animator's part keeps its rotation, which is then not copied.
  void SetLocalPoseNormalized(const Vec3& p, const Quat& n, const Vec3& s) { SetPose(p, n, s); }

  Vec3 Position() const {
    UpdateWorldCache();
    return worldPosition_;
  }
  // The world rotation and scale: read without bringing the position up to date when no
  // rotation or scale up the chain has changed since they were made (a unit's facing read
  // after its root walked), so the object's caches stay stale and the next move of an
  // ancestor need not come down to it.
  Quat Rotation() const {
    UpdateWorldLinear();
    return worldRotation_;
  }
  Vec3 LossyScale() const {
    UpdateWorldLinear();
    return worldScale_;
  }
  // Position()'s bits, worked out from the local poses up the parent chain by the same
  // operations the world caches use, but leaving those caches as they are: an object read
  // every frame (a trail's) then stays stale, and a move of its root need not walk down to it.
  Vec3 PositionLeavingCaches() const;
  // What a caller that reads PositionLeavingCaches every frame keeps for it: the local
  // matrices of the object's ancestors below the root, each beside the pose it was made from.
  // Read through it, a chain whose only move is its root's (a flying projectile's model and
  // trail) makes and composes only what changed, with the same bits.
  struct LeavingCachesMemo {
    static constexpr int kLevels = 2;  // a longer chain below the root is worked out in full
    struct Level {
      Vec3 position;
      Quat rotation;
      Vec3 scale;
      Mat4 local;
      bool held = false;
      bool identity = false;  // `local` is the identity matrix, bit for bit
    };
    Level levels[kLevels];  // levels[0]: the parent
    // The ancestors below the root, the parent first, then the root; none held while -1.
    const SceneObject* chain[kLevels + 1] = {};
    int count = -1;
  };
  Vec3 PositionLeavingCaches(LeavingCachesMemo& memo) const;
  Vec3 EulerAngles() const { return Rotation().EulerAngles(); }
  void SetPosition(Vec3 p);
  void SetRotation(Quat q);
  void SetEulerAngles(Vec3 degrees) { SetRotation(Quat::Euler(degrees)); }
  void SetPositionAndRotation(Vec3 p, Quat q);

  Vec3 Right() const { return Rotation() * Vec3::Right(); }
  Vec3 Up() const { return Rotation() * Vec3::Up(); }
  Vec3 Forward() const { return Rotation() * Vec3::Forward(); }
  // Turns the object so its forward points along `forward`, upright (world up kept up).
  void SetForward(Vec3 forward);
  // Turn the object by the shortest arc that brings its right (or up) axis onto the
  // direction, so the other two axes move as little as they can. Pointing an axis the
  // opposite way is a half turn about the object's up (SetRight) or forward (SetUp) axis.
  // A zero or non-finite direction is refused with a warning and changes nothing.
  void SetRight(Vec3 right);
  void SetUp(Vec3 up);
  // Turns the object so its forward points at `target`.
  void LookAt(Vec3 target, Vec3 up = Vec3::Up());
  void Translate(Vec3 worldOffset) { SetPosition(Position() + worldOffset); }
  void Rotate(Vec3 localEulerDegrees) { SetLocalRotation(localRotation_ * Quat::Euler(localEulerDegrees)); }

  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;
  Vec3 TransformDirection(Vec3 local) const { return Rotation() * local; }
  Vec3 InverseTransformDirection(Vec3 world) const { return Rotation().Inverse() * world; }
  const Mat4& LocalToWorld() const {
    UpdateWorldCache();
    if (matrixDirty_) RefreshMatrix();
    return localToWorld_;
  }
  // Grows whenever this object's world transform changes (its own or an ancestor's move):
  // by one for each change of it or of an ancestor, so a move of an object raises every
  // version below it by the same step. Derived on read from the steps along the parent
  // chain, so a move does not have to visit the subtree to raise them.
  uint32_t TransformVersion() const {
    uint32_t v = versionStep_;
    for (const SceneObject* p = parent_; p; p = p->parent_) v += p->versionStep_;
    return v;
  }

  // Grows (by one or more) whenever something in this object's subtree changes that an
  // interface record of it compares: an object's active flag, behaviours added or switched
  // on or off, children made, re-parented, reordered or freed, a move of anything below it
  // (its own moves leave the subtree's placement relative to it as it was) and an element's
  // content (NoteContentChanged). What has not moved since a record was taken needs no check.
  uint64_t TreeChanges() const { return treeChanges_; }
  // For components whose content an interface record compares (RectTransform::MarkChanged).
  void NoteContentChanged() { RaiseTreeChanges(); }

  // --- hierarchy
  SceneObject* Parent() const { return parent_; }
  // Re-parents (nullptr: to the scene root). Keeps the world placement when
  // `keepWorldPlacement`, else keeps the local values. Refuses cycles.
  void SetParent(SceneObject* parent, bool keepWorldPlacement = true);
  int ChildCount() const { return static_cast<int>(children_.size()); }
  SceneObject* GetChild(int index) const;  // nullptr (and a warning) when out of range
  const std::vector<SceneObject*>& Children() const { return children_; }
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  SceneObject* Root();
  // Child by path of names separated by '/', e.g. "Body/Head"; nullptr when missing.
  SceneObject* Find(std::string_view path) const;
  bool IsChildOf(const SceneObject* ancestor) const;
  // A body root gathers the contacts of the colliders below it (a unit's root).
  bool IsBody() const { return isBody_; }
  void SetBody(bool body);
  // Nearest ancestor-or-self marked as a body; this object when none is.
  SceneObject* BodyRoot();

  // --- behaviours
  template <class T, class... Args>
  T* AddBehaviour(Args&&... args);
  template <class T>
  T* GetBehaviour() const;
  template <class T>
  void GetBehaviours(std::vector<T*>& out) const;
  // Self first, then children depth first; inactive objects only with includeInactive.
  template <class T>
  T* GetBehaviourInChildren(bool includeInactive = false) const;
  template <class T>
  void GetBehavioursInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  // Self first, then each ancestor.
  template <class T>
  T* GetBehaviourInParent() const;
  const std::vector<std::unique_ptr<Behaviour>>& Behaviours() const { return behaviours_; }

 private:
  friend class World;
  friend class Behaviour;
  friend class TransformWatch;
  SceneObject(World& world, std::string name, Scene* scene);

  Behaviour* Attach(std::unique_ptr<Behaviour> behaviour, const BehaviourTraits& traits);
  // One change of this object's world transform: its version and all below rise by one,
  // caches below go stale, watches below hear of it.
  void MarkTransformChanged() {
    ++versionStep_;
    if (parent_) parent_->RaiseTreeChanges();
    InvalidateBelow();
  }
  // treeChanges_ of this object and of every ancestor up by one.
  void RaiseTreeChanges() {
    for (SceneObject* o = this; o; o = o->parent_) ++o->treeChanges_;
  }
  // The caches and watches part of it, without the version step. Inline, as most objects
  // moved have nothing below to visit and no watch left to tell.
  void InvalidateBelow() {
    worldDirty_ = true;
    matrixDirty_ = true;
    if (watches_ & ~queuedWatches_) NotifyWatches();
    if (visitKids_) InvalidateKids();
  }
  // The children's part of it: those a move must visit.
  void InvalidateKids();
  // After a change of parent: the version rises by one from what it was under the old one.
  void StepVersionFrom(uint32_t versionBefore);
  // After children were added, removed or reordered: their indices and the masks again.
  void ChildrenChanged();
  // Child `index` is watched below (and must be visited by moves) from now on.
  void NoteWatchedChild(uint32_t index);
  // Its watchesBelow_ are added to every ancestor's, and each ancestor notes the child on the way.
  void SpreadWatchesUp();
  // After a watched object left or stopped being watched: watchesBelow_ from here up are
  // what is really watched below, so moves stop walking down paths that lead nowhere.
  void RefreshWatchesBelow();
  // Children 0..62 have a bit of their own in the masks; bit 63 stands for all the others.
  static constexpr uint32_t kMaskedChildren = 63;
  static constexpr uint64_t kRestBit = uint64_t{1} << kMaskedChildren;
  static uint64_t KidBit(uint32_t index) { return index < kMaskedChildren ? uint64_t{1} << index : kRestBit; }
  void NotifyWatches();
  // World position, rotation and scale up to date (the parent's matrix with them); the
  // matrix itself only when asked for, since most reads want only a position.
  void UpdateWorldCache() const {
    if (worldDirty_) RefreshWorld();
  }
  void RefreshWorld() const;
  void RefreshMatrix() const;
  // worldRotation_ and worldScale_ up to date, the position too only when they were not.
  void UpdateWorldLinear() const {
    if (worldDirty_ && !LinearCurrent()) RefreshWorld();
  }
  // A refresh of this stale object (and of the stale ones above it) would keep the world
  // rotation and scale as they are: no local rotation or scale on the way up to the first
  // up-to-date ancestor (or the root) was set to other bits, and none was remade since the
  // object below it last read it.
  bool LinearCurrent() const;
  // The world rotation and scale were just remade: the children's and the matrix's columns
  // that depend on them must be remade too.
  void NoteLinearRemade() const {
    linearChanged_ = false;
    matrixLinearStale_ = true;
    ++linearStamp_;
  }
  void RefreshActiveInHierarchy(bool parentActive);
  // SetLocalPose's work, given the normalised rotation.
  void SetPose(const Vec3& p, const Quat& n, const Vec3& s);
  // The same with the non-finite values refused, each with its warning (n: nullptr for a
  // non-finite rotation), out of the way of the common path.
  [[gnu::cold, gnu::noinline]] void SetPoseRefusing(Vec3 p, const Quat* n, Vec3 s);
  // The finite pose set: what differs from the held bits is a change.
  [[gnu::always_inline]] inline void SetFinitePose(const Vec3& p, const Quat& n, const Vec3& s);
  [[gnu::cold, gnu::noinline]] void RefuseNonFinite(const char* what) const;
  bool UsableDirection(Vec3 direction, const char* axis) const;
  void TurnAxisOnto(Vec3 axis, Vec3 direction, Vec3 halfTurnPivot);
  void SetSceneRecursive(Scene* scene);

  // The fields sit by how often they are touched, a cache line (the object is aligned to
  // one) for each group. The first is what a pose set, a move's walk up and down the tree
  // and a place read leaving the caches all read: the version step, the dirty and watch
  // bits, the parent, the local pose (compared bit for bit by every set) and treeChanges_,
  // raised up the chain by each move. The version is the sum of the steps from the root down
  // to here (wrapping, so a step may be "negative" after a re-parent).
  uint32_t versionStep_ = 1;
  // A stale world cache: when set here, it is set everywhere below too (a cache is only
  // brought up to date after its parent's), so a move stops walking at a stale child that
  // no watch listens below.
  mutable bool worldDirty_ : 1 = true;
  mutable bool matrixDirty_ : 1 = true;  // localToWorld_ is stale (always when worldDirty_ is)
  // The world rotation and scale (and the matrix's first three columns) depend only on the
  // local rotations and scales up the chain, and most moves are translations (a walking
  // unit's root, the parts it carries). So a refresh remakes them only when they may have
  // changed: the local rotation or scale was set to other bits, or the parent changed
  // (linearChanged_), or the parent's were remade since (linearStamp_, raised each time they
  // are, against parentLinearSeen_). matrixLinearStale_: the matrix's first three columns
  // wait for a remake; otherwise a matrix refresh works out its translation column only.
  mutable bool linearChanged_ : 1 = true;
  mutable bool matrixLinearStale_ : 1 = true;
  // Beside parent_, as BodyRoot(), IsDestroyed() and the behaviours' activity checks read them.
  bool isBody_ : 1 = false;
  bool destroyRequested_ : 1 = false;
  bool activeSelf_ : 1 = true;
  bool activeInHierarchy_ : 1 = true;
  uint8_t watches_ = 0;         // TransformWatch bits that list this object's changes
  uint8_t queuedWatches_ = 0;   // the watches it is listed in right now
  uint8_t watchesBelow_ = 0;    // watches_ of this object and of all below
  SceneObject* parent_ = nullptr;
  Vec3 localPosition_;
  Quat localRotation_;
  Vec3 localScale_ = Vec3::One();
  uint64_t treeChanges_ = 0;  // see TreeChanges(); raised up the chain

  // The second: what a move's walk reads to go on down, and what a watch lists and the
  // physics reads of what it lists.
  // Bit i for child i (KidBit): it may have to be visited by a move, being up to date or
  // watched below (visitKids_ ⊇ watchedKids_, which names those with watchesBelow_; the bit
  // of the rest may stay set in both when it need not, which costs a look only). A move
  // reads only the children it must change, not every child.
  uint64_t visitKids_ = 0;
  uint64_t watchedKids_ = 0;
  std::vector<SceneObject*> children_;
  uint32_t childIndex_ = 0;  // its index among its parent's children
  ObjectHandle handle_;
  int layer_ = 0;
  World* world_;

  // The third: what a cache refresh writes.
  mutable uint32_t linearStamp_ = 0;
  mutable uint32_t parentLinearSeen_ = 0;
  mutable Vec3 worldPosition_;
  mutable Quat worldRotation_;
  mutable Vec3 worldScale_ = Vec3::One();
  Scene* scene_;

  alignas(64) mutable Mat4 localToWorld_;

  std::string name_;
  bool keepAcrossLoads_ = false;
  bool hookHeld_ = false;      // a hook of it waits for a HookHold to end or its scene to activate

  std::vector<std::unique_ptr<Behaviour>> behaviours_;
};

// ---------------------------------------------------------------- templates

template <class T, class... Args>
T* SceneObject::AddBehaviour(Args&&... args) {
  static_assert(std::is_base_of_v<Behaviour, T>, "AddBehaviour<T>: T must derive from engine::Behaviour");
  auto owned = std::make_unique<T>(std::forward<Args>(args)...);
  T* raw = owned.get();
  Attach(std::move(owned), BehaviourTraits::Of<T>());
  return raw;
}

template <class T>
T* SceneObject::GetBehaviour() const {
  for (const auto& b : behaviours_)
    if (auto* t = dynamic_cast<T*>(b.get())) return t;
  return nullptr;
}

template <class T>
void SceneObject::GetBehaviours(std::vector<T*>& out) const {
  for (const auto& b : behaviours_)
    if (auto* t = dynamic_cast<T*>(b.get())) out.push_back(t);
}

template <class T>
T* SceneObject::GetBehaviourInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (T* t = GetBehaviour<T>()) return t;
  for (SceneObject* c : children_)
    if (T* t = c->GetBehaviourInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
void SceneObject::GetBehavioursInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return;
  GetBehaviours<T>(out);
  for (SceneObject* c : children_) c->GetBehavioursInChildren<T>(out, includeInactive);
}

template <class T>
T* SceneObject::GetBehaviourInParent() const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (T* t = o->GetBehaviour<T>()) return t;
  return nullptr;
}

}  // namespace engine
