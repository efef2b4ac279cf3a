#include "platform/ui/event_system.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/render/material.h"
#include "platform/render/world_ui_draw_list.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input_field.h"
#include "platform/ui/layout_group.h"

namespace engine {
namespace {

// The nearest object at or above `from` with an active, enabled behaviour implementing I.
template <class I>
SceneObject* FindHandler(SceneObject* from) {
  for (SceneObject* o = from; o; o = o->Parent())
    for (const auto& b : o->Behaviours())
      if (b->IsActiveAndEnabled() && dynamic_cast<I*>(b.get())) return o;
  return nullptr;
}

// Calls `f` on every active, enabled implementer of I on `object`. The list is taken first:
// a handler may add behaviours or switch its neighbours off.
template <class I, class F>
void Send(SceneObject* object, F f) {
  if (!object) return;
  std::vector<Behaviour*> targets;
  for (const auto& b : object->Behaviours())
    if (dynamic_cast<I*>(b.get())) targets.push_back(b.get());
  for (Behaviour* b : targets)
    if (b->IsActiveAndEnabled()) f(*dynamic_cast<I*>(b));
}

ObjectHandle HandleOf(const SceneObject* o) { return o ? o->Handle() : ObjectHandle{}; }

bool CanvasBefore(const Canvas* a, const Canvas* b) {
  // Camera-mode canvases first (drawn with the scene), overlays above them.
  bool ao = a->RenderMode() == CanvasRenderMode::ScreenSpaceOverlay;
  bool bo = b->RenderMode() == CanvasRenderMode::ScreenSpaceOverlay;
  if (ao != bo) return !ao;
  if (a->SortOrder() != b->SortOrder()) return a->SortOrder() < b->SortOrder();
  return a->Sequence() < b->Sequence();
}

}  // namespace

EventSystem::EventSystem(World& world) : world_(world) {
  screen_ = {static_cast<float>(Input::ScreenWidth()), static_cast<float>(Input::ScreenHeight())};
  world_.AddSystem(this);
}

EventSystem::~EventSystem() {
  WakeCanvases();  // they look for a system again every frame
  for (const CanvasList* list : {&screenCanvases_, &worldCanvases_})
    for (Canvas* c : list->canvases)
      if (c) c->system_ = nullptr;
  world_.RemoveSystem(this);
}

EventSystem* EventSystem::Current() {
  World* w = World::Current();
  return w ? w->FindSystem<EventSystem>() : nullptr;
}

bool EventSystem::IsPointerOverInterface(int pointerId) {
  EventSystem* es = Current();
  return es && es->PointerOverInterface(pointerId);
}

void EventSystem::SetDragThreshold(float pixels) {
  if (!std::isfinite(pixels) || pixels < 0) {
    Log::Warning("EventSystem: drag threshold must be 0 or more");
    return;
  }
  dragThreshold_ = pixels;
}

// Pooled units switch their bars on and off by the hundred: both ends are O(1), and the
// holes an unregister leaves are closed in order once they are many.
void EventSystem::Register(Canvas* canvas) {
  if (canvas->system_ == this) return;
  canvas->system_ = this;
  canvas->sequence_ = nextSequence_++;
  canvas->world_.valid = false;
  std::vector<Canvas*>& list = ListOf(canvas->RenderMode()).canvases;
  canvas->registryIndex_ = static_cast<int>(list.size());
  list.push_back(canvas);
  entriesValid_ = false;
}

void EventSystem::Unregister(Canvas* canvas) {
  const int i = canvas->registryIndex_;
  CanvasList& list = ListOf(canvas->RenderMode());
  if (canvas->system_ == this && i >= 0 && static_cast<size_t>(i) < list.canvases.size() && list.canvases[i] == canvas) {
    list.canvases[i] = nullptr;
    ++list.holes;
  }
  canvas->registryIndex_ = -1;
  canvas->system_ = nullptr;
  entriesValid_ = false;
  if (canvas == leader_) WakeCanvases();
}

void EventSystem::WakeCanvases() {
  leader_ = nullptr;
  leaderFrame_ = -2;
  for (const CanvasList* list : {&screenCanvases_, &worldCanvases_})
    for (Canvas* c : list->canvases)
      if (c) c->WakeUpdates();
}

void EventSystem::UpdateBegins(World&) {
  // Nothing runs before the canvases' turns in the update phase but sleeping canvases (no
  // behaviour has a lower execution order, and an awake canvas before the leader would have
  // led), so a leader that is not marked now has its turn.
  if (leader_ && leader_->Object().IsDestroyed()) WakeCanvases();
}

void EventSystem::RenderModeChanged(Canvas* canvas, CanvasRenderMode from) {
  CanvasList& old = ListOf(from);
  CanvasList& now = ListOf(canvas->RenderMode());
  const int i = canvas->registryIndex_;
  if (canvas->system_ != this || &old == &now || i < 0 || static_cast<size_t>(i) >= old.canvases.size() ||
      old.canvases[i] != canvas)
    return;
  old.canvases[i] = nullptr;
  ++old.holes;
  // Its place among the others by when it was enabled, as if it had always been in this list.
  std::vector<Canvas*>& list = now.canvases;
  auto at = list.end();
  while (at != list.begin() && (!*(at - 1) || (*(at - 1))->Sequence() > canvas->Sequence())) --at;
  at = list.insert(at, canvas);
  for (auto it = at; it != list.end(); ++it)
    if (*it) (*it)->registryIndex_ = static_cast<int>(it - list.begin());
  entriesValid_ = false;
}

EventSystem::CanvasList& EventSystem::ListOf(CanvasRenderMode mode) {
  return mode == CanvasRenderMode::WorldSpace ? worldCanvases_ : screenCanvases_;
}

void EventSystem::Compact(CanvasList& list) {
  if (list.holes * 2 <= list.canvases.size()) return;
  std::erase(list.canvases, nullptr);
  for (size_t i = 0; i < list.canvases.size(); ++i) list.canvases[i]->registryIndex_ = static_cast<int>(i);
  list.holes = 0;
}

// ------------------------------------------------------------------ layout

void EventSystem::UpdateLayout(Vec2 screen) {
  if (screen.x < 1 || screen.y < 1) screen = {1, 1};
  screen_ = screen;
  Compact(screenCanvases_);
  std::vector<Canvas*>& roots = roots_;
  roots.clear();
  for (Canvas* c : screenCanvases_.canvases)
    if (c && c->IsActiveAndEnabled() && IsKnownRoot(*c)) roots.push_back(c);
  // A stable insertion sort: the registry is seldom in drawing order, and std::stable_sort
  // takes a buffer from the heap on every call. There are a handful of roots.
  for (size_t i = 1; i < roots.size(); ++i)
    for (size_t k = i; k > 0 && CanvasBefore(roots[k], roots[k - 1]); --k) std::swap(roots[k], roots[k - 1]);
  // A canvas whose record holds keeps the entries of the previous pass: its elements would
  // be placed where they are and draw what they drew. While every canvas so far holds and
  // stands where it stood in the previous pass, that pass's entries are this one's as they
  // are, and nothing is copied until one differs.
  const bool reusable = entriesReusable_;
  ++layoutPass_;
  std::vector<Entry>& out = nextEntries_;
  bool building = false;  // `out` holds this pass from its first canvas on
  size_t kept = 0;        // leading canvases whose spans of the previous pass stand as they are
  auto keptEntries = [&] { return kept > 0 ? spans_[kept - 1].first + spans_[kept - 1].count : 0; };
  for (size_t i = 0; i < roots.size(); ++i) {
    Canvas* c = roots[i];
    c->RefreshFrame(screen);
    Canvas::WorldRecord& r = c->world_;
    // RefreshFrame drives the canvas's own element: its frame is what FrameOf would answer.
    const RectTransform::Frame& rootFrame = c->GetRectTransform()->CanvasRootFrame();
    const bool sameFrame = r.valid && r.rootFrame.rect == rootFrame.rect && r.rootFrame.toScreen == rootFrame.toScreen;
    r.rootFrame = rootFrame;
    const bool changed = RecordChanged(*c, false) || !sameFrame;
    const bool holds = !changed && reusable && r.layoutPass + 1 == layoutPass_;
    if (!building) {
      if (holds && i < spans_.size() && spans_[i].canvas == c) {
        r.layoutPass = layoutPass_;
        ++kept;
        continue;
      }
      building = true;
      out.assign(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(keptEntries()));
      spans_.resize(kept);
    }
    const size_t first = out.size();
    if (holds) {
      const auto from = entries_.begin() + static_cast<std::ptrdiff_t>(r.entryFirst);
      out.insert(out.end(), from, from + static_cast<std::ptrdiff_t>(r.entryCount));
    } else {
      Visit(c->Object(), {}, true, out);
      ++r.stamp;
    }
    r.layoutPass = layoutPass_;
    r.entryFirst = first;
    r.entryCount = out.size() - first;
    spans_.push_back({c, first, r.entryCount});
  }
  if (building) {
    entries_.swap(out);
    ++entriesVersion_;
  } else if (kept < spans_.size()) {  // canvases gone from the end
    entries_.resize(keptEntries());
    spans_.resize(kept);
    ++entriesVersion_;
  }
  entriesReusable_ = true;
  entriesValid_ = true;
}

void EventSystem::Visit(SceneObject& object, const RectTransform::Frame& parent, bool isRoot, std::vector<Entry>& out) {
  RectTransform* rt = object.GetBehaviour<RectTransform>();
  if (!isRoot) {
    if (!object.ActiveSelf()) return;
    if (Canvas* nested = rt ? rt->OwnCanvas() : nullptr) {
      if (!nested->Enabled()) return;  // a display layer switched off hides its subtree
      rt->ReleaseCanvasRoot();
    }
  }
  RectTransform::Frame frame = isRoot ? RectTransform::FrameOf(&object) : RectTransform::ChildFrame(object, parent);
  if (rt) {
    if (LayoutGroup* group = rt->GetLayoutGroup(); group && group->Enabled()) group->Arrange(frame.rect);
    if (Graphic* g = rt->GetGraphic(); g && g->Enabled()) {
      Entry e;
      e.graphic = g;
      e.frame = frame;
      e.invertible = frame.toScreen.Inverse(e.inverse);
      out.push_back(e);
    }
  }
  for (SceneObject* child : object.Children()) Visit(*child, frame, false, out);
  if (InputField* field = rt ? rt->GetInputField() : nullptr; field && field->Enabled()) {
    Entry e;
    e.field = field;
    e.frame = frame;
    out.push_back(e);
  }
}

const std::vector<uint32_t>& EventSystem::EntriesUnder(Vec2 pixels) {
  // The mouse of a frame without touches hovers where it rested, over a layout that mostly
  // stands as it was: the same entries and point give the same answer.
  HitCache& c = hitCache_;
  if (c.valid && c.entriesVersion == entriesVersion_ && c.pixels.x == pixels.x && c.pixels.y == pixels.y) return c.under;
  c.under.clear();
  for (size_t i = entries_.size(); i-- > 0;) {
    const Entry& e = entries_[i];
    if (!e.graphic || !e.invertible) continue;
    const UiRect& r = e.frame.rect;
    if (r.width > 0 && r.height > 0 && r.Contains(e.inverse.Apply(pixels))) c.under.push_back(static_cast<uint32_t>(i));
  }
  c.valid = true;
  c.entriesVersion = entriesVersion_;
  c.pixels = pixels;
  return c.under;
}

SceneObject* EventSystem::Raycast(Vec2 pixels) {
  if (!entriesValid_) UpdateLayout(screen_);
  // Whether an element takes pointers is its graphic's flag, read now: it is not in the layout.
  for (uint32_t i : EntriesUnder(pixels))
    if (entries_[i].graphic->RaycastTarget()) return &entries_[i].graphic->Object();
  return nullptr;
}

void EventSystem::RaycastAll(Vec2 pixels, std::vector<SceneObject*>& out) {
  if (!entriesValid_) UpdateLayout(screen_);
  for (uint32_t i : EntriesUnder(pixels))
    if (entries_[i].graphic->RaycastTarget()) out.push_back(&entries_[i].graphic->Object());
}

// ------------------------------------------------------------------ pointers

EventSystem::PointerState* EventSystem::Find(int id) {
  for (auto& p : pointers_)
    if (p.id == id) return &p;
  return nullptr;
}

EventSystem::PointerState& EventSystem::FindOrAdd(int id) {
  if (PointerState* p = Find(id)) return *p;
  pointers_.push_back({});
  pointers_.back().id = id;
  return pointers_.back();
}

PointerEventData EventSystem::MakeData(const PointerState& p) const {
  PointerEventData d;
  d.pointerId = p.id;
  d.position = p.position;
  d.delta = p.delta;
  d.pressPosition = p.pressPosition;
  d.pressObject = Resolve(p.pressRaw);
  d.currentObject = Resolve(p.hover);
  d.dragging = p.dragging;
  return d;
}

void EventSystem::Hover(PointerState& p, Vec2 position) {
  p.delta = position - p.position;
  p.position = position;
  SceneObject* hit = Raycast(position);
  p.hover = HandleOf(hit);
  p.over = hit != nullptr;
}

void EventSystem::Press(PointerState& p, Vec2 position) {
  p.position = position;
  Hover(p, position);
  p.delta = {};
  p.pressPosition = position;
  p.down = true;
  p.released = false;
  p.dragging = false;
  p.eligibleForClick = true;
  SceneObject* hit = Resolve(p.hover);
  p.pressRaw = p.hover;
  p.pressedOnInterface = hit != nullptr;

  // A press elsewhere ends the editing of the selected field.
  SceneObject* selectable = FindHandler<ISelectHandler>(hit);
  if (selectable != Selected()) SetSelected(selectable);

  PointerEventData data = MakeData(p);
  SceneObject* pressed = FindHandler<IPointerDownHandler>(hit);
  Send<IPointerDownHandler>(pressed, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
  if (!pressed) pressed = FindHandler<IPointerClickHandler>(hit);
  p.press = HandleOf(pressed);

  SceneObject* drag = FindHandler<IDragHandler>(hit);
  p.drag = HandleOf(drag);
  p.useDragThreshold = true;
  if (drag)
    for (const auto& b : drag->Behaviours())
      if (auto* h = dynamic_cast<IDragHandler*>(b.get()); h && b->IsActiveAndEnabled()) {
        p.useDragThreshold = h->UseDragThreshold();
        break;
      }
}

void EventSystem::Move(PointerState& p, Vec2 position) {
  Hover(p, position);
  if (!p.down || (p.delta.x == 0 && p.delta.y == 0)) return;
  SceneObject* drag = Resolve(p.drag);
  if (!drag) return;
  PointerEventData data = MakeData(p);
  if (!p.dragging &&
      (!p.useDragThreshold || (position - p.pressPosition).SqrLength() >= dragThreshold_ * dragThreshold_)) {
    p.dragging = true;
    data.dragging = true;
    Send<IDragHandler>(drag, [&](IDragHandler& h) { h.OnBeginDrag(data); });
  }
  if (!p.dragging) return;
  // A drag taken by another object than the press ends the press: no click follows.
  SceneObject* pressed = Resolve(p.press);
  if (pressed && pressed != drag) {
    Send<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
    p.eligibleForClick = false;
    p.press = {};
  }
  Send<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(data); });
}

