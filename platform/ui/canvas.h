// A canvas is a display layer: the root of a tree of interface elements, drawn over the
// cameras in sort order and switched on or off as a whole (SetEnabled). A switched-off
// canvas, or one whose object is inactive, is neither drawn nor hit by pointers — nor is
// anything below it, nested canvases included.
//
// A root canvas covers the screen (overlay) or the viewport of a camera given to it
// (camera mode); its scale comes from a CanvasScaler on the same object. A canvas below
// another one is a switch for its subtree and draws in its parent's order.
//
// A world-space root canvas is a panel in the scene instead (health bars over units): its
// rectangle is its RectTransform's size in its own units around its object's position,
// the object's scale turns units into world units, and every camera whose culling mask has
// the object's layer draws it, turned to face that camera (or along the object's own axes,
// SetFacesCamera(false)), hidden behind what stands in front of it. Its elements take no
// pointer input. Set the mode before placing the object: switching a canvas that was
// already fitted to the screen puts its object back at its parent's origin, unscaled.
//
// Canvases also drive the interface input: their per-frame hook runs first of all
// (kExecutionOrder below) and has the EventSystem process this frame's pointers, so game
// behaviours see pointer-over-interface answers for the current frame. The first canvas to do so leads;
// the others' hooks find the work done and sleep while it leads (EventSystem::ProcessFrameFor).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/ui/rect_transform.h"

namespace engine {

class EventSystem;
class CanvasScaler;
class Camera;
class Material;

enum class CanvasRenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

class Canvas : public Behaviour {
 public:
  static constexpr int kExecutionOrder = -30000;

  int SortOrder() const { return sortOrder_; }
  void SetSortOrder(int order) { sortOrder_ = order; }
  CanvasRenderMode RenderMode() const { return renderMode_; }
  void SetRenderMode(CanvasRenderMode mode);
  // World space: turned to face each camera (the default), or along its object's axes.
  bool FacesCamera() const { return facesCamera_; }
  void SetFacesCamera(bool on) { facesCamera_ = on; }
  // Camera mode: the canvas covers the viewport of its camera (followed as it changes, as
  // when the view is fitted to 16:9); overlay canvases are drawn above every camera-mode
  // canvas. Without a live camera the fixed normalised viewport below is used.
  Camera* WorldCamera() const;
  void SetWorldCamera(Camera* camera);
  UiRect CameraViewport() const;
  void SetCameraViewport(UiRect normalised);
  // Screen pixels per interface unit when there is no CanvasScaler (> 0).
  float ScaleFactor() const { return scaleFactor_; }
  void SetScaleFactor(float factor);

  // No other canvas above it in the hierarchy.
  bool IsRootCanvas() const;
  // A root canvas in world space (a nested one is a switch like any other).
  bool IsWorldSpaceRoot() const { return renderMode_ == CanvasRenderMode::WorldSpace && IsRootCanvas(); }
  // The screen pixels a root canvas covers, and its scale, for a screen of `screen` pixels.
  UiRect PixelRect(Vec2 screen) const;
  float EffectiveScale(Vec2 screen) const;
  // Refits a root canvas to the screen: its rectangle and its scene object's transform.
  void RefreshFrame(Vec2 screen);

  RectTransform* GetRectTransform() const { return rect_; }
  EventSystem* System() const { return system_; }
  uint64_t Sequence() const { return sequence_; }

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  friend class EventSystem;
  bool TryRegister();
  // EffectiveScale for the pixels PixelRect gave (RefreshFrame has them already).
  float ScaleFor(const UiRect& pixels) const;
  // RefreshFrame's work: drives the element and places the object `o` for those pixels and scale.
  void Fit(SceneObject& o, const UiRect& px, float s);

  // What the EventSystem last saw of a root canvas, to tell whether the layout and the
  // panel it handed the renderer still hold. One node per object below it (itself first,
  // depth first, not below inactive objects) and one per object above it.
  struct WorldNode {
    ObjectHandle handle;
    RectTransform* rect;  // valid while the object with `handle` lives: behaviours stay
    uint32_t moves;       // transform version relative to the canvas's own
    uint32_t content;     // RectTransform::ContentVersion
    uint32_t materialVersion;
    uint16_t behaviours, children;
    bool active;
    // The object itself (valid while no object has been freed since the record was taken),
    // and the index just past its subtree in the record: what lets the EventSystem check a
    // record node by node in storage order instead of walking the objects' children.
    SceneObject* object;
    uint32_t end;
    bool SameAs(const WorldNode& o) const {
      return handle == o.handle && rect == o.rect && moves == o.moves && content == o.content &&
             materialVersion == o.materialVersion && behaviours == o.behaviours && children == o.children &&
             active == o.active;
    }
  };
  struct WorldRecord {
    std::vector<WorldNode> nodes;
    bool valid = false;
    uint64_t freeEpoch = 0;      // the EventSystem's count of freed objects when `nodes` was taken
    bool alwaysRebuild = false;  // time or a layout pass decides what it draws
    uint64_t stamp = 0;          // grows with every change seen
    uint32_t slot = 0;           // where the renderer's list keeps the panel (a hint)
    uint32_t screenSlot = 0;     // the same in the renderer's list of screen canvases
    // The canvas object's TreeChanges() when `nodes` was last known to match the scene
    // (stampValid), and whether any recorded element draws with a material of its own: their
    // property versions are not told to TreeChanges(), so a canvas that compares them is
    // checked whenever it has one.
    uint64_t treeStamp = 0;
    bool stampValid = false;
    bool hasMaterials = false;
    uint8_t changedRuns = 0;     // frames in a row the comparison found a change
    uint8_t uncompared = 0;      // frames still to rebuild without comparing
    std::vector<std::pair<ObjectHandle, uint32_t>> above;  // ancestors and their behaviour counts
    bool aboveKnown = false, root = true;
    // Screen canvases: the frame the screen gave the canvas, and where its layout entries
    // were in the EventSystem's last layout pass.
    RectTransform::Frame rootFrame;
    uint64_t layoutPass = 0;
    size_t entryFirst = 0, entryCount = 0;
  };

  int sortOrder_ = 0;
  CanvasRenderMode renderMode_ = CanvasRenderMode::ScreenSpaceOverlay;
  bool facesCamera_ = true;
  UiRect viewport_{0, 0, 1, 1};
  Camera* camera_ = nullptr;
  ObjectHandle cameraObject_;
  float scaleFactor_ = 1;
  RectTransform* rect_ = nullptr;
  EventSystem* system_ = nullptr;
  uint64_t sequence_ = 0;
  int registryIndex_ = -1;
  WorldRecord world_;
  bool warnedNoSystem_ = false;
  // The first CanvasScaler on the object, looked up again only when its behaviour count
  // changes (behaviours are never taken off, so the first one found stays the first).
  mutable const CanvasScaler* scaler_ = nullptr;
  mutable size_t scalerLookupCount_ = static_cast<size_t>(-1);
  // The last refit, kept when it changed nothing: the same pixels and scale on the same unmoved
  // object and untouched element would change nothing again (a layout pass refits every root
  // canvas twice a frame).
  struct LastFit {
    UiRect pixels;
    float scale = 0;
    uint32_t transformVersion = 0, contentVersion = 0;
    const SceneObject* parent = nullptr;
    bool valid = false;
  };
  LastFit lastFit_;
};

}  // namespace engine
