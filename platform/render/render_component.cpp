/*
 * Gives render components their place in the world's Renderer and their own material when asked,
 * and gathers camera-facing triangles into one bucket per shader and texture.
 */
#include "platform/render/render_component.h"

#include "platform/render/renderer.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"

namespace engine {

// The reference holds until a new pair is added, which may move the entries.
std::vector<WorldVertex>& WorldGeometryBuilder::Bucket(ShaderKind shader, const Texture* texture) {
  for (auto& e : entries_)
    if (e.shader == shader && e.texture == texture) return e.vertices;
  entries_.push_back({shader, texture, {}});
  return entries_.back().vertices;
}

void WorldGeometryBuilder::AddQuad(std::vector<WorldVertex>& out, const WorldVertex& a, const WorldVertex& b,
                                   const WorldVertex& c, const WorldVertex& d) {
  out.push_back(a);
  out.push_back(b);
  out.push_back(c);
  out.push_back(a);
  out.push_back(c);
  out.push_back(d);
}

void WorldGeometryBuilder::Clear() {
  // Keep the buckets' storage from frame to frame.
  for (auto& e : entries_) e.vertices.clear();
}

// SetSharedMaterial clears ownsMaterial_, so the next call here copies the newly shared material.
Material& RenderComponent::GetMaterial() {
  if (!ownsMaterial_) {
    material_ = material_ ? std::make_shared<Material>(*material_) : std::make_shared<Material>(DefaultShader());
    ownsMaterial_ = true;
  }
  return *material_;
}

// With no Renderer in the world yet, the component stays unregistered; Renderer::Attach picks it
// up later.
void RenderComponent::OnEnable() {
  if (renderer_) return;
  if (Renderer* r = GetWorld().FindSystem<Renderer>()) r->Register(this);
}

void RenderComponent::OnDisable() {
  if (renderer_) renderer_->Unregister(this);
}

const Texture* RenderComponent::DrawTexture(const Texture* fallback) const {
  if (material_ && material_->MainTexture()) return material_->MainTexture().get();
  return fallback;
}

}  // namespace engine
