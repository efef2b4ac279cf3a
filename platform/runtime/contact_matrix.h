// Which of the 32 physics layers touch each other: a symmetric 32 x 32 table, one bit mask
// per layer. The table itself is game data; the engine only applies it.
#pragma once

#include <array>
#include <cstdint>

namespace engine {

class ContactMatrix {
 public:
  static constexpr int kLayers = 32;

  // Every layer touches every layer (the physics world's own default).
  static ContactMatrix Everything();
  // No layer touches any other.
  static ContactMatrix Nothing();

  // Layers outside 0-31 are ignored.
  void Set(int a, int b, bool touch);
  bool Get(int a, int b) const;
  // Bit n set: `layer` touches layer n.
  uint32_t Row(int layer) const;

  bool operator==(const ContactMatrix&) const = default;

 private:
  std::array<uint32_t, kLayers> rows_{};
};

}  // namespace engine
