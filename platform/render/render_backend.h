// The one list of operations a graphics backend implements. The Renderer does all the CPU
// work (culling, batching, building vertices) and hands finished batches here, so the
// headless backend and the GL backend see exactly the same calls and the same counts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/matrix.h"
#include "platform/core/vector.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/texture.h"

namespace engine {

// One camera's pass: a pixel viewport of the frame, its matrices and how it clears.
struct RenderView {
  int x = 0, y = 0, width = 0, height = 0;  // pixels, origin bottom-left
  Mat4 view, projection;
  Vec3 cameraPosition;
  bool clearColor = true, clearDepth = true;
  Color background = Color::Black();
  Vec3 lightDirection{0.4f, -0.8f, 0.45f};  // direction the light travels (world)
  Color lightColor{1, 1, 1, 1};
  Color ambient{0.45f, 0.45f, 0.5f, 1};
};

// Per mesh instance: model matrix (column-major) then RGBA tint.
struct MeshInstance {
  float model[16];
  float color[4];
};

// Instances of one mesh drawn with one material's settings (colour comes per instance).
struct MeshBatch {
  const Mesh* mesh = nullptr;
  const Material* material = nullptr;
  const MeshInstance* instances = nullptr;
  int instanceCount = 0;
};

// World-space vertex of lines, trails, sprites and particles (triangles, 3 per triangle).
struct WorldVertex {
  Vec3 position;
  Vec2 uv;
  Color color;
};
struct WorldBatch {
  ShaderKind shader = ShaderKind::Line;
  const Texture* texture = nullptr;  // null: white
  uint32_t firstVertex = 0, vertexCount = 0;
  bool depthWrite = false;
};

// Screen-space vertex of the interface (pixels, origin bottom-left). `local` is the
// position inside the image (0..1 both ways) the icon properties are measured in.
struct InterfaceVertex {
  Vec2 position;
  Vec2 uv;
  Vec2 local;
  Color color;
  Color flashColor;
  float cooldown = -1;  // < 0: no cooldown sweep
  float colorOn = 1;
  float flashAmount = 0;
};
// An interface vertex placed in the world (world-space canvases): drawn inside the current
// view, depth-tested against the scene but not writing depth, with the same icon properties.
struct WorldInterfaceVertex {
  Vec3 position;
  Vec2 uv;
  Vec2 local;
  Color color;
  Color flashColor;
  float cooldown = -1;
  float colorOn = 1;
  float flashAmount = 0;
};
struct InterfaceBatch {
  const Texture* texture = nullptr;  // null: white
  uint32_t firstVertex = 0, vertexCount = 0;
  bool clip = false;
  int clipX = 0, clipY = 0, clipWidth = 0, clipHeight = 0;  // pixels, origin bottom-left
};

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  virtual const char* Name() const = 0;
  // The pixel size frames are drawn at (a window's drawable size, or an offscreen target).
  virtual void SetTargetSize(int width, int height) = 0;
  virtual int TargetWidth() const = 0;
  virtual int TargetHeight() const = 0;

  virtual void BeginFrame() = 0;
  virtual void BeginView(const RenderView& view) = 0;
  virtual void DrawMeshes(const MeshBatch& batch) = 0;
  virtual void DrawWorld(const std::vector<WorldVertex>& vertices, const WorldBatch& batch) = 0;
  // World-space interface of the current view (its clip fields are unused).
  virtual void DrawWorldInterface(const std::vector<WorldInterfaceVertex>& vertices, const InterfaceBatch& batch) = 0;
  // Called once per frame after every view, over the whole target.
  virtual void DrawInterface(const std::vector<InterfaceVertex>& vertices, const InterfaceBatch& batch) = 0;
  virtual void EndFrame() = 0;

  // The last finished frame as RGBA rows from the top down; false when nothing can be read.
  virtual bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) = 0;
};

// Draws nothing; keeps the target size so layouts and viewports match a real run.
class HeadlessRenderBackend : public RenderBackend {
 public:
  HeadlessRenderBackend(int width = 1280, int height = 720) : width_(width), height_(height) {}
  const char* Name() const override { return "headless"; }
  void SetTargetSize(int width, int height) override;
  int TargetWidth() const override { return width_; }
  int TargetHeight() const override { return height_; }
  void BeginFrame() override {}
  void BeginView(const RenderView&) override {}
  void DrawMeshes(const MeshBatch&) override {}
  void DrawWorld(const std::vector<WorldVertex>&, const WorldBatch&) override {}
  void DrawWorldInterface(const std::vector<WorldInterfaceVertex>&, const InterfaceBatch&) override {}
  void DrawInterface(const std::vector<InterfaceVertex>&, const InterfaceBatch&) override {}
  void EndFrame() override {}
  bool ReadPixels(std::vector<uint8_t>&, int&, int&) override { return false; }

 private:
  int width_, height_;
};

// The OpenGL 3.3 core / GLES 3.0 backend, drawing into an offscreen target that is copied
// to the window's framebuffer at the end of the frame (when `presentToWindow`). Needs a
// current GL context whose functions SDL can load; nullptr (and an error line) otherwise.
std::unique_ptr<RenderBackend> CreateGlRenderBackend(int width, int height, bool presentToWindow);

}  // namespace engine
