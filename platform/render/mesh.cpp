#include "platform/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "platform/core/log.h"

namespace engine {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

int ClampSegments(int s) { return std::clamp(s, 3, 64); }

struct Builder {
  std::vector<MeshVertex> v;
  std::vector<uint32_t> i;

  uint32_t Add(Vec3 p, Vec3 n, Vec2 uv) {
    v.push_back({p, n, uv, Color::White()});
    return static_cast<uint32_t>(v.size() - 1);
  }
  void Tri(uint32_t a, uint32_t b, uint32_t c) { i.insert(i.end(), {a, b, c}); }
  // Counter-clockwise seen from the side the normal points to.
  void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    uint32_t ia = Add(a, n, {0, 0}), ib = Add(b, n, {1, 0}), ic = Add(c, n, {1, 1}), id = Add(d, n, {0, 1});
    Tri(ia, ib, ic);
    Tri(ia, ic, id);
  }
  std::shared_ptr<Mesh> Finish() {
    auto m = std::make_shared<Mesh>();
    m->Set(std::move(v), std::move(i));
    return m;
  }
};

// A surface of revolution about y from a profile of (radius, y) points, bottom to top.
std::shared_ptr<Mesh> Revolve(const std::vector<Vec2>& profile, int segments, bool capBottom, bool capTop) {
  Builder b;
  const int rings = static_cast<int>(profile.size());
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s <= segments; ++s) {
      float a = 2 * kPi * s / segments;
      Vec3 dir{std::sin(a), 0, std::cos(a)};
      Vec3 p{dir.x * profile[r].x, profile[r].y, dir.z * profile[r].x};
      // Normal from the profile's slope.
      Vec2 prev = profile[std::max(r - 1, 0)], next = profile[std::min(r + 1, rings - 1)];
      Vec2 t = next - prev;
      Vec3 n = Vec3{dir.x * t.y, -t.x, dir.z * t.y}.Normalized();
      b.Add(p, n, {static_cast<float>(s) / segments, static_cast<float>(r) / (rings - 1)});
    }
  }
  for (int r = 0; r + 1 < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      uint32_t a = r * (segments + 1) + s, c = a + segments + 1;
      b.Tri(a, a + 1, c + 1);
      b.Tri(a, c + 1, c);
    }
  auto cap = [&](float radius, float y, bool up) {
    if (radius <= 0) return;
    Vec3 n{0, up ? 1.0f : -1.0f, 0};
    uint32_t centre = b.Add({0, y, 0}, n, {0.5f, 0.5f});
    uint32_t first = static_cast<uint32_t>(b.v.size());
    for (int s = 0; s <= segments; ++s) {
      float a = 2 * kPi * s / segments;
      b.Add({std::sin(a) * radius, y, std::cos(a) * radius}, n, {0.5f + std::sin(a) * 0.5f, 0.5f + std::cos(a) * 0.5f});
    }
    for (int s = 0; s < segments; ++s) {
      if (up) b.Tri(centre, first + s, first + s + 1);
      else b.Tri(centre, first + s + 1, first + s);
    }
  };
  if (capBottom) cap(profile.front().x, profile.front().y, false);
  if (capTop) cap(profile.back().x, profile.back().y, true);
  return b.Finish();
}

}  // namespace

uint64_t Mesh::NextId() {
  static uint64_t next = 1;
  return next++;
}

std::shared_ptr<Mesh> Mesh::Deferred(std::function<std::shared_ptr<const Mesh>()> make) {
  auto m = std::make_shared<Mesh>();
  m->make_ = std::move(make);
  return m;
}

void Mesh::RunMake() const {
  const auto make = std::move(make_);
  make_ = nullptr;
  const std::shared_ptr<const Mesh> built = make();
  if (!built) return;
  vertices_ = built->Vertices();
  indices_ = built->Indices();
  boundsMin_ = built->boundsMin_;
  boundsMax_ = built->boundsMax_;
}

