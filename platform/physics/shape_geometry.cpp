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

float SegmentBoxDistanceSquared(Vec3 p0, Vec3 p1, Vec3 h, float* closestParam) {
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
  float best = distance2(0), bestT = 0;
  auto consider = [&](float t) {
    float d2 = distance2(t);
    if (d2 < best) {
      best = d2;
      bestT = t;
    }
  };
  for (int k = 0; k + 1 < n; ++k) {
    float t0 = cuts[k], t1 = cuts[k + 1];
    consider(t1);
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
    if (qa > 0) consider(std::clamp(-qb / (2 * qa), t0, t1));
  }
  if (closestParam) *closestParam = bestT;
  return best;
}

namespace {

// First time of contact of two oriented boxes in relative linear motion: the separating
// axis test with each axis' overlap turned into a time interval.
bool SweepBoxBox(const WorldShape& a, Vec3 dir, float distance, const WorldShape& b, float tolerance, float& time,
                 Vec3& normal) {
  float enter = -1e30f, exit = 1e30f;
  Vec3 enterAxis = -dir;
  const float ea[3] = {a.halfExtents.x, a.halfExtents.y, a.halfExtents.z};
  const float eb[3] = {b.halfExtents.x, b.halfExtents.y, b.halfExtents.z};
  Vec3 d = b.center - a.center;
  auto axisTest = [&](Vec3 axis) {
    float len2 = axis.SqrLength();
    if (len2 < 1e-8f) return true;  // parallel edges: the face axes decide
    Vec3 l = axis / std::sqrt(len2);
    float ra = 0, rb = 0;
    for (int i = 0; i < 3; ++i) {
      ra += ea[i] * std::fabs(Vec3::Dot(a.axes[i], l));
      rb += eb[i] * std::fabs(Vec3::Dot(b.axes[i], l));
    }
    float r = ra + rb + tolerance;
    float s0 = Vec3::Dot(d, l);         // b's centre seen from a, along l
    float v = -Vec3::Dot(dir, l);       // a moves along dir, so b drifts back
    if (std::fabs(v) < 1e-9f) return std::fabs(s0) <= r;
    float t0 = (-r - s0) / v, t1 = (r - s0) / v;
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > enter) {
      enter = t0;
      // b meets a on the side of l where b's centre lies when they meet.
      float side = s0 + v * t0;
      enterAxis = side > 0 ? -l : l;
    }
    exit = std::min(exit, t1);
    return enter <= exit;
  };
  for (int i = 0; i < 3; ++i)
    if (!axisTest(a.axes[i]) || !axisTest(b.axes[i])) return false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (!axisTest(Vec3::Cross(a.axes[i], b.axes[j]))) return false;
  if (exit < 0 || enter > distance) return false;
  time = std::max(enter, 0.0f);
  normal = enterAxis;
  return true;
}

}  // namespace

