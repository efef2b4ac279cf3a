// siegeline-sim: the game's frame loop with no window and no sound, as fast as the CPU
// allows, with a fixed seed and frame time. Prints what each frame phase cost.
#include <cstdio>
#include <string>
#include <vector>

#include "app/sim/sim_options.h"
#include "app/sim/sim_world.h"
#include "match/content_loader.h"
#include "platform/core/command_line.h"
#include "platform/core/random.h"
#include "platform/scene/world.h"

int main(int argc, char** argv) {
  SimOptions options;
  std::string error;
  if (!ParseSimOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    engine::PrintCommandLineError("siegeline-sim", error, SimUsage());
    return 2;
  }
  if (options.help) {
    std::fputs(SimUsage().c_str(), stdout);
    return 0;
  }
  // Invalid content is refused here, with every problem on the log, not later mid-match.
  if (!ContentLoader::Shared()) return 1;
  engine::Random::InitState(options.seed);
  const std::unique_ptr<engine::Runtime> runtime = MakeSimWorld("");
  if (!runtime) return 1;
  engine::World& world = runtime->GetWorld();
  if (world.ObjectCount() == 0)
    std::puts("no match is set up: stepping an empty world, so the report times the bare frame loop");
  engine::FrameProfile sum;
  for (int64_t f = 0; f < options.frames; ++f) {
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
  std::printf("frames %lld, frame time %.5f s, seed %llu, objects %zu\n", static_cast<long long>(options.frames),
              options.frameTime, static_cast<unsigned long long>(options.seed), world.ObjectCount());
  std::printf("mean us per frame: total %.2f | input %.2f scenes %.2f start %.2f fixed %.2f update %.2f "
              "routines %.2f late %.2f render %.2f end %.2f destroy %.2f\n",
              sum.total / n, sum.input / n, sum.scenes / n, sum.start / n, sum.fixed / n, sum.update / n,
              sum.routines / n, sum.late / n, sum.render / n, sum.endOfFrame / n, sum.destroy / n);
  return 0;
}
