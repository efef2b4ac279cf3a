// The game's contact table: which of its physics layers (GVar's LAYER_ numbers) touch.
#pragma once

#include "platform/runtime/contact_matrix.h"

// Projectiles touch units, castle defenders, castles, shields and the ground of both sides
// (friendly fire is decided by the projectile, not here); field units touch each other and
// the enemy castle. Every other pair, and every layer outside the game's ten, touches nothing:
// a contact the game does not expect is a contact it would mishandle.
engine::ContactMatrix GameContactMatrix();
