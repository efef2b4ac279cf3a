// siegeline-sim: the game's frame loop with no window and no sound, as fast as the CPU
// allows, with a fixed seed and frame time. Prints what each frame phase cost.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/sim/sim_world.h"
#include "match/content_loader.h"
#include "platform/core/random.h"
#include "platform/scene/world.h"

namespace {
struct Options {
  long frames = 600;
  float frameTime = 1.0f / 60.0f;
  unsigned long long seed = 1;
};

void PrintHelp() {
  std::puts(
      "usage: siegeline-sim [--frames N] [--dt SECONDS] [--seed N]\n"
      "  --frames N     frames to run (default 600)\n"
      "  --dt SECONDS   frame time of every frame (default 1/60)\n"
      "  --seed N       seed of the match's random stream (default 1)\n"
      "Runs headless and prints a report of the frame phases. Reads the game's content from\n"
      "$SIEGELINE_CONTENT (default: the source tree's content/ folder) and refuses to run when\n"
      "it is not valid.");
}

bool ParseNumber(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end && end != text && *end == '\0';
}

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      PrintHelp();
      std::exit(0);
    }
    double value;
    if (i + 1 >= argc || !ParseNumber(argv[i + 1], value)) {
      std::fprintf(stderr, "siegeline-sim: %s needs a number (see --help)\n", arg.c_str());
      return false;
    }
    ++i;
    if (arg == "--frames" && value >= 0) o.frames = static_cast<long>(value);
    else if (arg == "--dt" && value > 0 && value <= 1) o.frameTime = static_cast<float>(value);
    else if (arg == "--seed" && value >= 0) o.seed = static_cast<unsigned long long>(value);
    else {
      std::fprintf(stderr, "siegeline-sim: bad option or value: %s (see --help)\n", arg.c_str());
      return false;
    }
  }
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, options)) return 2;
  // Invalid content is refused here, with every problem on the log, not later mid-match.
  if (!ContentLoader::Shared()) return 1;
  engine::Random::InitState(options.seed);
  const std::unique_ptr<engine::Runtime> runtime = MakeSimWorld("");
  if (!runtime) return 1;
  engine::World& world = runtime->GetWorld();
  engine::FrameProfile sum;
  for (long f = 0; f < options.frames; ++f) {
    world.Step(options.frameTime);
    const engine::FrameProfile& p = world.Profile();
    sum.input += p.input;
    sum.scenes += p.scenes;
    sum.start += p.start;
    sum.fixed += p.fixed;
    sum.update += p.update;
    sum.routines += p.routines;
    sum.late += p.late;
    sum.render += p.render;
    sum.endOfFrame += p.endOfFrame;
    sum.destroy += p.destroy;
    sum.total += p.total;
  }
  double n = options.frames > 0 ? static_cast<double>(options.frames) : 1.0;
  std::printf("frames %ld, frame time %.5f s, seed %llu, objects %zu\n", options.frames, options.frameTime,
              options.seed, world.ObjectCount());
  std::printf("mean us per frame: total %.2f | input %.2f scenes %.2f start %.2f fixed %.2f update %.2f "
              "routines %.2f late %.2f render %.2f end %.2f destroy %.2f\n",
              sum.total / n, sum.input / n, sum.scenes / n, sum.start / n, sum.fixed / n, sum.update / n,
              sum.routines / n, sum.late / n, sum.render / n, sum.endOfFrame / n, sum.destroy / n);
  return 0;
}
