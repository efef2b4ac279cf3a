/*
 * Deactivates a whole branch from a control inside it, either the hierarchy's root or the direct
 * parent.
 */
#include "effects/disable_root_object_on_click.h"

#include "platform/scene/scene_object.h"

void DisableRootObjectOnClick::DisableRootObject() { Object().Root()->SetActive(false); }

void DisableRootObjectOnClick::DisableParentObject() {
  if (engine::SceneObject* parent = Object().Parent()) parent->SetActive(false);
}
