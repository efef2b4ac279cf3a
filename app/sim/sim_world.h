// The sim's world: the game's headless runtime with the game's scenes registered.
#pragma once

#include <memory>
#include <string_view>

#include "platform/runtime/runtime.h"

// `scene` empty: an empty world. Null (with an error line) when the scene is unknown.
std::unique_ptr<engine::Runtime> MakeSimWorld(std::string_view scene);
