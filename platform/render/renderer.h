// The rendering system of a world: in the render phase it draws every active camera (by
// depth, each into its viewport, only the layers of its culling mask) and then the
// interface draw list over the whole screen. It batches mesh instances by mesh and
// material settings and builds lines, trails, sprites and particles into one vertex
// stream per (shader, texture), so draw calls stay few however many objects move.
//
// The backend decides whether anything is drawn (headless counts only); the counts in
// Stats() are the same for both.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/render_backend.h"
#include "platform/render/render_component.h"
#include "platform/render/screen_ui_builder.h"
#include "platform/render/ui_draw_list.h"
#include "platform/render/world_ui_builder.h"
#include "platform/render/world_ui_draw_list.h"
#include "platform/scene/world.h"

namespace engine {

class Camera;
class GlyphAtlas;
class MeshRenderer;

struct RenderStats {
  int drawCalls = 0;         // mesh + world + world-interface + interface batches
  int meshBatches = 0;
  int worldBatches = 0;
  int worldInterfaceBatches = 0;
  int interfaceBatches = 0;
  int views = 0;
  int meshInstances = 0;     // drawn after culling, summed over views
  int culledInstances = 0;
  int worldVertices = 0;
  int interfaceVertices = 0;
  int worldPanels = 0;        // world-space canvases drawn, summed over views
  int culledWorldPanels = 0;
  int rebuiltWorldPanels = 0;  // world-space canvases laid out and tessellated again this frame
  int rebuiltCanvases = 0;     // screen canvases laid out and tessellated again this frame
  int repaintedCanvases = 0;   // screen canvases kept but repainted for their images' materials
  int worldInterfaceVertices = 0;
};

class Renderer : public System {
 public:
  // nullptr: a headless backend of 1280 × 720.
  explicit Renderer(std::unique_ptr<RenderBackend> backend = nullptr);
  ~Renderer() override;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Joins the world's frame and takes up the cameras and components of objects that exist
  // already (later ones register themselves when enabled).
  void Attach(World& world);
  void Detach(World& world);

  void Render(World& world) override;

  // Off: the render phase only follows the screen size. Every registration stays as it is
  // and Stats() reads zero; nothing is culled, batched or built, and the backend is not
  // called. Turned on again, the next frame is built from nothing, as after a scene load.
  void SetDrawsFrames(bool draws);
  bool DrawsFrames() const { return drawsFrames_; }

  RenderBackend& Backend() { return *backend_; }
  void SetBackend(std::unique_ptr<RenderBackend> backend);
  // Pixel size of the frames (follows Input's screen size when that is set).
  int ScreenWidth() const { return backend_->TargetWidth(); }
  int ScreenHeight() const { return backend_->TargetHeight(); }
  const RenderStats& Stats() const { return stats_; }

  // Writes the last drawn frame to a PNG; false (and an error line) when the backend has
  // no pixels or the file cannot be written.
  bool SaveScreenshot(const std::string& path);

  // The glyph atlas text is drawn from (null when no font could be loaded: text is then
  // skipped and layout uses the approximate metrics). DejaVu Sans is loaded at creation.
  GlyphAtlas* Atlas() { return atlas_.get(); }
  bool LoadFont(const std::string& path);

  // The interface to draw; unset: the world's system implementing UiDrawSource.
  void SetInterfaceSource(UiDrawSource* source) { interfaceSource_ = source; }
  // What a source that keeps nothing across frames gave (or, with no source, what to draw).
  UiDrawList& InterfaceList() { return uiList_; }
  // The screen canvases of the last frame from a source that keeps them (the EventSystem).
  const WorldUiDrawList& RetainedInterfaceList() const { return screenUiList_; }
  // The world-space canvases of the last frame (built before the cameras draw; panels whose
  // canvases did not change keep their items from earlier frames).
  WorldUiDrawList& WorldInterfaceList() { return worldUiList_; }

  void SetLight(Vec3 direction, Color color, Color ambient);

  // Called by the components themselves.
  void Register(RenderComponent* component);
  void Unregister(RenderComponent* component);
  void Register(Camera* camera);
  void Unregister(Camera* camera);
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  int CameraCount() const { return static_cast<int>(cameras_.size()); }

  // The default material of each shader kind (white).
  const std::shared_ptr<Material>& DefaultMaterial(ShaderKind kind);

 private:
  void DrawView(Camera& camera, int screenWidth, int screenHeight);
  void DrawInterface(World& world, int screenWidth, int screenHeight);
  void DrawInterfaceBatches(const std::vector<InterfaceVertex>& vertices, const std::vector<InterfaceBatch>& batches);
  void PrepareWorldInterface(World& world);
  UiDrawSource* InterfaceSource(World& world);
  void TakeUp(SceneObject& object);

  static constexpr size_t kNoBucket = static_cast<size_t>(-1);
  struct InstanceBucket {
    const Mesh* mesh;
    const Material* material;
    std::vector<MeshInstance> instances;
    bool used;
    size_t nextSameKey;  // the next bucket whose key is the same (a collision), or kNoBucket
  };

  std::unique_ptr<RenderBackend> backend_;
  bool drawsFrames_ = true;
  std::unique_ptr<GlyphAtlas> atlas_;
  std::vector<RenderComponent*> components_;
  std::vector<Camera*> cameras_;
  std::vector<std::shared_ptr<Material>> defaults_;
  UiDrawSource* interfaceSource_ = nullptr;
  UiDrawList uiList_;
  WorldUiDrawList worldUiList_;
  WorldUiBuilder worldUi_;
  WorldUiDrawList screenUiList_;
  ScreenUiBuilder screenUi_;
  RenderStats stats_;
  RenderView lightTemplate_;

  // Per-frame scratch, kept to avoid allocations.
  std::vector<Camera*> cameraOrder_;
  uint64_t seenActivation_ = 0;
  std::unordered_map<uint64_t, size_t> bucketIndex_;
  std::vector<InstanceBucket> buckets_;
  WorldGeometryBuilder geometry_;
  std::vector<WorldVertex> worldVertices_;
  std::vector<InterfaceVertex> uiVertices_;
  std::vector<InterfaceBatch> uiBatches_;
};

}  // namespace engine
