// The field units' object templates ("Grunt", "Archer", "Ogre", "Giant", "Knight", "Horse",
// "Dragon", "Mage"). A test kind can be built into the same body with BuildUnitBody.
#pragma once

namespace engine {
class SceneObject;
}
class Unit;

// Builds the model named `look` (one of the template names; an unknown one looks like a grunt)
// with the unit layout under `root` and gives `unit` its projectile attach points.
void BuildUnitBody(engine::SceneObject& root, const char* look, Unit& unit);
