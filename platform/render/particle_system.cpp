/*
 * Simulates particles on the CPU and turns them into camera-facing quads. Each update puts the
 * bursts in time order, then Simulate ages and moves the living, reports collisions and only then
 * emits, so a newborn starts at age 0 and first moves on the next step. AppendGeometry builds the
 * quads anew for each camera. Once stopped and empty, a system sleeps until it is played, emits or
 * hands out its settings for editing.
 */
#include "platform/render/particle_system.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/scene/scene_object.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"

namespace engine {

// Steps a counter shared by all systems, so the same order of creation gives the same seeds in
// every run.
uint64_t ParticleSystem::NextSeed() {
  static uint64_t seed = 0x9E3779B97F4A7C15ull;
  seed += 0x9E3779B97F4A7C15ull;
  return seed;
}

// The state must not be zero, or the shifts and xors would keep it there; SetRandomSeed therefore
// turns 0 into 1.
float ParticleSystem::Random01() {
  // xorshift64*: cheap, and independent of the game's stream.
  rng_ ^= rng_ >> 12;
  rng_ ^= rng_ << 25;
  rng_ ^= rng_ >> 27;
  uint64_t r = rng_ * 0x2545F4914F6CDD1Dull;
  // The top 24 bits fit a float exactly, so the result runs from 0 to 16777215/16777216 and never
  // reaches 1.
  return static_cast<float>(r >> 40) / static_cast<float>(1ull << 24);
}

const std::shared_ptr<Texture>& ParticleSystem::DefaultTexture() {
  static const std::shared_ptr<Texture> dot = [] {
    constexpr int n = 32;
    auto t = Texture::Create(n, n);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
        float d = std::sqrt(dx * dx + dy * dy);
        // Solid out to 0.6 of the radius, then fading to the edge: at d = 0.8 alpha is 0.2 * 2.5 =
        // 0.5.
        float a = std::clamp((1 - d) * 2.5f, 0.0f, 1.0f);
        t->SetPixel(x, y, {1, 1, 1, a});
      }
    return t;
  }();
  return dot;
}

// Rewinds the programme but keeps live particles. family_ holds the whole subtree, so each system
// in it is played with false rather than gathering its own children again.
void ParticleSystem::Play(bool withChildren) {
  WakeUpdates();
  playing_ = true;
  cycleTime_ = 0;
  emitAccumulator_ = 0;
  nextBurst_ = 0;
  if (!withChildren) return;
  family_.clear();
  Object().GetBehavioursInChildren<ParticleSystem>(family_, true);
  for (ParticleSystem* p : family_)
    if (p != this) p->Play(false);
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
  playing_ = false;
  if (clear) particles_.clear();
  if (!withChildren) return;
  family_.clear();
  Object().GetBehavioursInChildren<ParticleSystem>(family_, true);
  for (ParticleSystem* p : family_)
    if (p != this) p->Stop(false, clear);
}

void ParticleSystem::Clear(bool withChildren) {
  particles_.clear();
  if (!withChildren) return;
  family_.clear();
  Object().GetBehavioursInChildren<ParticleSystem>(family_, true);
  for (ParticleSystem* p : family_)
    if (p != this) p->Clear(false);
}

void ParticleSystem::Emit(int count) {
  if (count > 0) WakeUpdates();
  for (int i = 0; i < count; ++i) EmitOne();
}

