#include "platform/runtime/runtime.h"

#include "platform/assets/asset_library.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/physics/physics_world.h"
#include "platform/render/render_backend.h"
#include "platform/render/renderer.h"
#include "platform/scene/input.h"
#include "platform/scene/world.h"
#include "platform/ui/event_system.h"

namespace engine {

Runtime::Runtime(const RuntimeOptions& options) : options_(options) {
  world_ = std::make_unique<World>();
  world_->MakeCurrent();

  // Systems run their phases in the order they were added: contacts are found in the fixed
  // step before anything draws, and the renderer asks the interface for its draw list.
  physics_ = std::make_unique<PhysicsWorld>(*world_);
  for (int a = 0; a < ContactMatrix::kLayers; ++a)
    for (int b = a; b < ContactMatrix::kLayers; ++b) physics_->SetLayerCollision(a, b, options.contacts.Get(a, b));

  std::unique_ptr<RenderBackend> backend;
  if (options.render != RenderChoice::Headless && options.render != RenderChoice::None) {
    backend = CreateGlRenderBackend(options.width, options.height, options.render == RenderChoice::GlWindow);
    if (!backend) {
      Log::Info("Renderer: running headless");
      fellBack_ = true;
    }
  }
  const bool drawsToWindow = backend && options.render == RenderChoice::GlWindow;
  renderer_ = std::make_unique<Renderer>(std::move(backend));
  renderer_->SetDrawsFrames(options.render != RenderChoice::None);
  if (!drawsToWindow) {
    // Without a window nothing reports a screen size: the frame size is the screen.
    renderer_->Backend().SetTargetSize(options.width, options.height);
    Input::SetScreenSize(options.width, options.height);
  }
  renderer_->Attach(*world_);

  audio_ = std::make_unique<AudioSystem>(options.audio == AudioChoice::OpenAl ? AudioSystem::OpenDefaultBackend()
                                                                              : nullptr);
  audio_->Attach(*world_);

  interface_ = std::make_unique<EventSystem>(*world_);
  assets_ = std::make_unique<AssetLibrary>(*world_, options.contentFolder);
}

Runtime::~Runtime() {
  // Objects go while every service they registered with still exists: deactivating them
  // runs their disable hooks now, and one closing frame frees them (destroy hooks).
  for (SceneObject* root : world_->RootObjects()) world_->DestroyImmediate(root);
  world_->Step(0);
  assets_.reset();
  interface_.reset();
  audio_.reset();
  renderer_.reset();
  physics_.reset();
  world_.reset();  // frees whatever the closing frame made
}

}  // namespace engine
