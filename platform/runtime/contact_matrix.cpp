/*
 * Stores each pair in both layers' rows, so Get reads just one of them.
 */
#include "platform/runtime/contact_matrix.h"

namespace engine {
namespace {
bool InRange(int layer) { return layer >= 0 && layer < ContactMatrix::kLayers; }
}  // namespace

ContactMatrix ContactMatrix::Everything() {
  ContactMatrix m;
  m.rows_.fill(0xffffffffu);
  return m;
}

ContactMatrix ContactMatrix::Nothing() { return ContactMatrix{}; }

void ContactMatrix::Set(int a, int b, bool touch) {
  if (!InRange(a) || !InRange(b)) return;
  if (touch) {
    // Set(2, 5, true) puts bit 5 (32) in row 2 and bit 2 (4) in row 5.
    rows_[a] |= 1u << b;
    rows_[b] |= 1u << a;
  } else {
    rows_[a] &= ~(1u << b);
    rows_[b] &= ~(1u << a);
  }
}

// The range tests short-circuit before any indexing or shifting.
bool ContactMatrix::Get(int a, int b) const { return InRange(a) && InRange(b) && (rows_[a] >> b & 1u); }

uint32_t ContactMatrix::Row(int layer) const { return InRange(layer) ? rows_[layer] : 0u; }

}  // namespace engine