void EventSystem::Release(PointerState& p, Vec2 position, bool allowClick) {
  Hover(p, position);
  PointerEventData data = MakeData(p);
  SceneObject* pressed = Resolve(p.press);
  Send<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
  SceneObject* clickTarget = FindHandler<IPointerClickHandler>(Resolve(p.hover));
  if (allowClick && pressed && pressed == clickTarget && p.eligibleForClick)
    Send<IPointerClickHandler>(pressed, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
  if (p.dragging)
    if (SceneObject* drag = Resolve(p.drag))
      Send<IDragHandler>(drag, [&](IDragHandler& h) { h.OnEndDrag(data); });
  p.down = false;
  p.released = true;
  p.dragging = false;
  p.eligibleForClick = false;
  p.press = {};
  p.drag = {};
}

void EventSystem::ProcessFrameNow() {
  int64_t frame = world_.GetClock().frameCount;
  if (frame == processedFrame_ || processing_) return;
  processing_ = true;
  processedFrame_ = frame;
  UpdateLayout({static_cast<float>(Input::ScreenWidth()), static_cast<float>(Input::ScreenHeight())});

  std::vector<Posted> posted;
  posted.swap(posted_);
  for (Posted& p : posted)
    if (Resolve(p.owner)) p.call();

  // Handlers run below may start new presses; states live in a vector, so work on ids.
  std::erase_if(pointers_, [](const PointerState& p) { return p.released && p.id != kMousePointerId; });
  if (PointerState* m = Find(kMousePointerId)) m->released = false;

  const std::vector<Touch> touches = Input::Touches();
  // A finger we track that the platform no longer reports was lost: cancelled, no click.
  std::vector<int> lost;
  for (const auto& p : pointers_)
    if (p.id != kMousePointerId && p.down &&
        std::none_of(touches.begin(), touches.end(), [&](const Touch& t) { return t.fingerId == p.id; }))
      lost.push_back(p.id);
  for (int id : lost)
    if (PointerState* p = Find(id)) Release(*p, p->position, false);

  for (const Touch& t : touches) {
    if (t.fingerId == kMousePointerId) continue;  // not a finger id we can tell from the mouse
    switch (t.phase) {
      case TouchPhase::Began: {
        PointerState& p = FindOrAdd(t.fingerId);
        if (p.down) Release(p, p.position, false);
        Press(*Find(t.fingerId), t.position);
        break;
      }
      case TouchPhase::Moved:
      case TouchPhase::Stationary: {
        PointerState& p = FindOrAdd(t.fingerId);
        Move(p, t.position);
        break;
      }
      case TouchPhase::Ended:
      case TouchPhase::Canceled: {
        PointerState& p = FindOrAdd(t.fingerId);
        if (p.down)
          Release(p, t.position, t.phase == TouchPhase::Ended);
        else {
          Hover(p, t.position);
          p.released = true;
        }
        break;
      }
    }
  }

  if (touches.empty()) {
    PointerState& m = FindOrAdd(kMousePointerId);
    Vec2 pos = Input::MousePosition();
    bool held = Input::GetMouseButton(0);
    if (!m.down && held)
      Press(m, pos);
    else if (m.down && held)
      Move(m, pos);
    else if (m.down)
      Release(m, pos, true);
    else
      Hover(m, pos);
  }

  gameTouches_.clear();
  for (const Touch& t : touches) {
    const PointerState* p = Find(t.fingerId);
    if (!p || !p->pressedOnInterface) gameTouches_.push_back(t);
  }

  if (SceneObject* sel = Selected()) Send<ISelectHandler>(sel, [](ISelectHandler& h) { h.OnUpdateSelected(); });
  processing_ = false;
}

bool EventSystem::PointerOverInterface(int pointerId) {
  ProcessFrame();
  const PointerState* p = Find(pointerId);
  return p && p->over;
}

bool EventSystem::PointerPressedOnInterface(int pointerId) {
  ProcessFrame();
  const PointerState* p = Find(pointerId);
  return p && (p->down || p->released) && p->pressedOnInterface;
}

const std::vector<Touch>& EventSystem::GameTouches() {
  ProcessFrame();
  return gameTouches_;
}

void EventSystem::Post(const SceneObject& owner, std::function<void()> call) {
  if (call) posted_.push_back({owner.Handle(), std::move(call)});
}

// ------------------------------------------------------------------ selection

SceneObject* EventSystem::Selected() const { return Resolve(selected_); }

void EventSystem::SetSelected(SceneObject* object) {
  SceneObject* old = Selected();
  if (old == object) return;
  selected_ = HandleOf(object);
  if (old) Send<ISelectHandler>(old, [](ISelectHandler& h) { h.OnDeselect(); });
  if (object && Selected() == object) Send<ISelectHandler>(object, [](ISelectHandler& h) { h.OnSelect(); });
}

// ------------------------------------------------------------------ frame hooks

void EventSystem::Render(World&) {
  ProcessFrame();
  // Lay out again after the frame's updates even when no renderer asks for a draw list
  // (headless runs), so positions read at the end of the frame are current.
  if (drawLayoutFrame_ != world_.GetClock().frameCount) UpdateLayout(screen_);
}

void EventSystem::ObjectFreed(SceneObject&) {
  ++freeEpoch_;  // canvas records may point at the object
  // The layout snapshot may point at the freed object's behaviours.
  entries_.clear();
  ++entriesVersion_;
  spans_.clear();
  entriesValid_ = false;
  entriesReusable_ = false;
}

Vec2 EventSystem::DrawScreen(int screenWidth, int screenHeight) {
  return screenWidth >= 1 && screenHeight >= 1
             ? Vec2{static_cast<float>(screenWidth), static_cast<float>(screenHeight)}
             : Vec2{static_cast<float>(Input::ScreenWidth()), static_cast<float>(Input::ScreenHeight())};
}

void EventSystem::BuildDrawList(UiDrawList& list, int screenWidth, int screenHeight) {
  UpdateLayout(DrawScreen(screenWidth, screenHeight));
  drawLayoutFrame_ = world_.GetClock().frameCount;
  int rank = 0;
  for (const CanvasSpan& span : spans_) {
    list.BeginCanvas(rank++);
    Populate(list, entries_.data() + span.first, span.count);
  }
}

bool EventSystem::BuildRetainedDrawList(WorldUiDrawList& list, int screenWidth, int screenHeight) {
  UpdateLayout(DrawScreen(screenWidth, screenHeight));
  drawLayoutFrame_ = world_.GetClock().frameCount;
  int rank = 0;
  for (const CanvasSpan& span : spans_) {
    Canvas::WorldRecord& r = span.canvas->world_;
    WorldUiPanel panel;
    panel.sortOrder = rank++;
    if (!list.BeginPanel(panel, span.canvas->Sequence(), r.stamp, r.screenSlot)) continue;
    Populate(list.MutableItems(), entries_.data() + span.first, span.count);
  }
  return true;
}

void EventSystem::BuildWorldDrawList(WorldUiDrawList& list) {
  Compact(worldCanvases_);
  for (Canvas* c : worldCanvases_.canvases) {
    if (!c || !c->IsActiveAndEnabled() || !IsKnownRoot(*c)) continue;
    SceneObject& o = c->Object();
    WorldUiPanel panel;
    panel.position = o.Position();
    const Vec3 s = o.LossyScale();
    panel.scale = {s.x, s.y};
    const Mat4& m = o.LocalToWorld();
    panel.axisX = m.MultiplyVector(Vec3::Right());
    panel.axisY = m.MultiplyVector(Vec3::Up());
    panel.faceCamera = c->FacesCamera();
    panel.layer = o.Layer();
    panel.sortOrder = c->SortOrder();
    Canvas::WorldRecord& record = c->world_;
    if (RecordChanged(*c, true)) ++record.stamp;
    if (!list.BeginPanel(panel, c->Sequence(), record.stamp, record.slot)) continue;
    worldEntries_.clear();
    Visit(o, {}, true, worldEntries_);
    Populate(list.MutableItems(), worldEntries_.data(), worldEntries_.size());
  }
}

bool EventSystem::RecordChanged(Canvas& canvas, bool withMaterials) {
  Canvas::WorldRecord& record = canvas.world_;
  // The record is taken before the layout pass: when placing the elements moves their
  // objects, the next pass sees that and lays them out once more, with nothing to move.
  // A canvas that changes pass after pass is rebuilt for a few passes without the
  // comparison, which would only say so again; the record then lags, so the first
  // comparison after them finds a change and rebuilds once more.
  if (record.uncompared > 0) {
    --record.uncompared;
    return true;
  }
  // Nothing the record compares has changed since it last matched: every such change raises
  // the canvas object's TreeChanges(), except a material's own version and the freeing of an
  // object (counted in freeEpoch_).
  const SceneObject& root = canvas.Object();
  if (record.stampValid && record.valid && !record.alwaysRebuild && record.freeEpoch == freeEpoch_ &&
      record.treeStamp == root.TreeChanges() && !(withMaterials && record.hasMaterials)) {
    record.changedRuns = 0;
    return false;
  }
  const bool changed = !RecordHolds(canvas, withMaterials) && !UpdateRecord(canvas, withMaterials);
  // Either way the record matches the scene as it is now.
  record.treeStamp = root.TreeChanges();
  record.stampValid = true;
  record.changedRuns = changed ? static_cast<uint8_t>(std::min(record.changedRuns + 1, 2)) : 0;
  if (record.changedRuns >= 2) record.uncompared = 3;
  return changed;
}

bool EventSystem::UpdateRecord(Canvas& canvas, bool withMaterials) {
  Canvas::WorldRecord& r = canvas.world_;
  SceneObject& root = canvas.Object();
  const uint32_t base = root.TransformVersion();
  bool same = r.valid && !r.alwaysRebuild;
  r.alwaysRebuild = false;
  r.hasMaterials = false;
  size_t next = 0;
  // Depth first over the same objects the layout pass visits (and below disabled nested
  // canvases too: more to compare, never less).
  auto walk = [&](auto& self, SceneObject& o) -> void {
    const ObjectHandle handle = o.Handle();
    const bool known = next < r.nodes.size() && r.nodes[next].handle == handle;
    Canvas::WorldNode n{};
    RectTransform* rt;
    if (known && r.nodes[next].rect) {
      // The same live object keeps its behaviours, so the recorded RectTransform is still its
      // own; a behaviour added since that changes what the element is or draws links itself to
      // it (RectTransform::Link) and shows in its content version.
      rt = r.nodes[next].rect;
      n.behaviours = r.nodes[next].behaviours;
    } else {
      // Without one, the behaviour count tells when one may have come.
      n.behaviours = static_cast<uint16_t>(o.Behaviours().size());
      rt = known && r.nodes[next].behaviours == n.behaviours ? r.nodes[next].rect : o.GetBehaviour<RectTransform>();
    }
    n.handle = handle;
    n.object = &o;
    n.rect = rt;
    n.active = o.ActiveSelf();
    n.children = static_cast<uint16_t>(o.ChildCount());
    // Moves of the canvas or anything above it raise every version below by the same step.
    n.moves = o.TransformVersion() - base;
    if (rt) {
      n.content = rt->ContentVersion();
      if (rt->DrawnMaterial()) r.hasMaterials = true;
      if (withMaterials)
        if (const Material* m = rt->DrawnMaterial()) n.materialVersion = m->Version();
      // A caret blinks with time and a layout group places its children anew each pass:
      // what they draw is not told by versions.
      if (((rt->GetLayoutGroup() && rt->GetLayoutGroup()->Enabled()) ||
                     (rt->GetInputField() && rt->GetInputField()->Enabled())))
        r.alwaysRebuild = true;
    }
    const size_t at = next;
    if (next == r.nodes.size()) {
      r.nodes.push_back(n);
      same = false;
    } else if (!r.nodes[next].SameAs(n)) {
      r.nodes[next] = n;
      same = false;
    } else {
      r.nodes[next].object = &o;
    }
    ++next;
    if (&o == &root || n.active)
      for (SceneObject* child : o.Children()) self(self, *child);
    r.nodes[at].end = static_cast<uint32_t>(next);
  };
  walk(walk, root);
  if (next != r.nodes.size()) {
    r.nodes.resize(next);
    same = false;
  }
  r.valid = true;
  r.freeEpoch = freeEpoch_;
  return same;
}

bool EventSystem::RecordHolds(const Canvas& canvas, bool withMaterials) const {
  const Canvas::WorldRecord& r = canvas.world_;
  if (!r.valid || r.alwaysRebuild || r.freeEpoch != freeEpoch_ || r.nodes.empty()) return false;
  const Canvas::WorldNode* nodes = r.nodes.data();
  const size_t count = r.nodes.size();
  if (nodes[0].object != &canvas.Object() || nodes[0].end != count) return false;
  const uint32_t base = canvas.Object().TransformVersion();
  // Every object of the record is alive (none was freed since), so each one's fields are read
  // straight from the record; the children lists are then checked against the record's
  // order, which makes this the same object-by-object comparison UpdateRecord makes.
  for (size_t i = 0; i < count; ++i) {
    const Canvas::WorldNode& n = nodes[i];
    const SceneObject& o = *n.object;
    const std::vector<SceneObject*>& children = o.Children();
    if (o.ActiveSelf() != n.active || o.TransformVersion() - base != n.moves ||
        static_cast<uint16_t>(children.size()) != n.children)
      return false;
    if (const RectTransform* rt = n.rect) {
      if (rt->ContentVersion() != n.content) return false;
      if (withMaterials) {
        const Material* m = rt->DrawnMaterial();
        if ((m ? m->Version() : 0) != n.materialVersion) return false;
      }
      if ((rt->GetLayoutGroup() && rt->GetLayoutGroup()->Enabled()) ||
          (rt->GetInputField() && rt->GetInputField()->Enabled()))
        return false;
    } else if (static_cast<uint16_t>(o.Behaviours().size()) != n.behaviours || n.content || n.materialVersion) {
      return false;
    }
    if (i == 0 || n.active) {
      size_t c = i + 1;
      for (SceneObject* child : children) {
        if (c >= n.end || nodes[c].object != child) return false;
        c = nodes[c].end;
      }
      if (c != n.end) return false;
    } else if (n.end != i + 1) {
      return false;
    }
  }
  return true;
}

bool EventSystem::IsKnownRoot(Canvas& canvas) {
  Canvas::WorldRecord& r = canvas.world_;
  // Which objects are above, and how many behaviours each has (behaviours are never taken
  // off an object, so a canvas above can only come with a new count).
  size_t i = 0;
  bool same = r.aboveKnown;
  for (const SceneObject* o = canvas.Object().Parent(); o && same; o = o->Parent(), ++i)
    same = i < r.above.size() && r.above[i].first == o->Handle() &&
           r.above[i].second == static_cast<uint32_t>(o->Behaviours().size());
  if (same && i == r.above.size()) return r.root;
  r.above.clear();
  for (const SceneObject* o = canvas.Object().Parent(); o; o = o->Parent())
    r.above.emplace_back(o->Handle(), static_cast<uint32_t>(o->Behaviours().size()));
  r.aboveKnown = true;
  r.root = canvas.IsRootCanvas();
  return r.root;
}

void EventSystem::Populate(UiDrawList& list, const Entry* entries, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const Entry& e = entries[i];
    UiDrawContext context{e.frame};
    if (e.graphic)
      e.graphic->Populate(list, context);
    else if (e.field)
      e.field->PopulateCaret(list, context);
  }
}

}  // namespace engine
