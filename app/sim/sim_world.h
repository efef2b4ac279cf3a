// The sim's world: the game's headless runtime with the game's scenes registered. Nobody
// watches it, so by default it draws nothing at all (RenderChoice::None); Headless keeps the
// culling and batching of every view, for whoever measures them.
#pragma once

#include <memory>
#include <string_view>

#include "platform/runtime/runtime.h"

// `scene` empty: an empty world. Null (with an error line) when the scene is unknown.
std::unique_ptr<engine::Runtime> MakeSimWorld(std::string_view scene,
                                             engine::RenderChoice render = engine::RenderChoice::None);
