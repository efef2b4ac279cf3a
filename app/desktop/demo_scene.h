// The scene `siegeline` starts until the game's own scenes exist: a small battlefield that
// shows each presentation mechanism (lit meshes, a merged model with a walk animation,
// lines, trails, particles, sprites, two cameras, an interface with a cooldown icon, a fill
// bar and text, and a looping tone).
#pragma once

namespace engine {
class World;
class Renderer;
class AudioSystem;
}  // namespace engine

void BuildDemoScene(engine::World& world, engine::Renderer& renderer, engine::AudioSystem& audio);
