// The templates of the unit kinds with behaviour of their own, built into the shared unit
// body (unit_templates.h) and registered with the other field units and defenders.
#pragma once

namespace engine {
class SceneObject;
}

// "Dragon": the flyer with its mouth, extra hit volumes and breath, its weave from
// content/dragon.json.
void BuildDragon(engine::SceneObject& root);
// "Mage" and "CastleMage": the casters of the deflect shield.
void BuildMage(engine::SceneObject& root);
void BuildCastleMage(engine::SceneObject& root);