void Mesh::Set(std::vector<MeshVertex> vertices, std::vector<uint32_t> indices) {
  make_ = nullptr;
  indices.resize(indices.size() / 3 * 3);
  size_t kept = 0;
  for (size_t t = 0; t < indices.size(); t += 3) {
    if (indices[t] >= vertices.size() || indices[t + 1] >= vertices.size() || indices[t + 2] >= vertices.size())
      continue;
    std::copy(indices.begin() + t, indices.begin() + t + 3, indices.begin() + kept);
    kept += 3;
  }
  if (kept != indices.size()) {
    Log::Warning("Mesh: " + std::to_string((indices.size() - kept) / 3) + " triangles with bad indices dropped");
    indices.resize(kept);
  }
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  boundsMin_ = boundsMax_ = Vec3{};
  if (!vertices_.empty()) {
    boundsMin_ = boundsMax_ = vertices_[0].position;
    for (const auto& v : vertices_) {
      boundsMin_ = Vec3::Min(boundsMin_, v.position);
      boundsMax_ = Vec3::Max(boundsMax_, v.position);
    }
  }
  ++version_;
}

std::shared_ptr<Mesh> Mesh::Box(Vec3 size) {
  Vec3 h = size * 0.5f;
  Builder b;
  b.Quad({h.x, -h.y, h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z}, {1, 0, 0});
  b.Quad({-h.x, -h.y, -h.z}, {-h.x, -h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, h.y, -h.z}, {-1, 0, 0});
  b.Quad({-h.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z}, {0, 1, 0});
  b.Quad({-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {-h.x, -h.y, h.z}, {0, -1, 0});
  b.Quad({-h.x, -h.y, h.z}, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}, {0, 0, 1});
  b.Quad({h.x, -h.y, -h.z}, {-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {h.x, h.y, -h.z}, {0, 0, -1});
  return b.Finish();
}

std::shared_ptr<Mesh> Mesh::Sphere(float radius, int segments) {
  segments = ClampSegments(segments);
  int rings = std::max(segments / 2, 2);
  std::vector<Vec2> profile;
  for (int r = 0; r <= rings; ++r) {
    float a = -kPi / 2 + kPi * r / rings;
    profile.push_back({std::cos(a) * radius, std::sin(a) * radius});
  }
  profile.front().x = 0;
  profile.back().x = 0;
  return Revolve(profile, segments, false, false);
}

std::shared_ptr<Mesh> Mesh::Capsule(float radius, float height, int segments) {
  segments = ClampSegments(segments);
  height = std::max(height, 2 * radius);
  float half = height / 2 - radius;
  int quarter = std::max(segments / 4, 2);
  std::vector<Vec2> profile;
  for (int r = 0; r <= quarter; ++r) {
    float a = -kPi / 2 + (kPi / 2) * r / quarter;
    profile.push_back({std::cos(a) * radius, -half + std::sin(a) * radius});
  }
  for (int r = 0; r <= quarter; ++r) {
    float a = (kPi / 2) * r / quarter;
    profile.push_back({std::cos(a) * radius, half + std::sin(a) * radius});
  }
  profile.front().x = 0;
  profile.back().x = 0;
  return Revolve(profile, segments, false, false);
}

std::shared_ptr<Mesh> Mesh::Cylinder(float radius, float height, int segments) {
  return Revolve({{radius, -height / 2}, {radius, height / 2}}, ClampSegments(segments), true, true);
}

std::shared_ptr<Mesh> Mesh::Cone(float radius, float height, int segments) {
  return Revolve({{radius, -height / 2}, {0, height / 2}}, ClampSegments(segments), true, false);
}

std::shared_ptr<Mesh> Mesh::Plane(Vec2 size) {
  Builder b;
  Vec2 h = size * 0.5f;
  b.Quad({-h.x, 0, h.y}, {h.x, 0, h.y}, {h.x, 0, -h.y}, {-h.x, 0, -h.y}, {0, 1, 0});
  return b.Finish();
}

std::shared_ptr<Mesh> Mesh::Merge(const std::vector<Part>& parts) {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;
  for (const Part& part : parts) {
    if (!part.mesh) continue;
    uint32_t base = static_cast<uint32_t>(vertices.size());
    for (MeshVertex v : part.mesh->Vertices()) {
      v.position = part.transform.MultiplyPoint3x4(v.position);
      v.normal = part.transform.MultiplyVector(v.normal).Normalized();
      v.color = v.color * part.color;
      vertices.push_back(v);
    }
    for (uint32_t i : part.mesh->Indices()) indices.push_back(base + i);
  }
  auto m = std::make_shared<Mesh>();
  m->Set(std::move(vertices), std::move(indices));
  return m;
}

}  // namespace engine
