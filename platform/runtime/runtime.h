// The world every entry point runs: a World with its physics, interface, renderer and sound
// already plugged in, built the same way for the desktop game, siegeline-sim and the tests,
// so contacts, queries and pointers behave alike everywhere.
//
//   engine::RuntimeOptions options;          // headless and silent unless told otherwise
//   options.contacts = GameContactMatrix();  // the game's layer table (scenes/)
//   engine::Runtime runtime(options);
//   runtime.GetWorld().Step(1 / 60.0f);
//
// Lifetime: the runtime owns the world and its services. The services are made after the
// world and added to it in frame order (physics, renderer, sound, interface), then the asset
// library, so every scene finds its assets by name from its first build step; at the end every
// scene object goes first, while all services still exist, then the services, then the world.
#pragma once

#include <memory>
#include <string>

#include "platform/runtime/contact_matrix.h"

namespace engine {

class World;
class PhysicsWorld;
class Renderer;
class AudioSystem;
class EventSystem;
class AssetLibrary;

enum class RenderChoice {
  Headless,     // nothing is drawn; the renderer still culls, batches and counts what it would draw
  // Nothing is drawn and no frame is prepared: components, cameras and canvases register as
  // with any other choice, so whatever reads them finds the same, but the render phase does
  // no per-view work (no culling, batching or interface building) and never calls a backend.
  // The interface still lays out and answers pointers. For runs nobody watches (siegeline-sim).
  None,
  GlWindow,     // GL, presented to the window whose context is current
  GlOffscreen,  // GL into an offscreen target only (screenshots); needs a current context too
};

enum class AudioChoice {
  Silent,
  OpenAl,  // the default device; silence (one information line) when none opens
};

struct RuntimeOptions {
  RenderChoice render = RenderChoice::Headless;
  AudioChoice audio = AudioChoice::Silent;
  int width = 1280, height = 720;  // frame size in pixels (a window reports its own)
  ContactMatrix contacts = ContactMatrix::Everything();
  // Where the asset library reads files named relative to the content (empty: the working directory).
  std::string contentFolder;
};

class Runtime {
 public:
  // Makes the world current. A GL choice whose backend cannot be made runs headless
  // ("Renderer: running headless").
  explicit Runtime(const RuntimeOptions& options);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  World& GetWorld() { return *world_; }
  PhysicsWorld& Physics() { return *physics_; }
  Renderer& GetRenderer() { return *renderer_; }
  AudioSystem& Audio() { return *audio_; }
  EventSystem& Interface() { return *interface_; }
  AssetLibrary& Assets() { return *assets_; }
  const RuntimeOptions& Options() const { return options_; }
  // GL was asked for but the renderer runs headless.
  bool FellBackToHeadless() const { return fellBack_; }

 private:
  RuntimeOptions options_;
  bool fellBack_ = false;
  std::unique_ptr<World> world_;
  std::unique_ptr<PhysicsWorld> physics_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<AudioSystem> audio_;
  std::unique_ptr<EventSystem> interface_;
  std::unique_ptr<AssetLibrary> assets_;
};

}  // namespace engine
