// The game's two scenes. "InitScene" holds the loading screen and must be build index 0;
// "GameScene" holds the menus and the battlefield. Their objects come from the
// contributions of the other files of this folder.
#include <string>

#include "match/gvar.h"
#include "scenes/scene_registry.h"

namespace {
const RegisterScene kInitScene{std::string(GVar::InitScene), 0};
const RegisterScene kGameScene{std::string(GVar::GameScene), 10};
}  // namespace
