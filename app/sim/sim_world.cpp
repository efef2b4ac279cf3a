#include "app/sim/sim_world.h"

#include "scenes/scene_start.h"

std::unique_ptr<engine::Runtime> MakeSimWorld(std::string_view scene) {
  auto runtime = std::make_unique<engine::Runtime>(HeadlessGameOptions());
  if (!StartScenes(*runtime, scene)) return nullptr;
  return runtime;
}
