// Base of everything the Renderer draws from a scene object (mesh renderers, lines,
// trails, sprites, particles). A component registers with the world's Renderer while it
// is active and enabled, and is drawn by the cameras whose culling mask has its layer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/vector.h"
#include "platform/render/material.h"
#include "platform/render/render_backend.h"
#include "platform/scene/behaviour.h"

namespace engine {

class MeshRenderer;
class Renderer;

// What a component needs of the camera it is being drawn for.
struct CameraFrame {
  Vec3 position;
  Vec3 right, up, forward;
};

// Collects camera-facing triangles by (shader, texture); each bucket becomes one draw.
class WorldGeometryBuilder {
 public:
  std::vector<WorldVertex>& Bucket(ShaderKind shader, const Texture* texture);
  // a, b, c, d counter-clockwise as seen by the camera.
  static void AddQuad(std::vector<WorldVertex>& out, const WorldVertex& a, const WorldVertex& b,
                      const WorldVertex& c, const WorldVertex& d);
  void Clear();

  struct Entry {
    ShaderKind shader;
    const Texture* texture;
    std::vector<WorldVertex> vertices;
  };
  std::vector<Entry>& Entries() { return entries_; }

 private:
  std::vector<Entry> entries_;
};

class RenderComponent : public Behaviour {
 public:
  // The shared material (null: the Renderer's default for this kind of component).
  const std::shared_ptr<Material>& SharedMaterial() const { return material_; }
  void SetSharedMaterial(std::shared_ptr<Material> material) {
    material_ = std::move(material);
    ownsMaterial_ = false;
  }
  // This component's own copy of its material, made on the first call; later changes
  // affect only this component.
  Material& GetMaterial();

  void OnEnable() override;
  void OnDisable() override;

  // Camera-facing geometry for one camera; mesh renderers draw through instancing instead.
  virtual void AppendGeometry(WorldGeometryBuilder& /*out*/, const CameraFrame& /*camera*/) {}
  virtual ShaderKind DefaultShader() const { return ShaderKind::Line; }

 protected:
  // Texture to draw with: the material's main texture, else `fallback`.
  const Texture* DrawTexture(const Texture* fallback = nullptr) const;
  Color MaterialColor() const { return material_ ? material_->MainColor() : Color::White(); }

 private:
  friend class Renderer;
  std::shared_ptr<Material> material_;
  bool ownsMaterial_ = false;
  Renderer* renderer_ = nullptr;
  int registryIndex_ = -1;
  // Set at registration, so the draw loop tells mesh renderers apart without a cast per view.
  MeshRenderer* asMesh_ = nullptr;
  // The batch key and instance colour of the mesh and material last drawn, by their ids and
  // the material's version: looking the material's settings up for every instance in every
  // view is wasted.
  struct BatchKeyCache {
    uint64_t mesh = 0, material = 0;
    uint32_t version = 0;
    uint64_t key = 0;
    Color color;
  } batchKey_;
};

}  // namespace engine
