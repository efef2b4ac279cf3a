// Lookups by name, as the game makes them when it spawns units and fills hands: a library
// the size of the game's (a few hundred names), found and missing names.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/assets/asset_library.h"
#include "platform/core/log.h"
#include "platform/render/sprite.h"
#include "platform/render/texture.h"

namespace {

std::vector<std::string> FillLibrary(engine::AssetLibrary& assets, int count) {
  std::vector<std::string> names;
  auto texture = engine::Texture::Create(4, 4);
  for (int i = 0; i < count; ++i) {
    names.push_back("Card_Sprite_" + std::to_string(i));
    assets.Add(names.back(), engine::Sprite::Create(texture));
  }
  return names;
}

void BM_GetRegistered(benchmark::State& state) {
  engine::AssetLibrary assets;
  const auto names = FillLibrary(assets, static_cast<int>(state.range(0)));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(assets.Get<engine::Sprite>(names[i]));
    i = (i + 7) % names.size();
  }
}
BENCHMARK(BM_GetRegistered)->Arg(50)->Arg(500);

void BM_GetMissing(benchmark::State& state) {
  engine::LogCapture quiet;
  engine::AssetLibrary assets;
  FillLibrary(assets, 500);
  for (auto _ : state) benchmark::DoNotOptimize(assets.Get<engine::Sprite>("Card_Missing"));
}
BENCHMARK(BM_GetMissing);

}  // namespace
