// A scene's authored values (placements, colours, counts) from one JSON file in content/.
// Values are read by path ("camera.position", "castles.1.color"); a missing, mistyped or
// out-of-range value becomes one problem line "<file>: <field>: <reason>" and the read
// returns the caller's fallback, so a builder always has something sane to build with.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "match/content_problems.h"
#include "platform/core/color.h"
#include "platform/core/curve.h"
#include "platform/core/json_value.h"
#include "platform/core/vector.h"

class SceneFile {
 public:
  // Reads `fileName` from the game's content folder (ContentLoader::ContentFolder()).
  static SceneFile Open(std::string_view fileName);
  // The same from text; `folder` only prefixes the file name in problem lines.
  static SceneFile FromText(std::string_view fileName, std::string_view text, std::string folder);

  float Number(std::string_view path, float fallback, float min, float max);
  int WholeNumber(std::string_view path, int fallback, int min, int max);
  engine::Vec2 Vector2(std::string_view path, engine::Vec2 fallback);
  engine::Vec3 Vector3(std::string_view path, engine::Vec3 fallback);
  // [r, g, b] or [r, g, b, a], each in [0, 1].
  engine::Color Colour(std::string_view path, engine::Color fallback);
  std::string Text(std::string_view path, std::string fallback);
  // An array of keys {time, value, in, out} with time in [0, 1] and value in [minValue,
  // maxValue]: a curve evaluated at a phase. A bad or empty curve is one problem (none when
  // the array is absent) and gives `fallback`.
  engine::Curve PhaseCurve(std::string_view path, const engine::Curve& fallback, float minValue = 0,
                           float maxValue = 1);
  // Whether the file gives `path`; for optional values, which are then read as usual.
  bool Has(std::string_view path);
  // Items of the array at `path` (0, with a problem, when it is not an array).
  size_t Count(std::string_view path);

  // Every member of the file that no read asked for is an unknown field (a misspelt name
  // would otherwise be ignored without a word). Call once, after the last read.
  void CheckUnread();
  // A value that reads well but breaks a rule of the builder's own ("must hold exactly layer
  // 8"): one problem line like the others; the builder uses its fallback.
  void Problem(std::string_view path, std::string_view reason) { problems_.Add(file_, "", path, reason); }
  const std::vector<std::string>& Problems() const { return problems_.Lines(); }
  bool Ok() const { return problems_.Empty(); }
  // Logs every problem as an error line; true when there was none.
  bool Report() const;

 private:
  SceneFile(std::string fileName, std::string folder) : file_(std::move(fileName)), problems_(std::move(folder)) {}
  // A missing value is a problem.
  const engine::JsonValue* Find(std::string_view path);
  const engine::JsonValue* Lookup(std::string_view path, bool required);
  bool ReadFloats(std::string_view path, float* out, size_t minCount, size_t maxCount, size_t& count,
                  const char* expected);
  void CheckUnread(const engine::JsonValue& value, const std::string& path);

  std::string file_;
  ContentProblems problems_;
  engine::JsonValue root_;
  bool readable_ = false;
  std::set<std::string, std::less<>> read_;  // every path a read asked for, and its parents
};
