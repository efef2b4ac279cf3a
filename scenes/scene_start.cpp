#include "scenes/scene_start.h"

#include "match/content_loader.h"
#include "platform/assets/asset_library.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/world.h"
#include "scenes/contact_layers.h"
#include "scenes/scene_registry.h"

engine::RuntimeOptions HeadlessGameOptions() {
  engine::RuntimeOptions options;
  options.render = engine::RenderChoice::Headless;
  options.audio = engine::AudioChoice::Silent;
  options.contacts = GameContactMatrix();
  return options;
}

bool StartScenes(engine::Runtime& runtime, std::string_view firstScene) {
  engine::World& world = runtime.GetWorld();
  // Art and sound files are named relative to the game's content, like the records that name them.
  if (runtime.Assets().ContentFolder().empty()) runtime.Assets().SetContentFolder(ContentLoader::ContentFolder());
  SceneRegistry::Game().Install(world);
  if (firstScene.empty()) return true;
  return world.Scenes().LoadScene(firstScene);
}
