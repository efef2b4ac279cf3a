// The interface's service in one world: it keeps the canvases, lays them out, routes
// touches and the mouse to interface elements, answers whether a pointer is over the
// interface, and fills the renderer's interface draw list.
//
//   engine::World world;
//   engine::EventSystem ui(world);   // adds itself to the world, leaves it when destroyed
//
// Pointers are processed once per frame, before any game behaviour's per-frame hook: the
// first active canvas runs them from its own per-frame hook (Canvas::kExecutionOrder), and
// a query earlier in the frame (a first-frame hook) runs them on the spot. Touches win over
// the mouse: the mouse (pointer id kMousePointerId) is processed only in frames without
// touches, so a backend that reports the mouse as a touch as well is not seen twice.
//
// Hit testing uses the layout made at the start of the frame: raycast targets (images and
// texts with the flag on) in draw order, topmost first; canvases that are switched off
// hide their whole tree. The layout is made again in the render phase (for the draw list,
// or on its own in headless runs), so what the frame's updates changed is in place for
// end-of-frame routines.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/render/ui_draw_list.h"
#include "platform/scene/input.h"
#include "platform/scene/world.h"
#include "platform/ui/event_handlers.h"
#include "platform/ui/rect_transform.h"

namespace engine {

class Canvas;
enum class CanvasRenderMode;
class Graphic;
class InputField;

class EventSystem : public System, public UiDrawSource {
 public:
  static constexpr float kDefaultDragThreshold = 10;  // pixels

  explicit EventSystem(World& world);
  ~EventSystem() override;
  EventSystem(const EventSystem&) = delete;
  EventSystem& operator=(const EventSystem&) = delete;

  // The EventSystem of the current world, or nullptr.
  static EventSystem* Current();
  // Whether the pointer (a finger id, or kMousePointerId) is over an interface element of
  // the current world this frame. A touch that ended this frame still answers for where it
  // lifted. False without an EventSystem or for an unknown pointer.
  static bool IsPointerOverInterface(int pointerId);

  bool PointerOverInterface(int pointerId);
  // The pointer went down on an interface element (and is still down, or lifted this frame).
  bool PointerPressedOnInterface(int pointerId);
  // This frame's touches, without those that went down on an interface element: what the
  // game's own touch handling should see.
  const std::vector<Touch>& GameTouches();

  // The topmost raycast target under `pixels` (nullptr: none), from this frame's layout.
  SceneObject* Raycast(Vec2 pixels);
  // Every raycast target under `pixels`, topmost first.
  void RaycastAll(Vec2 pixels, std::vector<SceneObject*>& out);

  // The selected element (the text field being edited), nullptr when none.
  SceneObject* Selected() const;
  void SetSelected(SceneObject* object);

  float DragThreshold() const { return dragThreshold_; }
  void SetDragThreshold(float pixels);

  // The screen size the last layout used (pixels).
  Vec2 ScreenSize() const { return screen_; }
  // Processes this frame's pointers (once per frame; later calls return at once, without a
  // call: every canvas's per-frame hook asks, health bars by the hundred).
  void ProcessFrame() {
    if (world_.GetClock().frameCount != processedFrame_ && !processing_) ProcessFrameNow();
  }
  // A canvas's per-frame hook: processes this frame's pointers, or answers true when the hook
  // of another canvas, whose turn comes earlier, already did this frame. That one, the leader,
  // then runs first in every frame, so the asking canvas's hook has nothing to do while it
  // leads, and sleeps (health bars by the hundred cost the update loop nothing). Every sleeping
  // canvas wakes when the leader leaves, will miss its turn (marked for destruction before the
  // update phase) or this system goes; the first to run then leads.
  bool ProcessFrameFor(const Canvas* canvas) {
    const int64_t frame = world_.GetClock().frameCount;
    if (frame == processedFrame_ || processing_)  // sleepers need UpdateBegins to wake them
      return !processing_ && leaderFrame_ == frame && leader_ && leader_ != canvas && AddedTo() == &world_;
    leader_ = canvas;
    leaderFrame_ = frame;
    ProcessFrameNow();
    return false;
  }
  // Lays every canvas out now for a screen of `screen` pixels.
  void UpdateLayout(Vec2 screen);

  // System
  void UpdateBegins(World& world) override;
  void Render(World& world) override;
  void ObjectFreed(SceneObject& object) override;
  // UiDrawSource
  void BuildDrawList(UiDrawList& list, int screenWidth, int screenHeight) override;
  // One panel per screen canvas in drawing order, given its items only when its layout was
  // made again (a canvas's record, as for world-space canvases, or the screen changed).
  bool BuildRetainedDrawList(WorldUiDrawList& list, int screenWidth, int screenHeight) override;
  // One panel per active world-space canvas, in the order they were enabled; laid out here,
  // so their elements are placed only when something draws them, and only when something
  // below the canvas changed since the list last got its items (see UpdateWorldRecord).
  void BuildWorldDrawList(WorldUiDrawList& list) override;

  // Runs `call` at the start of the next frame's pointer processing if `owner` still
  // exists then. Elements use it for what they announce while being switched off: the
  // object may be on its way out (a scene unload, the world's end), and listeners must not
  // be called into a world that is being torn down.
  void Post(const SceneObject& owner, std::function<void()> call);

