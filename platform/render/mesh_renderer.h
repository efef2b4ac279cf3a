// Draws a mesh with the object's transform. Instances that share a mesh and material
// settings (all but "_Color", which travels per instance) are drawn in one call.
#pragma once

#include <memory>

#include "platform/render/mesh.h"
#include "platform/render/render_component.h"

namespace engine {

class MeshRenderer : public RenderComponent {
 public:
  MeshRenderer() = default;
  MeshRenderer(std::shared_ptr<const Mesh> mesh, std::shared_ptr<Material> material) : mesh_(std::move(mesh)) {
    SetSharedMaterial(std::move(material));
  }
  const std::shared_ptr<const Mesh>& GetMesh() const { return mesh_; }
  void SetMesh(std::shared_ptr<const Mesh> mesh) { mesh_ = std::move(mesh); }
  ShaderKind DefaultShader() const override { return ShaderKind::Lit; }

 private:
  std::shared_ptr<const Mesh> mesh_;
};

}  // namespace engine
