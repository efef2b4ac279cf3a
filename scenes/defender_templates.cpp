// The castle defenders' object templates, one per defender card's template name: the unit
// layout of the field units with the defenders' own models ("CastleArcher" with its bow,
// "Ballista", "Trebuchet", "CastleMage" with its staff), carrying a CastleUnit.
#include "platform/scene/scene_object.h"
#include "scenes/scene_registry.h"
#include "scenes/unit_kind_templates.h"
#include "scenes/unit_templates.h"
#include "units/castle_unit.h"

using namespace engine;

namespace {

template <const char* kName, class Kind>
void BuildDefender(SceneObject& root) {
  BuildUnitBody(root, kName, *root.AddBehaviour<Kind>());
}

constexpr char kCastleArcher[] = "CastleArcher", kBallista[] = "Ballista", kTrebuchet[] = "Trebuchet",
               kCastleMage[] = "CastleMage";
const RegisterTemplate kCastleArcherTemplate{kCastleArcher, BuildDefender<kCastleArcher, CastleUnit>};
const RegisterTemplate kBallistaTemplate{kBallista, BuildDefender<kBallista, CastleUnit>};
const RegisterTemplate kTrebuchetTemplate{kTrebuchet, BuildDefender<kTrebuchet, CastleUnit>};
const RegisterTemplate kCastleMageTemplate{kCastleMage, BuildCastleMage};

}  // namespace
