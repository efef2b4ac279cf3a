// Keyframe curves (cubic Hermite between keys, clamped outside them) and colour gradients,
// evaluated at a phase. Both are authored content: built from keys, or read from JSON.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/color.h"

namespace engine {

struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;   // slope arriving at the key; infinite: hold the previous value
  float outTangent = 0;  // slope leaving the key; infinite: hold this value to the next key
};

class Curve {
 public:
  Curve() = default;
  // Keys must be finite in time and value and strictly increasing in time; anything else
  // is refused: `error` says why and the curve stays empty.
  static bool Create(std::vector<Keyframe> keys, Curve& out, std::string& error);
  // {"keys": [{"time": 0, "value": 0, "in": 0, "out": 1}, ...]} ("in"/"out" optional, 0).
  static bool FromJson(std::string_view json, Curve& out, std::string& error);
  static Curve Constant(float value);
  static Curve Linear(float t0, float v0, float t1, float v1);

  // An empty curve evaluates to 0.
  float Evaluate(float time) const;
  const std::vector<Keyframe>& Keys() const { return keys_; }
  bool Empty() const { return keys_.empty(); }

 private:
  std::vector<Keyframe> keys_;
};

struct ColorKey {
  float time = 0;
  Color color;  // alpha ignored: alpha comes from the alpha keys
};
struct AlphaKey {
  float time = 0;
  float alpha = 1;
};

class Gradient {
 public:
  Gradient() = default;
  // Keys are sorted by time; times are clamped to [0, 1]. No colour keys means white, no
  // alpha keys means opaque.
  static bool Create(std::vector<ColorKey> colors, std::vector<AlphaKey> alphas, Gradient& out, std::string& error);
  // {"colors": [{"time": 0, "r": 1, "g": 0, "b": 0}], "alphas": [{"time": 0, "a": 1}]}
  static bool FromJson(std::string_view json, Gradient& out, std::string& error);
  static Gradient Solid(Color c);

  Color Evaluate(float time) const;
  const std::vector<ColorKey>& ColorKeys() const { return colors_; }
  const std::vector<AlphaKey>& AlphaKeys() const { return alphas_; }

 private:
  std::vector<ColorKey> colors_;
  std::vector<AlphaKey> alphas_;
};

}  // namespace engine
