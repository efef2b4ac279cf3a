// A world with a silent sound system, an asset library and both effect managers, as the
// match scene has them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/audio_manager.h"
#include "effects/particle_manager.h"
#include "match/gvar.h"
#include "platform/assets/asset_library.h"
#include "platform/audio/audio_system.h"
#include "platform/physics/collider.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"

class EffectsWorld : public ::testing::Test {
 protected:
  static constexpr float kFrame = 0.02f;

  EffectsWorld() {
    world.MakeCurrent();
    audio.Attach(world);
  }
  ~EffectsWorld() override { GVar::friendlyFireEnabled = false; }

  // Both managers, past their quiet period.
  void BuildManagers(EffectsSettings settings = {}) {
    audioObject = AudioManager::BuildObject(world, assets, settings);
    particleObject = ParticleManager::BuildObject(world, settings);
    sound = AudioManager::Registered();
    particles = ParticleManager::Registered();
    Seconds(0.3f);
    audio.Silent()->ClearHistory();
  }
  void Seconds(float s) {
    for (float t = 0; t < s - 1e-4f; t += kFrame) world.Step(kFrame);
  }
  const std::vector<engine::SilentAudioBackend::Played>& History() { return audio.Silent()->History(); }
  std::vector<std::string> Played() {
    std::vector<std::string> names;
    for (const auto& p : audio.Silent()->History()) names.push_back(p.clip);
    return names;
  }
  // An object with a trigger box on `layer`, at `position`.
  engine::Collider* ColliderOn(int layer, engine::Vec3 position = {}) {
    engine::SceneObject* o = world.CreateObject("Other");
    o->SetLayer(layer);
    o->SetPosition(position);
    return o->AddBehaviour<engine::BoxCollider>(engine::Vec3{1, 1, 1});
  }

  engine::World world;
  engine::AudioSystem audio;  // silent
  engine::AssetLibrary assets{world};
  engine::SceneObject* audioObject = nullptr;
  engine::SceneObject* particleObject = nullptr;
  AudioManager* sound = nullptr;
  ParticleManager* particles = nullptr;
};