void ParticleSystem::EmitOne() {
  // At the cap the particle is dropped, not put off until there is room.
  if (static_cast<int>(particles_.size()) >= settings_.maxParticles) return;
  Particle p;
  // Direction and start offset in the system's local frame.
  Vec3 dir;
  Vec3 offset;
  switch (settings_.shape) {
    case ParticleShape::Sphere:
    case ParticleShape::Hemisphere:
    case ParticleShape::Point: {
      // Uniform direction: z uniform in [-1, 1], angle uniform.
      float z = Random01() * 2 - 1, a = Random01() * 2 * std::numbers::pi_v<float>;
      float r = std::sqrt(std::max(0.0f, 1 - z * z));
      dir = {r * std::cos(a), z, r * std::sin(a)};
      if (settings_.shape == ParticleShape::Hemisphere) dir.y = std::fabs(dir.y);
      // The cube root fills the volume evenly: half the radius encloses 1/8 of it, and cbrt(0.125)
      // = 0.5.
      if (settings_.shape != ParticleShape::Point) offset = dir * (settings_.shapeRadius * std::cbrt(Random01()));
      break;
    }
    case ParticleShape::Cone: {
      float a = Random01() * 2 * std::numbers::pi_v<float>;
      // The square root fills the disc evenly (0.25 gives 0.5). The same r sets the tilt, from
      // straight up at the centre to nearly coneAngle at the rim.
      float r = std::sqrt(Random01());
      offset = {std::cos(a) * r * settings_.shapeRadius, 0, std::sin(a) * r * settings_.shapeRadius};
      float spread = std::tan(settings_.coneAngle * std::numbers::pi_v<float> / 180) * r;
      dir = Vec3{std::cos(a) * spread, 1, std::sin(a) * spread}.Normalized();
      break;
    }
  }
  const float speed = Pick(settings_.startSpeed);
  // World particles are placed once, at birth, and stay behind when the object moves; local ones
  // are transformed at each draw and follow it.
  if (settings_.space == ParticleSpace::World) {
    p.position = Object().TransformPoint(offset);
    p.velocity = Object().TransformDirection(dir) * speed;
  } else {
    p.position = offset;
    p.velocity = dir * speed;
  }
  // The floor keeps age / lifetime in AppendGeometry from dividing by zero.
  p.lifetime = std::max(Pick(settings_.startLifetime), 0.001f);
  p.size = Pick(settings_.startSize);
  p.color = settings_.startColor;
  particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
  // Written as a negation so that NaN is turned away along with zero and negative steps.
  if (!(dt > 0)) return;
  // Age and move the living.
  const float drag = std::clamp(1 - settings_.drag * dt, 0.0f, 1.0f);
  Vec3 gravity{0, -settings_.gravity * dt, 0};
  if (settings_.space == ParticleSpace::Local) gravity = Object().InverseTransformDirection(gravity);
  const bool collide = settings_.collisionQuery && settings_.space == ParticleSpace::World;
  hitObjects_.clear();
  size_t kept = 0;
  if (!collide) {
    // Most systems ask no query: each particle's step is then its age and its move alone.
    // The living are written back where they are, whole only once one before them has died.
    Particle* const all = particles_.data();
    for (size_t i = 0, n = particles_.size(); i < n; ++i) {
      const float age = all[i].age + dt;
      if (age >= all[i].lifetime) continue;
      // The drag factor is clamped at 0 so that a long step stops a particle instead of reversing
      // it; drag 2 over 0.1 s leaves 0.8 of the speed.
      const Vec3 velocity = (all[i].velocity + gravity) * drag;
      const Vec3 position = all[i].position + velocity * dt;
      Particle& living = all[kept++];
      if (&living != &all[i]) living = all[i];
      living.age = age;
      // By component: stored whole, the vectors would go through the stack first.
      living.velocity.x = velocity.x;
      living.velocity.y = velocity.y;
      living.velocity.z = velocity.z;
      living.position.x = position.x;
      living.position.y = position.y;
      living.position.z = position.z;
    }
  } else {
    for (size_t i = 0; i < particles_.size(); ++i) {
      Particle p = particles_[i];
      p.age += dt;
      if (p.age >= p.lifetime) continue;
      p.velocity = (p.velocity + gravity) * drag;
      Vec3 next = p.position + p.velocity * dt;
      ParticleHit hit;
      if (next != p.position && settings_.collisionQuery(p.position, next, hit)) {
        // Reflect about the surface, damped; a little off the surface so it is not hit again at once.
        Vec3 n = hit.normal.SqrLength() > 0 ? hit.normal.Normalized() : Vec3{0, 1, 0};
        // With n = (0, 1, 0), velocity (1, -2, 0) reflects to (1, 2, 0), and a bounce of 0.3
        // leaves (0.3, 0.6, 0): the damping takes speed along the surface too.
        p.velocity = (p.velocity - n * (2 * Vec3::Dot(p.velocity, n))) * settings_.bounce;
        next = hit.point + n * 0.001f;
        // The loss is a share of the whole lifetime, not of what is left: 0.25 of 2 s adds 0.5 s.
        p.age += settings_.lifetimeLoss * p.lifetime;
        // An object is listed once per step however many particles hit it.
        if (hit.object && std::find(hitObjects_.begin(), hitObjects_.end(), hit.object->Handle()) == hitObjects_.end())
          hitObjects_.push_back(hit.object->Handle());
        if (p.age >= p.lifetime) continue;
      }
      p.position = next;
      particles_[kept++] = p;
    }
  }
  particles_.resize(kept);
  if (!hitObjects_.empty()) NotifyHits();  // most frames nothing was hit

  if (!playing_) return;
  const float duration = std::max(settings_.duration, 0.001f);
  float remaining = dt;
  // A step is split where a cycle ends: with duration 1, cycleTime_ 0.9 and dt 0.3, a looping
  // system runs 0.1, wraps, then runs 0.2 of the next cycle.
  while (remaining > 0 && playing_) {
    float step = std::min(remaining, duration - cycleTime_);
    float end = cycleTime_ + step;
    // Bursts must be in time order, as OnUpdate leaves them: the scan stops at the first one not
    // yet due, so a late one in front would hold back the rest.
    const auto& bursts = settings_.bursts;
    while (nextBurst_ < bursts.size() && bursts[nextBurst_].time <= end) Emit(bursts[nextBurst_++].count);
    emitAccumulator_ += settings_.rateOverTime * step;
    // The fraction is carried over so that slow rates still emit: 10 a second at 0.016 s adds 0.16
    // a step, a particle every six or seven steps.
    int n = static_cast<int>(emitAccumulator_);
    emitAccumulator_ -= n;
    Emit(n);
    cycleTime_ = end;
    remaining -= step;
    if (cycleTime_ >= duration) {
      if (settings_.looping) {
        cycleTime_ = 0;
        nextBurst_ = 0;
      } else {
        playing_ = false;
      }
    }
  }
}