  // Canvases call these from their enable / disable hooks, and the last when a registered
  // canvas changes between the screen and the world (it was in the list of `from`).
  void Register(Canvas* canvas);
  void Unregister(Canvas* canvas);
  void RenderModeChanged(Canvas* canvas, CanvasRenderMode from);
  // What it holds on to between frames (a scene reload must give all of it back).
  size_t CanvasCount() const { return screenCanvases_.canvases.size() + worldCanvases_.canvases.size(); }
  size_t PostedCount() const { return posted_.size(); }
  size_t PointerCount() const { return pointers_.size(); }
  World& GetWorld() const { return world_; }

 private:
  struct Entry {
    Graphic* graphic = nullptr;  // or
    InputField* field = nullptr;  // its caret, drawn after the field's children
    RectTransform::Frame frame;
    UiMatrix inverse;
    bool invertible = false;
  };
  struct CanvasSpan {
    Canvas* canvas;
    size_t first, count;
  };
  struct PointerState {
    int id = 0;
    bool down = false;
    bool released = false;  // lifted this frame; dropped at the next
    bool over = false;
    bool pressedOnInterface = false;
    bool dragging = false;
    bool eligibleForClick = false;
    bool useDragThreshold = true;
    Vec2 position, delta, pressPosition;
    ObjectHandle hover, pressRaw, press, drag;
  };

  void ProcessFrameNow();
  void Visit(SceneObject& object, const RectTransform::Frame& parent, bool isRoot, std::vector<Entry>& out);
  // Brings the record of what a root canvas's layout and panel depend on up to date; false
  // when anything in it changed (or there was none). Screen canvases leave their images'
  // materials out: the renderer repaints those without a new layout.
  bool UpdateRecord(Canvas& canvas, bool withMaterials);
  // True only when UpdateRecord would find nothing changed, told from the record's own order
  // (its objects' fields are read independently of each other, not child after child); false
  // also when it cannot tell (an object freed since, a time-driven canvas).
  bool RecordHolds(const Canvas& canvas, bool withMaterials) const;
  // Whether the canvas must be laid out again (UpdateRecord, skipped while it keeps changing).
  bool RecordChanged(Canvas& canvas, bool withMaterials);
  // IsRootCanvas, asked again only when the objects above or their behaviours changed.
  static bool IsKnownRoot(Canvas& canvas);
  // Registered canvases in the order they were enabled (null: unregistered since), the
  // screen's apart from the world's: a layout pass reads only the few screen canvases while
  // health bars come and go by the hundred. A canvas's registryIndex_ is its place in the
  // list of its render mode.
  struct CanvasList {
    std::vector<Canvas*> canvases;
    size_t holes = 0;
  };
  CanvasList& ListOf(CanvasRenderMode mode);
  static void Compact(CanvasList& list);
  // The screen a draw list is made for (Input's when the renderer gives none).
  static Vec2 DrawScreen(int screenWidth, int screenHeight);
  static void Populate(UiDrawList& list, const Entry* entries, size_t count);
  // Indices of the layout's entries whose element covers `pixels`, topmost first.
  const std::vector<uint32_t>& EntriesUnder(Vec2 pixels);
  PointerState* Find(int id);
  PointerState& FindOrAdd(int id);
  void Press(PointerState& p, Vec2 position);
  void Move(PointerState& p, Vec2 position);
  void Release(PointerState& p, Vec2 position, bool allowClick);
  void Hover(PointerState& p, Vec2 position);
  PointerEventData MakeData(const PointerState& p) const;
  SceneObject* Resolve(ObjectHandle h) const { return world_.Resolve(h); }

  World& world_;
  CanvasList screenCanvases_, worldCanvases_;
  std::vector<Entry> entries_;       // screen-space canvases only: what pointers can hit
  std::vector<Entry> nextEntries_;   // the pass being made; entries_ (the last one) is copied
                                     // from for unchanged canvases
  uint64_t layoutPass_ = 0;
  bool entriesReusable_ = false;     // no object freed since the previous pass
  uint64_t freeEpoch_ = 0;           // objects freed in the world while this system stood
  uint64_t entriesVersion_ = 0;      // raised whenever entries_ changes
  // The last EntriesUnder answer, for the entries_ of entriesVersion.
  struct HitCache {
    bool valid = false;
    uint64_t entriesVersion = 0;
    Vec2 pixels;
    std::vector<uint32_t> under;
  };
  HitCache hitCache_;
  std::vector<Entry> worldEntries_;  // scratch of one world-space canvas
  std::vector<CanvasSpan> spans_;
  std::vector<Canvas*> roots_;  // scratch of a layout pass
  bool entriesValid_ = false;
  std::vector<PointerState> pointers_;
  std::vector<Touch> gameTouches_;
  struct Posted {
    ObjectHandle owner;
    std::function<void()> call;
  };
  std::vector<Posted> posted_;
  ObjectHandle selected_;
  float dragThreshold_ = kDefaultDragThreshold;
  Vec2 screen_;
  int64_t processedFrame_ = -2;
  const Canvas* leader_ = nullptr;  // the canvas whose hook last processed a frame's pointers
  int64_t leaderFrame_ = -2;        // the frame it did so in
  void WakeCanvases();
  int64_t drawLayoutFrame_ = -2;
  bool processing_ = false;
  uint64_t nextSequence_ = 1;
};

}  // namespace engine
