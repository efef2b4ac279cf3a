/*
 * Starts from a table where nothing touches and switches pairs on one by one, so a new layer has
 * no contacts until it is named here.
 */
#include "scenes/contact_layers.h"

#include "match/gvar.h"

engine::ContactMatrix GameContactMatrix() {
  engine::ContactMatrix m = engine::ContactMatrix::Nothing();
  for (int layer : {GVar::LAYER_TERRAIN, GVar::LAYER_P1_UNITS, GVar::LAYER_P1_CASTLE_UNITS, GVar::LAYER_P1_CASTLE,
                    GVar::LAYER_P1_DEFLECT, GVar::LAYER_P2_UNITS, GVar::LAYER_P2_CASTLE_UNITS, GVar::LAYER_P2_CASTLE,
                    GVar::LAYER_P2_DEFLECT}) {
    m.Set(GVar::LAYER_PROJECTILES, layer, true);
  }
  m.Set(GVar::LAYER_P1_UNITS, GVar::LAYER_P1_UNITS, true);
  m.Set(GVar::LAYER_P2_UNITS, GVar::LAYER_P2_UNITS, true);
  m.Set(GVar::LAYER_P1_UNITS, GVar::LAYER_P2_UNITS, true);
  // Units are paired with the opposing castle only; their own gets no entry.
  m.Set(GVar::LAYER_P1_UNITS, GVar::LAYER_P2_CASTLE, true);
  m.Set(GVar::LAYER_P2_UNITS, GVar::LAYER_P1_CASTLE, true);
  return m;
}
