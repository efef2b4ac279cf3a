#include "platform/physics/shape_geometry.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
float Component(Vec3 v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

Vec3 ToLocal(const WorldShape& s, Vec3 p) {
  Vec3 d = p - s.center;
  return {Vec3::Dot(d, s.axes[0]), Vec3::Dot(d, s.axes[1]), Vec3::Dot(d, s.axes[2])};
}

Vec3 ToWorld(const WorldShape& s, Vec3 local) {
  return s.center + s.axes[0] * local.x + s.axes[1] * local.y + s.axes[2] * local.z;
}

Vec3 ClosestOnSegment(Vec3 p, Vec3 s0, Vec3 s1) {
  Vec3 d = s1 - s0;
  float len2 = d.SqrLength();
  if (len2 <= 0) return s0;
  float t = std::clamp(Vec3::Dot(p - s0, d) / len2, 0.0f, 1.0f);
  return s0 + d * t;
}

// Separating-axis test of two oriented boxes, widened by `tolerance` on every axis.
bool BoxesTouch(const WorldShape& a, const WorldShape& b, float tolerance) {
  const float ea[3] = {a.halfExtents.x, a.halfExtents.y, a.halfExtents.z};
  const float eb[3] = {b.halfExtents.x, b.halfExtents.y, b.halfExtents.z};
  float r[3][3], absR[3][3];
  // The epsilon keeps near-parallel edge pairs from producing a bogus separating axis.
  constexpr float kParallel = 1e-6f;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      r[i][j] = Vec3::Dot(a.axes[i], b.axes[j]);
      absR[i][j] = std::fabs(r[i][j]) + kParallel;
    }
  Vec3 d = b.center - a.center;
  const float t[3] = {Vec3::Dot(d, a.axes[0]), Vec3::Dot(d, a.axes[1]), Vec3::Dot(d, a.axes[2])};

  for (int i = 0; i < 3; ++i) {
    float rb = eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2];
    if (std::fabs(t[i]) > ea[i] + rb + tolerance) return false;
  }
  for (int j = 0; j < 3; ++j) {
    float ra = ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j];
    float tb = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
    if (std::fabs(tb) > ra + eb[j] + tolerance) return false;
  }
  for (int i = 0; i < 3; ++i) {
    int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      // Axis a_i x b_j; its length is sin of the angle between the two axes.
      float len2 = 1.0f - r[i][j] * r[i][j];
      if (len2 < 1e-8f) continue;  // parallel: covered by the face axes
      float ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
      float rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
      float tl = t[i2] * r[i1][j] - t[i1] * r[i2][j];
      if (std::fabs(tl) > ra + rb + tolerance * std::sqrt(len2)) return false;
    }
  }
  return true;
}

bool BoxCapsuleTouch(const WorldShape& box, const WorldShape& capsule, float tolerance) {
  Vec3 p0 = ToLocal(box, capsule.SegmentStart());
  Vec3 p1 = ToLocal(box, capsule.SegmentEnd());
  float reach = capsule.radius + tolerance;
  return SegmentBoxDistanceSquared(p0, p1, box.halfExtents) <= reach * reach;
}

bool CapsulesTouch(const WorldShape& a, const WorldShape& b, float tolerance) {
  float reach = a.radius + b.radius + tolerance;
  return SegmentSegmentDistanceSquared(a.SegmentStart(), a.SegmentEnd(), b.SegmentStart(), b.SegmentEnd()) <=
         reach * reach;
}

}  // namespace

WorldShape WorldShape::Box(Vec3 center, Vec3 halfExtents, Quat rotation) {
  WorldShape s;
  s.type = ShapeType::Box;
  s.center = center;
  s.halfExtents = Abs(halfExtents);
  s.radius = 0;
  s.SetRotation(rotation);
  return s;
}

WorldShape WorldShape::Sphere(Vec3 center, float radius) {
  WorldShape s;
  s.type = ShapeType::Sphere;
  s.center = center;
  s.radius = std::fabs(radius);
  s.halfExtents = Vec3::One() * s.radius;
  return s;
}

WorldShape WorldShape::Capsule(Vec3 center, float radius, float height, int axis, Quat rotation) {
  WorldShape s;
  s.type = ShapeType::Capsule;
  s.center = center;
  s.radius = std::fabs(radius);
  s.axis = std::clamp(axis, 0, 2);
  s.halfSegment = std::max(0.0f, std::fabs(height) * 0.5f - s.radius);
  s.SetRotation(rotation);
  return s;
}

void WorldShape::SetRotation(Quat rotation) {
  axes[0] = rotation * Vec3::Right();
  axes[1] = rotation * Vec3::Up();
  axes[2] = rotation * Vec3::Forward();
}

