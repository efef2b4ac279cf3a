// The match's touch recognition: one object whose TouchIdentifier turns the fingers on each
// half of the screen into that side's aiming.
#include <string>

#include "input/touch_identifier.h"
#include "match/gvar.h"
#include "platform/scene/world.h"
#include "scenes/scene_registry.h"

namespace {

void BuildTouchInput(engine::World& world) {
  world.CreateObject("Touch Identifier")->AddBehaviour<TouchIdentifier>();
}

const RegisterSceneContribution kTouchInput{std::string(GVar::GameScene), 400, "TouchInput", BuildTouchInput};

}  // namespace
