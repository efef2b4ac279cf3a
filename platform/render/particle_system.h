// CPU particles drawn as camera-facing billboards. A system plays an emission programme
// (a rate over time and bursts, for a duration, looping or not) or emits n particles at
// once; particles move under gravity and take their colour from a gradient over their
// lifetime. Simulated in the frame from scaled time, so a time scale of 0 freezes them.
//
// Particles draw from their own random stream, never from the game's: effects must not
// change what a seeded match does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/curve.h"
#include "platform/core/vector.h"
#include "platform/render/render_component.h"
#include "platform/scene/scene_object.h"

namespace engine {

struct MinMax {
  float min = 0, max = 0;
  MinMax() = default;
  MinMax(float v) : min(v), max(v) {}  // NOLINT: a constant is a range of one value
  MinMax(float lo, float hi) : min(lo), max(hi) {}
};

enum class ParticleShape : uint8_t {
  Sphere,      // from inside a sphere of `shapeRadius`, outward
  Hemisphere,  // the upper half (local +y)
  Cone,        // from a disc of `shapeRadius` along local +y, spreading by `coneAngle`
  Point,       // from the centre, in random directions
};

enum class ParticleSpace : uint8_t { World, Local };

struct ParticleBurst {
  float time = 0;  // seconds into the cycle
  int count = 10;
};

class ParticleSystem;

// Where a particle's step from `from` to `to` first meets something.
struct ParticleHit {
  SceneObject* object = nullptr;
  Vec3 point;
  Vec3 normal{0, 1, 0};
};
// Answers whether the segment hits anything (the game supplies a physics ray cast).
using ParticleCollisionQuery = std::function<bool(Vec3 from, Vec3 to, ParticleHit& hit)>;

// Implemented by behaviours that want to know when particles hit their object; called at
// most once per simulation step per system, after the particles moved.
class ParticleCollisionListener {
 public:
  virtual ~ParticleCollisionListener() = default;
  virtual void OnParticleCollision(ParticleSystem& system) = 0;
};

struct ParticleSettings {
  float duration = 1;  // seconds of one emission cycle
  bool looping = false;
  bool playOnEnable = false;
  MinMax startLifetime{1};
  MinMax startSpeed{2};
  MinMax startSize{0.3f};
  Color startColor = Color::White();
  float gravity = 0;  // world units / s², downward
  float drag = 0;     // share of speed lost per second
  float rateOverTime = 0;
  std::vector<ParticleBurst> bursts;
  ParticleShape shape = ParticleShape::Sphere;
  float shapeRadius = 0.2f;
  float coneAngle = 25;  // degrees
  bool useColorOverLifetime = false;
  Gradient colorOverLifetime;  // multiplied with the start colour
  bool useSizeOverLifetime = false;
  Curve sizeOverLifetime;      // factor of the start size at life 0..1
  int maxParticles = 1000;
  ParticleSpace space = ParticleSpace::World;
  // Collisions (world space only): each moving particle's step is tested with the query;
  // a hit particle bounces off by `bounce` (0: it stops) and loses that share of its life.
  ParticleCollisionQuery collisionQuery;
  float bounce = 0.3f;
  float lifetimeLoss = 0;
};

struct Particle {
  Vec3 position;
  Vec3 velocity;
  float age = 0;
  float lifetime = 1;
  float size = 1;
  Color color = Color::White();
};

class ParticleSystem : public RenderComponent {
 public:
  ParticleSystem() = default;
  explicit ParticleSystem(ParticleSettings settings) : settings_(std::move(settings)) {}

  // Stopped with no particle alive, the system sleeps; what may change its frames wakes it:
  // playing, emitting, and handing out its settings to be edited (the frame sorts the bursts).
  ParticleSettings& Settings() {
    WakeUpdates();
    return settings_;
  }
  const ParticleSettings& Settings() const { return settings_; }

  // Starts (or restarts) the emission programme; with children, also every particle
  // system below this object.
  void Play(bool withChildren = true);
  // Ends emission; live particles finish their lives unless `clear`.
  void Stop(bool withChildren = true, bool clear = false);
  // Releases n particles at once at the system's current place (whether playing or not).
  void Emit(int count);
  void Clear(bool withChildren = true);
  bool IsPlaying() const { return playing_; }
  // Playing, or particles still alive.
  bool IsAlive() const { return playing_ || !particles_.empty(); }
  int ParticleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& Particles() const { return particles_; }
  float PlaybackTime() const { return cycleTime_; }

  // Advances the simulation (the frame does this with scaled time; tests call it directly).
  void Simulate(float seconds);
  void SetRandomSeed(uint64_t seed) { rng_ = seed ? seed : 1; }

  void OnEnable() override;
  void OnUpdate() override;
  ShaderKind DefaultShader() const override { return ShaderKind::Particle; }
  void AppendGeometry(WorldGeometryBuilder& out, const CameraFrame& camera) override;

  // A soft round dot: the default particle texture.
  static const std::shared_ptr<Texture>& DefaultTexture();

 private:
  // This system and those below it, found again for each call on them all; kept so that a
  // pooled effect played again allocates nothing.
  std::vector<ParticleSystem*> family_;

  void EmitOne();
  void NotifyHits();
  float Random01();
  float Pick(const MinMax& r) { return r.min + (r.max - r.min) * Random01(); }

  ParticleSettings settings_;
  std::vector<Particle> particles_;
  bool playing_ = false;
  float cycleTime_ = 0;
  float emitAccumulator_ = 0;
  size_t nextBurst_ = 0;
  std::vector<ObjectHandle> hitObjects_;
  uint64_t rng_ = NextSeed();
  static uint64_t NextSeed();
};

}  // namespace engine