Vec3 WorldShape::AabbExtents() const {
  if (type == ShapeType::Box)
    return Abs(axes[0]) * halfExtents.x + Abs(axes[1]) * halfExtents.y + Abs(axes[2]) * halfExtents.z;
  return Abs(axes[axis]) * halfSegment + Vec3::One() * radius;
}

Vec3 WorldShape::ClosestPoint(Vec3 p) const {
  if (type == ShapeType::Box) {
    Vec3 l = ToLocal(*this, p);
    Vec3 c{std::clamp(l.x, -halfExtents.x, halfExtents.x), std::clamp(l.y, -halfExtents.y, halfExtents.y),
           std::clamp(l.z, -halfExtents.z, halfExtents.z)};
    return c == l ? p : ToWorld(*this, c);
  }
  Vec3 q = ClosestOnSegment(p, SegmentStart(), SegmentEnd());
  Vec3 v = p - q;
  float len = v.Length();
  if (len <= radius) return p;
  return q + v * (radius / len);
}

bool ShapesTouch(const WorldShape& a, const WorldShape& b, float tolerance) {
  bool aBox = a.type == ShapeType::Box, bBox = b.type == ShapeType::Box;
  if (aBox && bBox) return BoxesTouch(a, b, tolerance);
  if (aBox) return BoxCapsuleTouch(a, b, tolerance);
  if (bBox) return BoxCapsuleTouch(b, a, tolerance);
  return CapsulesTouch(a, b, tolerance);  // a sphere is a capsule without a segment
}

float SegmentBoxDistanceSquared(Vec3 p0, Vec3 p1, Vec3 h) {
  // The squared distance along the segment is convex and quadratic between the points
  // where the segment crosses a face plane; minimise each piece in closed form.
  Vec3 d = p1 - p0;
  float cuts[8];
  int n = 0;
  cuts[n++] = 0;
  cuts[n++] = 1;
  for (int i = 0; i < 3; ++i) {
    float di = Component(d, i), pi = Component(p0, i), hi = Component(h, i);
    if (di == 0) continue;
    for (float plane : {-hi, hi}) {
      float t = (plane - pi) / di;
      if (t > 0 && t < 1) cuts[n++] = t;
    }
  }
  for (int i = 1; i < n; ++i)  // at most eight values: insertion sort
    for (int k = i; k > 0 && cuts[k] < cuts[k - 1]; --k) std::swap(cuts[k], cuts[k - 1]);
  auto distance2 = [&](float t) {
    float sum = 0;
    for (int i = 0; i < 3; ++i) {
      float x = Component(p0, i) + Component(d, i) * t, hi = Component(h, i);
      float excess = std::fabs(x) - hi;
      if (excess > 0) sum += excess * excess;
    }
    return sum;
  };
  float best = distance2(0);
  for (int k = 0; k + 1 < n; ++k) {
    float t0 = cuts[k], t1 = cuts[k + 1];
    best = std::min(best, distance2(t1));
    if (t1 <= t0) continue;
    // Which side of each slab the piece lies on is fixed inside it; read it at the middle.
    float tm = 0.5f * (t0 + t1), qa = 0, qb = 0;
    for (int i = 0; i < 3; ++i) {
      float pi = Component(p0, i), di = Component(d, i), hi = Component(h, i);
      float x = pi + di * tm;
      float bound = x > hi ? hi : (x < -hi ? -hi : NAN);
      if (std::isnan(bound)) continue;
      // (pi + di t - bound)^2 = di^2 t^2 + 2 di (pi - bound) t + ...
      qa += di * di;
      qb += 2 * di * (pi - bound);
    }
    if (qa > 0) best = std::min(best, distance2(std::clamp(-qb / (2 * qa), t0, t1)));
  }
  return best;
}

float PointSegmentDistanceSquared(Vec3 p, Vec3 s0, Vec3 s1) {
  return (p - ClosestOnSegment(p, s0, s1)).SqrLength();
}

float SegmentSegmentDistanceSquared(Vec3 p0, Vec3 p1, Vec3 q0, Vec3 q1) {
  Vec3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
  float a = d1.SqrLength(), e = d2.SqrLength(), f = Vec3::Dot(d2, r);
  constexpr float kEpsilon = 1e-12f;
  float s = 0, t = 0;
  if (a <= kEpsilon && e <= kEpsilon) return r.SqrLength();
  if (a <= kEpsilon) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    float c = Vec3::Dot(d1, r);
    if (e <= kEpsilon) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      float b = Vec3::Dot(d1, d2), denom = a * e - b * b;
      s = denom > kEpsilon ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  return ((p0 + d1 * s) - (q0 + d2 * t)).SqrLength();
}

}  // namespace engine
