// How an entry point brings the game's scenes up in a runtime's world.
#pragma once

#include <string_view>

#include "platform/runtime/runtime.h"

// The runtime of siegeline-sim and of the game's tests: headless, silent, 1280 x 720, the
// game's contact table. The desktop host differs only in the backends its window allows.
engine::RuntimeOptions HeadlessGameOptions();

// Registers every scene and template of SceneRegistry::Game() with the runtime's world and
// loads `firstScene` at once (nothing when empty). False, with an error line, when that
// scene is not registered.
bool StartScenes(engine::Runtime& runtime, std::string_view firstScene);
