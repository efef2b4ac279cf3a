// The cost of a safe save: temporary file, flush to disk, rename, flush of the folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/save/storage.h"

namespace {

void BM_WriteAllAtomic(benchmark::State& state) {
  char pattern[] = "/tmp/siegeline-storage-bench-XXXXXX";
  if (!mkdtemp(pattern)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string path = std::string(pattern) + "//profile0.dat";
  const std::vector<uint8_t> bytes(430, 0x5A);  // the size of a named profile
  for (auto _ : state) benchmark::DoNotOptimize(engine::Storage::WriteAll(path, bytes));
  std::filesystem::remove_all(pattern);
}
BENCHMARK(BM_WriteAllAtomic)->Unit(benchmark::kMicrosecond);

void BM_ReadAll(benchmark::State& state) {
  char pattern[] = "/tmp/siegeline-storage-bench-XXXXXX";
  if (!mkdtemp(pattern)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string path = std::string(pattern) + "//profile0.dat";
  engine::Storage::WriteAll(path, std::vector<uint8_t>(430, 0x5A));
  for (auto _ : state) benchmark::DoNotOptimize(engine::Storage::ReadAll(path));
  std::filesystem::remove_all(pattern);
}
BENCHMARK(BM_ReadAll)->Unit(benchmark::kMicrosecond);

}  // namespace