bool SweepBox(const WorldShape& box, Vec3 dir, float distance, const WorldShape& target, float tolerance, float& time,
              Vec3& point, Vec3& normal) {
  auto boxAt = [&](float t) {
    WorldShape moved = box;
    moved.center = box.center + dir * t;
    return moved;
  };
  if (target.type == ShapeType::Box) {
    if (!SweepBoxBox(box, dir, distance, target, tolerance, time, normal)) return false;
    WorldShape at = boxAt(time);
    point = target.ClosestPoint(at.ClosestPoint(target.center));
    return true;
  }
  // Sphere or capsule: the distance from its core segment to the moving box is convex in
  // the travelled distance and shrinks at most as fast as the box moves, so stepping by
  // the current gap never passes the first contact (conservative advancement).
  Vec3 p0 = target.SegmentStart(), p1 = target.SegmentEnd();
  auto local = [&](Vec3 p, float t) {
    Vec3 q = p - (box.center + dir * t);
    return Vec3{Vec3::Dot(q, box.axes[0]), Vec3::Dot(q, box.axes[1]), Vec3::Dot(q, box.axes[2])};
  };
  auto gap = [&](float t, float* param) {
    return std::sqrt(SegmentBoxDistanceSquared(local(p0, t), local(p1, t), box.halfExtents, param)) - target.radius;
  };
  float param = 0;
  float t = 0, g = gap(0, &param);
  bool found = g <= tolerance, passed = false;
  for (int i = 0; i < 16 && !found && !passed; ++i) {
    float next = t + g;
    if (next > distance) {
      passed = true;  // out of reach within the path
      break;
    }
    float gNext = gap(next, &param);
    // Convex: once the gap grows again the closest approach is behind, and the steps
    // never jump over a contact.
    passed = gNext >= g;
    t = next;
    g = gNext;
    found = g <= tolerance;
  }
  if (!found && !passed) {
    // Grazing paths converge slowly: look for the closest approach on what is left of the
    // path, then for the first point within reach before it.
    const float kGolden = 0.381966f;
    float lo = t, hi = distance;
    for (int i = 0; i < 40; ++i) {
      float m1 = lo + (hi - lo) * kGolden, m2 = hi - (hi - lo) * kGolden;
      if (gap(m1, nullptr) < gap(m2, nullptr))
        hi = m2;
      else
        lo = m1;
    }
    float closest = 0.5f * (lo + hi);
    if (gap(closest, nullptr) <= tolerance) {
      float before = t, after = closest;
      for (int i = 0; i < 40; ++i) {
        float mid = 0.5f * (before + after);
        (gap(mid, nullptr) <= tolerance ? after : before) = mid;
      }
      t = after;
      g = gap(t, &param);
      found = true;
    }
  }
  if (!found) return false;
  time = t;
  Vec3 q = Vec3::Lerp(p0, p1, param);
  WorldShape at = boxAt(t);
  Vec3 onBox = at.ClosestPoint(q);
  Vec3 out = onBox - q;
  normal = out.SqrLength() > 1e-12f ? out.Normalized() : -dir;
  point = q + normal * target.radius;
  return true;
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

namespace {

// Ray against a sphere; false when it misses or starts inside.
bool RaySphere(Vec3 center, float radius, Vec3 o, Vec3 d, float& t) {
  Vec3 m = o - center;
  float c = m.SqrLength() - radius * radius;
  if (c < 0) return false;
  float b = Vec3::Dot(m, d);
  if (b > 0) return false;  // outside and pointing away
  float disc = b * b - c;
  if (disc < 0) return false;
  t = -b - std::sqrt(disc);
  return true;
}

}  // namespace

bool RayShape(const WorldShape& s, Vec3 origin, Vec3 dir, float maxDistance, float& distance, Vec3& normal) {
  if (s.type == ShapeType::Box) {
    Vec3 o = ToLocal(s, origin);
    Vec3 d{Vec3::Dot(dir, s.axes[0]), Vec3::Dot(dir, s.axes[1]), Vec3::Dot(dir, s.axes[2])};
    float enter = -1e30f, exit = 1e30f;
    int enterAxis = -1;
    for (int i = 0; i < 3; ++i) {
      float oi = Component(o, i), di = Component(d, i), hi = Component(s.halfExtents, i);
      if (std::fabs(di) < 1e-12f) {
        if (oi < -hi || oi > hi) return false;
        continue;
      }
      float t0 = (-hi - oi) / di, t1 = (hi - oi) / di;
      if (t0 > t1) std::swap(t0, t1);
      if (t0 > enter) {
        enter = t0;
        enterAxis = i;
      }
      exit = std::min(exit, t1);
      if (enter > exit) return false;
    }
    if (enter < 0 || enter > maxDistance || enterAxis < 0) return false;  // behind, inside or too far
    distance = enter;
    normal = s.axes[enterAxis] * (Component(d, enterAxis) > 0 ? -1.0f : 1.0f);
    return true;
  }
  Vec3 a = s.SegmentStart(), b = s.SegmentEnd();
  if (PointSegmentDistanceSquared(origin, a, b) < s.radius * s.radius) return false;  // inside
  float best = 1e30f;
  Vec3 bestNormal;
  // The side of the capsule: an infinite cylinder, kept where it lies between the caps.
  Vec3 axis = b - a;
  float len2 = axis.SqrLength();
  if (len2 > 1e-12f) {
    Vec3 m = origin - a;
    float md = Vec3::Dot(m, axis), nd = Vec3::Dot(dir, axis);
    float qa = len2 - nd * nd;
    float qb = len2 * Vec3::Dot(m, dir) - md * nd;
    float qc = len2 * (m.SqrLength() - s.radius * s.radius) - md * md;
    if (qa > 1e-12f) {
      float disc = qb * qb - qa * qc;
      if (disc >= 0) {
        float t = (-qb - std::sqrt(disc)) / qa;
        float along = md + t * nd;
        if (t >= 0 && along >= 0 && along <= len2) {
          best = t;
          Vec3 p = origin + dir * t;
          Vec3 onAxis = a + axis * (along / len2);
          bestNormal = (p - onAxis).Normalized();
        }
      }
    }
  }
  for (Vec3 cap : {a, b}) {
    float t;
    if (RaySphere(cap, s.radius, origin, dir, t) && t < best) {
      best = t;
      bestNormal = (origin + dir * t - cap).Normalized();
    }
  }
  if (best > maxDistance) return false;
  distance = best;
  normal = bestNormal;
  return true;
}

}  // namespace engine
