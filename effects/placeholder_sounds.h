// Short synthesized stand-ins for every sound clip the effect managers name (tones, sweeps and
// noise bursts, 22,050 Hz mono), registered as lazy factories: a clip costs nothing until it
// is first played. Names already registered (real recordings) are left alone.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

namespace engine {
class AssetLibrary;
class AudioClip;
}  // namespace engine

class PlaceholderSounds {
 public:
  static void Register(engine::AssetLibrary& assets);
  // Every name Register provides, in table order.
  static std::vector<std::string_view> Names();
  // The clip of one name; null for a name the table does not know.
  static std::shared_ptr<engine::AudioClip> Synthesize(std::string_view name);
};