void ParticleSystem::NotifyHits() {
  // The listeners may deactivate or destroy things: objects are looked up again by handle.
  std::vector<ObjectHandle> hits;
  // Taken into a local list because a listener may call Simulate, which clears hitObjects_ while
  // this loop would be walking it.
  hits.swap(hitObjects_);
  std::vector<Behaviour*> behaviours;
  for (ObjectHandle h : hits) {
    SceneObject* o = GetWorld().Resolve(h);
    if (!o || !o->ActiveInHierarchy()) continue;
    behaviours.clear();
    for (const auto& b : o->Behaviours()) behaviours.push_back(b.get());
    for (Behaviour* b : behaviours)
      if (auto* l = dynamic_cast<ParticleCollisionListener*>(b); l && b->IsActiveAndEnabled()) l->OnParticleCollision(*this);
  }
}

void ParticleSystem::OnEnable() {
  RenderComponent::OnEnable();
  if (settings_.playOnEnable) Play(false);
}

void ParticleSystem::OnUpdate() {
  // Bursts are sorted once here so settings may be edited freely between frames.
  auto& b = settings_.bursts;
  if (!std::is_sorted(b.begin(), b.end(), [](auto& x, auto& y) { return x.time < y.time; }))
    std::stable_sort(b.begin(), b.end(), [](auto& x, auto& y) { return x.time < y.time; });
  Simulate(engine::Time::DeltaTime());
  // Nothing alive and nothing to emit: its frames do nothing until it plays or emits again.
  if (!playing_ && particles_.empty()) SleepUpdates();
}

void ParticleSystem::AppendGeometry(WorldGeometryBuilder& out, const CameraFrame& camera) {
  if (particles_.empty()) return;
  // The reference holds until a Bucket call adds an entry, which may move the others; the loop
  // below makes none.
  auto& bucket = out.Bucket(ShaderKind::Particle, DrawTexture(DefaultTexture().get()));
  const Color tint = MaterialColor();
  const bool local = settings_.space == ParticleSpace::Local;
  for (const Particle& p : particles_) {
    float life = p.age / p.lifetime;
    Color c = p.color * tint;
    if (settings_.useColorOverLifetime) c = c * settings_.colorOverLifetime.Evaluate(life);
    float size = p.size;
    if (settings_.useSizeOverLifetime) size *= settings_.sizeOverLifetime.Evaluate(life);
    Vec3 centre = local ? Object().TransformPoint(p.position) : p.position;
    Vec3 r = camera.right * (size * 0.5f), u = camera.up * (size * 0.5f);
    WorldGeometryBuilder::AddQuad(bucket, {centre - r - u, {0, 0}, c}, {centre + r - u, {1, 0}, c},
                                  {centre + r + u, {1, 1}, c}, {centre - r + u, {0, 1}, c});
  }
}

}  // namespace engine
