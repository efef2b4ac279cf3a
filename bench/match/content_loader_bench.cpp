// Loading and validating the shipped content happens once per start-up; it should stay a
// small share of the start-up time as the files grow.
#include <benchmark/benchmark.h>

#include "match/content_loader.h"

namespace {

void BM_LoadShippedContent(benchmark::State& state) {
  const std::string folder = ContentLoader::ContentFolder();
  for (auto _ : state) {
    ContentLoadResult result = ContentLoader::LoadFolder(folder);
    if (!result.Ok()) {
      state.SkipWithError("shipped content is not valid");
      break;
    }
    benchmark::DoNotOptimize(result.content);
  }
}
BENCHMARK(BM_LoadShippedContent)->Unit(benchmark::kMicrosecond);

void BM_GetCardById(benchmark::State& state) {
  const auto content = ContentLoader::LoadFolder(ContentLoader::ContentFolder()).content;
  if (!content) {
    state.SkipWithError("shipped content is not valid");
    return;
  }
  int id = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(content->GetCard(static_cast<Card::CardId>(id)));
    id = (id + 1) % Card::kCardIdCount;
  }
}
BENCHMARK(BM_GetCardById);

}  // namespace
