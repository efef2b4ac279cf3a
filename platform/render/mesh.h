// Triangle meshes made in code: the procedural primitives every model is built from, and
// merged meshes (several primitives baked into one, each placed by a matrix and tinted).
// Shared by std::shared_ptr; a backend uploads a mesh once and again when Version() grows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/matrix.h"
#include "platform/core/vector.h"

namespace engine {

struct MeshVertex {
  Vec3 position;
  Vec3 normal;
  Vec2 uv;
  Color color = Color::White();  // multiplied with the material colour (merged meshes tint parts)
};

class Mesh {
 public:
  Mesh() = default;

  // Primitives centred on the origin; `segments` is clamped to 3..64.
  static std::shared_ptr<Mesh> Box(Vec3 size = {1, 1, 1});
  static std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 16);
  // Along the y axis; `height` is the total height including both caps.
  static std::shared_ptr<Mesh> Capsule(float radius = 0.5f, float height = 2, int segments = 16);
  static std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 2, int segments = 16);
  // Base at y = -height/2, tip at y = +height/2.
  static std::shared_ptr<Mesh> Cone(float radius = 0.5f, float height = 1, int segments = 16);
  // In the xz plane, facing +y.
  static std::shared_ptr<Mesh> Plane(Vec2 size = {10, 10});

  struct Part {
    std::shared_ptr<const Mesh> mesh;
    Mat4 transform;
    Color color = Color::White();
  };
  // One mesh of all parts (null parts are skipped).
  static std::shared_ptr<Mesh> Merge(const std::vector<Part>& parts);
  // A mesh whose contents `make` builds when they are first read (to be drawn or merged), so
  // a model that is never drawn, as in the headless match, is never built.
  static std::shared_ptr<Mesh> Deferred(std::function<std::shared_ptr<const Mesh>()> make);

  const std::vector<MeshVertex>& Vertices() const {
    Build();
    return vertices_;
  }
  const std::vector<uint32_t>& Indices() const {
    Build();
    return indices_;
  }
  int TriangleCount() const { return static_cast<int>(Indices().size() / 3); }
  // Local bounds (for culling).
  Vec3 BoundsMin() const {
    Build();
    return boundsMin_;
  }
  Vec3 BoundsMax() const {
    Build();
    return boundsMax_;
  }

  // Replaces the contents (and a deferred build that has not run); indices that point past the
  // vertices are dropped with a warning.
  void Set(std::vector<MeshVertex> vertices, std::vector<uint32_t> indices);

  uint64_t Id() const { return id_; }
  uint32_t Version() const { return version_; }

 private:
  static uint64_t NextId();
  void Build() const {
    if (make_) RunMake();
  }
  void RunMake() const;
  // The contents are filled in by the deferred build on first read, hence mutable.
  mutable std::function<std::shared_ptr<const Mesh>()> make_;
  mutable std::vector<MeshVertex> vertices_;
  mutable std::vector<uint32_t> indices_;
  mutable Vec3 boundsMin_, boundsMax_;
  uint64_t id_ = NextId();
  uint32_t version_ = 1;
};

}  // namespace engine
