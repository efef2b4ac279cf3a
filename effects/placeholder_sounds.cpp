#include "effects/placeholder_sounds.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "platform/assets/asset_library.h"
#include "platform/audio/audio_clip.h"

namespace {

constexpr int kSampleRate = 22050;

// One clip: a sine sweeping exponentially from `from` to `to` Hz, an optional second partial
// at `partial` times the pitch, mixed with white noise by `noise`, fading by `decay` per second.
struct Recipe {
  std::string_view name;
  float seconds, from, to, noise, decay, partial;
};

// Every parameter set differs, so no two clips share their samples.
constexpr Recipe kRecipes[] = {
    {"music/menu", 1.00f, 262, 262, 0.00f, 0, 1.50f},
    {"music/battle", 1.00f, 196, 196, 0.05f, 0, 1.33f},
    {"sfx/unitTakeCrit", 0.25f, 900, 300, 0.50f, 10, 0},
    {"sfx/unitParry", 0.15f, 2400, 2200, 0.10f, 25, 0},
    {"sfx/unitDamage", 0.12f, 300, 150, 0.60f, 20, 0},
    {"sfx/impactTrebuchet", 0.60f, 80, 40, 0.70f, 5, 0},
    {"sfx/particleStone", 0.06f, 1800, 1200, 0.80f, 50, 0},
    {"sfx/particleWood", 0.07f, 500, 400, 0.40f, 45, 0},
    {"sfx/arrowLoad", 0.12f, 600, 900, 0.30f, 8, 0},
    {"sfx/arrowLaunch", 0.18f, 1500, 600, 0.60f, 12, 0},
    {"sfx/arrowHitGround", 0.08f, 250, 180, 0.80f, 35, 0},
    {"sfx/arrowHitUnit", 0.09f, 400, 250, 0.50f, 30, 0},
    {"sfx/arrowHitCastle", 0.10f, 1100, 900, 0.60f, 30, 0},
    {"sfx/boltLoad", 0.20f, 300, 500, 0.20f, 6, 0},
    {"sfx/boltLaunch", 0.22f, 900, 300, 0.40f, 10, 0},
    {"sfx/boltHitGround", 0.12f, 180, 120, 0.70f, 25, 0},
    {"sfx/boltHitUnit", 0.12f, 350, 200, 0.40f, 22, 0},
    {"sfx/boltHitCastle0", 0.14f, 800, 600, 0.60f, 20, 0},
    {"sfx/boltHitCastle1", 0.14f, 700, 500, 0.60f, 20, 0},
    {"sfx/trebuchetLoad", 0.40f, 120, 160, 0.30f, 4, 0},
    {"sfx/trebuchetLaunch", 0.45f, 200, 80, 0.50f, 5, 0},
    {"sfx/trebuchetHitGround", 0.50f, 90, 50, 0.80f, 6, 0},
    {"sfx/trebuchetHitUnit", 0.35f, 150, 90, 0.60f, 8, 0},
    {"sfx/trebuchetHitCastle", 0.50f, 110, 60, 0.70f, 5, 0},
    {"sfx/unitSpawn", 0.30f, 440, 660, 0.00f, 4, 1.5f},
    {"sfx/unitAttack0", 0.10f, 700, 500, 0.70f, 25, 0},
    {"sfx/unitAttack1", 0.10f, 650, 450, 0.70f, 25, 0},
    {"sfx/unitAttack2", 0.10f, 750, 550, 0.70f, 25, 0},
    {"sfx/unitDie0", 0.35f, 500, 200, 0.30f, 6, 0},
    {"sfx/unitDie1", 0.35f, 450, 180, 0.30f, 6, 0},
    {"sfx/unitDie2", 0.35f, 550, 220, 0.30f, 6, 0},
    {"sfx/dragonSpawn", 0.80f, 110, 220, 0.40f, 2, 1.5f},
    {"sfx/dragonAttack", 0.60f, 300, 100, 0.90f, 4, 0},
    {"sfx/dragonDamage", 0.30f, 250, 180, 0.50f, 10, 0},
    {"sfx/dragonDie", 1.00f, 200, 60, 0.50f, 2, 0},
    {"sfx/spell0", 0.50f, 880, 1320, 0.05f, 3, 2},
    {"sfx/spell1", 0.50f, 990, 1480, 0.05f, 3, 2},
    {"sfx/retreat", 1.00f, 392, 262, 0.00f, 1, 1.25f},
    {"sfx/win", 1.00f, 523, 784, 0.00f, 1, 1.5f},
    {"sfx/lose", 1.00f, 330, 220, 0.00f, 1, 1.2f},
    {"sfx/reachCastle0", 0.30f, 600, 300, 0.40f, 8, 0},
    {"sfx/reachCastle1", 0.30f, 520, 260, 0.40f, 8, 0},
    {"sfx/destroyCastle", 1.00f, 70, 35, 0.85f, 2, 0},
};

std::vector<float> Render(const Recipe& r, uint32_t noiseSeed, int frames) {
  const float fade = 0.005f;  // seconds of fade in and out, so clips start and end without a click
  std::vector<float> samples(static_cast<size_t>(frames));
  double phase = 0;
  uint32_t noiseState = noiseSeed * 2654435761u + 1;
  for (int i = 0; i < frames; ++i) {
    const float t = static_cast<float>(i) / kSampleRate;
    const float share = static_cast<float>(i) / static_cast<float>(frames);
    const double freq = r.from * std::pow(static_cast<double>(r.to) / r.from, share);
    phase += 2 * std::numbers::pi * freq / kSampleRate;
    float tone = static_cast<float>(std::sin(phase));
    if (r.partial > 0) tone = 0.7f * tone + 0.3f * static_cast<float>(std::sin(phase * r.partial));
    noiseState = noiseState * 1664525u + 1013904223u;
    const float white = static_cast<float>(noiseState >> 8) / 8388607.5f - 1;
    const float envelope = std::exp(-r.decay * t) * std::min({1.0f, t / fade, (r.seconds - t) / fade});
    samples[static_cast<size_t>(i)] = 0.5f * envelope * ((1 - r.noise) * tone + r.noise * white);
  }
  return samples;
}

// The samples are made when the clip is first played: a silent run never pays for them.
std::shared_ptr<engine::AudioClip> Build(const Recipe& r, uint32_t noiseSeed) {
  const int frames = std::max(1, static_cast<int>(r.seconds * kSampleRate));
  return engine::AudioClip::Deferred(1, kSampleRate, frames, std::string(r.name),
                                     [&r, noiseSeed, frames] { return Render(r, noiseSeed, frames); });
}

}  // namespace

std::vector<std::string_view> PlaceholderSounds::Names() {
  std::vector<std::string_view> names;
  for (const Recipe& r : kRecipes) names.push_back(r.name);
  return names;
}

std::shared_ptr<engine::AudioClip> PlaceholderSounds::Synthesize(std::string_view name) {
  // Made once per process and shared: a clip never changes once made, and every match scene
  // of a test run, a benchmark or a restarted runtime would otherwise make all of them again.
  static std::shared_ptr<engine::AudioClip> made[std::size(kRecipes)];
  for (uint32_t i = 0; i < std::size(kRecipes); ++i)
    if (kRecipes[i].name == name) {
      if (!made[i]) made[i] = Build(kRecipes[i], i + 1);
      return made[i];
    }
  return nullptr;
}

void PlaceholderSounds::Register(engine::AssetLibrary& assets) {
  for (const Recipe& r : kRecipes) {
    if (assets.Has<engine::AudioClip>(r.name)) continue;
    std::string name(r.name);
    assets.AddFactory<engine::AudioClip>(name, [name] { return Synthesize(name); });
  }
}
