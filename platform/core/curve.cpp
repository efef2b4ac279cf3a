/*
 * Builds and samples keyframed data: scalar curves with tangents, and gradients whose colour and
 * alpha keys are independent. JSON is first read into plain key lists and then goes through the
 * same Create functions as keys made in code. Evaluate relies on the order they establish:
 * strictly increasing times for a curve, sorted times with ties allowed for a gradient. Failures
 * are reported as false with a message.
 */
#include "platform/core/curve.h"

#include <algorithm>
#include <cmath>

#include "platform/core/json_value.h"

namespace engine {

bool Curve::Create(std::vector<Keyframe> keys, Curve& out, std::string& error) {
  // Emptied before any check, so a failed call leaves a curve without keys, which evaluates to 0.
  out.keys_.clear();
  if (keys.empty()) {
    error = "curve has no keys";
    return false;
  }
  for (size_t i = 0; i < keys.size(); ++i) {
    const Keyframe& k = keys[i];
    // Tangents are tested for NaN only: an infinite one is valid and makes a step in Evaluate.
    if (!std::isfinite(k.time) || !std::isfinite(k.value) || std::isnan(k.inTangent) || std::isnan(k.outTangent)) {
      error = "curve key " + std::to_string(i) + " is not a finite number";
      return false;
    }
    // Strict order keeps each segment longer than zero, and Evaluate divides by that length.
    if (i > 0 && !(k.time > keys[i - 1].time)) {
      error = "curve keys are not in increasing time order at key " + std::to_string(i);
      return false;
    }
  }
  out.keys_ = std::move(keys);
  return true;
}

Curve Curve::Constant(float value) {
  Curve c;
  c.keys_ = {{0, value, 0, 0}};
  return c;
}

// With both tangents equal to the slope, the cubic in Evaluate becomes a straight line. From (0,
// 0) to (2, 4) the slope is 2, and time 1 gives 0.125·2·2 + 0.5·4 - 0.125·2·2 = 2. Equal times get
// slope 0 to avoid dividing by zero.
Curve Curve::Linear(float t0, float v0, float t1, float v1) {
  Curve c;
  float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0;
  c.keys_ = {{t0, v0, slope, slope}, {t1, v1, slope, slope}};
  return c;
}

float Curve::Evaluate(float time) const {
  if (keys_.empty()) return 0;
  // NaN would pass both range checks below, and the search would then return end(), which must not
  // be dereferenced.
  if (std::isnan(time)) return keys_.front().value;
  // Outside its keys the curve holds the end values. Past these two checks there is a key on
  // either side of the time, so both it - 1 and it are valid.
  if (time <= keys_.front().time) return keys_.front().value;
  if (time >= keys_.back().time) return keys_.back().value;
  // First key whose time is above `time`; the segment is [i-1, i].
  auto it = std::upper_bound(keys_.begin(), keys_.end(), time,
                             [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& a = *(it - 1);
  const Keyframe& b = *it;
  // An infinite tangent at either end of the segment holds the left value until the next key is
  // reached.
  if (std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;
  float dt = b.time - a.time;
  float s = (time - a.time) / dt;
  float s2 = s * s, s3 = s2 * s;
  // Cubic Hermite weights: h00 and h01 blend the two values and add up to 1, while h10 and h11
  // weight the tangents. At s = 0.5 they are 0.5, 0.125, 0.5 and -0.125 in the order computed.
  // Tangents are per unit of time, so they are multiplied by dt to match s, which runs from 0 to
  // 1.
  float h00 = 2 * s3 - 3 * s2 + 1;
  float h10 = s3 - 2 * s2 + s;
  float h01 = -2 * s3 + 3 * s2;
  float h11 = s3 - s2;
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

namespace {
// The fallback applies only to an optional key that is absent. A key that is present but not a
// number is an error, even when it is optional.
bool ReadNumber(const JsonValue& obj, const char* key, float fallback, bool required, float& out,
                std::string& error) {
  const JsonValue* it = obj.Find(key);
  if (!it) {
    if (required) {
      error = std::string("missing \"") + key + "\"";
      return false;
    }
    out = fallback;
    return true;
  }
  if (!it->IsNumber()) {
    error = std::string("\"") + key + "\" is not a number";
    return false;
  }
  out = static_cast<float>(it->AsNumber());
  return true;
}
}  // namespace

bool Curve::FromJson(std::string_view json, Curve& out, std::string& error) {
  // Cleared here as well as in Create, because the early returns below do not get that far.
  out.keys_.clear();
  std::string parseError;
  const std::optional<JsonValue> doc = JsonValue::Parse(json, parseError);
  if (!doc || doc->type() != JsonValue::Type::Object) {
    error = "curve is not a JSON object";
    return false;
  }
  const JsonValue* keys = doc->Find("keys");
  if (!keys || keys->type() != JsonValue::Type::Array) {
    error = "curve has no \"keys\" array";
    return false;
  }
  std::vector<Keyframe> parsed;
  for (const JsonValue& k : keys->Items()) {
    if (k.type() != JsonValue::Type::Object) {
      error = "curve key is not an object";
      return false;
    }
    Keyframe kf;
    // Time and value are required. Tangents left out become 0, which makes the curve flat at that
    // key.
    if (!ReadNumber(k, "time", 0, true, kf.time, error) || !ReadNumber(k, "value", 0, true, kf.value, error) ||
        !ReadNumber(k, "in", 0, false, kf.inTangent, error) || !ReadNumber(k, "out", 0, false, kf.outTangent, error))
      return false;
    parsed.push_back(kf);
  }
  return Create(std::move(parsed), out, error);
}

// Unlike Curve::Create, this changes out only after all checks have passed, so a failure leaves
// the old gradient in place. Empty lists are accepted. The alpha inside a colour key is not
// checked, because Evaluate takes alpha from the alpha keys.
bool Gradient::Create(std::vector<ColorKey> colors, std::vector<AlphaKey> alphas, Gradient& out, std::string& error) {
  for (const auto& c : colors)
    if (!std::isfinite(c.time) || !std::isfinite(c.color.r) || !std::isfinite(c.color.g) || !std::isfinite(c.color.b)) {
      error = "gradient colour key is not a finite number";
      return false;
    }
  for (const auto& a : alphas)
    if (!std::isfinite(a.time) || !std::isfinite(a.alpha)) {
      error = "gradient alpha key is not a finite number";
      return false;
    }
  // Clamping can make times equal, as 1.5 and 2 both become 1, so it has to come before the sort.
  // The stable sort keeps such keys in the order given, and two keys at one time make a hard jump
  // from the first to the second.
  for (auto& c : colors) c.time = std::clamp(c.time, 0.0f, 1.0f);
  for (auto& a : alphas) a.time = std::clamp(a.time, 0.0f, 1.0f);
  std::stable_sort(colors.begin(), colors.end(), [](const ColorKey& a, const ColorKey& b) { return a.time < b.time; });
  std::stable_sort(alphas.begin(), alphas.end(), [](const AlphaKey& a, const AlphaKey& b) { return a.time < b.time; });
  out.colors_ = std::move(colors);
  out.alphas_ = std::move(alphas);
  return true;
}

Gradient Gradient::Solid(Color c) {
  Gradient g;
  g.colors_ = {{0, c}};
  // The alpha needs a key of its own, as Evaluate ignores the one in the colour. A single key
  // holds for every time.
  g.alphas_ = {{0, c.a}};
  return g;
}

namespace {
// Shared by colours and alphas: get picks the value out of a key, and the value type needs only +,
// - and multiplication by a float. Keys must be sorted by time; with none, the fallback is
// returned.
template <class Key, class Value, class Get>
Value Interpolate(const std::vector<Key>& keys, float t, Value fallback, Get get) {
  if (keys.empty()) return fallback;
  if (t <= keys.front().time) return get(keys.front());
  if (t >= keys.back().time) return get(keys.back());
  for (size_t i = 1; i < keys.size(); ++i) {
    // The first key at or after t closes the segment. With keys at 0.2 and 0.6, t = 0.3 gives s =
    // 0.25, a quarter of the way from the first value to the second.
    if (t <= keys[i].time) {
      float span = keys[i].time - keys[i - 1].time;
      float s = span > 0 ? (t - keys[i - 1].time) / span : 1;
      Value a = get(keys[i - 1]), b = get(keys[i]);
      return a + (b - a) * s;
    }
  }
  return get(keys.back());
}
}  // namespace

Color Gradient::Evaluate(float time) const {
  // NaN fails every comparison in Interpolate, so it is read as the start of the gradient.
  if (std::isnan(time)) time = 0;
  // Carries just the arithmetic Interpolate needs, and leaves alpha out because it is blended over
  // different keys.
  struct Rgb {
    float r, g, b;
    Rgb operator+(Rgb o) const { return {r + o.r, g + o.g, b + o.b}; }
    Rgb operator-(Rgb o) const { return {r - o.r, g - o.g, b - o.b}; }
    Rgb operator*(float s) const { return {r * s, g * s, b * s}; }
  };
  Rgb rgb = Interpolate(colors_, time, Rgb{1, 1, 1},
                        [](const ColorKey& k) { return Rgb{k.color.r, k.color.g, k.color.b}; });
  float a = Interpolate(alphas_, time, 1.0f, [](const AlphaKey& k) { return k.alpha; });
  return {rgb.r, rgb.g, rgb.b, a};
}

// Both lists may be absent: without colours the gradient is white, without alphas it is opaque.
// Create runs last, so out stays unchanged on any failure.
bool Gradient::FromJson(std::string_view json, Gradient& out, std::string& error) {
  std::string parseError;
  const std::optional<JsonValue> doc = JsonValue::Parse(json, parseError);
  if (!doc || doc->type() != JsonValue::Type::Object) {
    error = "gradient is not a JSON object";
    return false;
  }
  std::vector<ColorKey> colors;
  std::vector<AlphaKey> alphas;
  if (const JsonValue* it = doc->Find("colors")) {
    if (it->type() != JsonValue::Type::Array) {
      error = "gradient \"colors\" is not an array";
      return false;
    }
    for (const JsonValue& k : it->Items()) {
      if (k.type() != JsonValue::Type::Object) {
        error = "gradient colour key is not an object";
        return false;
      }
      ColorKey ck;
      if (!ReadNumber(k, "time", 0, true, ck.time, error) || !ReadNumber(k, "r", 0, true, ck.color.r, error) ||
          !ReadNumber(k, "g", 0, true, ck.color.g, error) || !ReadNumber(k, "b", 0, true, ck.color.b, error))
        return false;
      colors.push_back(ck);
    }
  }
  if (const JsonValue* it = doc->Find("alphas")) {
    if (it->type() != JsonValue::Type::Array) {
      error = "gradient \"alphas\" is not an array";
      return false;
    }
    for (const JsonValue& k : it->Items()) {
      if (k.type() != JsonValue::Type::Object) {
        error = "gradient alpha key is not an object";
        return false;
      }
      AlphaKey ak;
      if (!ReadNumber(k, "time", 0, true, ak.time, error) || !ReadNumber(k, "a", 1, true, ak.alpha, error)) return false;
      alphas.push_back(ak);
    }
  }
  return Create(std::move(colors), std::move(alphas), out, error);
}

}  // namespace engine
