/*
 * Builds a headless runtime with the caller's render choice and hands it over only if the scene
 * starts.
 */
#include "app/sim/sim_world.h"

#include "scenes/scene_start.h"

std::unique_ptr<engine::Runtime> MakeSimWorld(std::string_view scene, engine::RenderChoice render) {
  engine::RuntimeOptions options = HeadlessGameOptions();
  options.render = render;
  auto runtime = std::make_unique<engine::Runtime>(options);
  if (!StartScenes(*runtime, scene)) return nullptr;
  return runtime;
}
