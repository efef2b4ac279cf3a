/*
 * Parses one JSON document and hands out checked values by dotted path. A typed read goes through
 * Find to Lookup, which walks the tree and notes the path in read_; the read then checks type and
 * range and returns the fallback with a problem line if either is wrong. CheckUnread compares the
 * tree with read_, so it has to follow the last read, and Report logs what has gathered. While
 * readable_ is false, reads return their fallbacks without adding lines of their own.
 */
#include "scenes/scene_file.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "match/content_loader.h"
#include "platform/core/log.h"

using engine::JsonValue;

namespace {
// Scene files are small documents of placements; nothing sensible nests deeper.
constexpr int kMaxDepth = 16;

// Default stream formatting keeps six significant digits and drops trailing zeros, so a bound of
// 0.01f prints as 0.01, where std::to_string would print 0.010000.
std::string Written(double value) {
  std::ostringstream s;
  s << value;
  return s.str();
}
}  // namespace

SceneFile SceneFile::Open(std::string_view fileName) {
  const std::string folder = ContentLoader::ContentFolder();
  std::ifstream stream(folder + "/" + std::string(fileName), std::ios::binary);
  if (!stream) {
    SceneFile file{std::string(fileName), folder};
    file.problems_.Add(file.file_, "", "", "file is missing or cannot be read");
    return file;
  }
  std::stringstream text;
  text << stream.rdbuf();
  return FromText(fileName, text.str(), folder);
}

SceneFile SceneFile::FromText(std::string_view fileName, std::string_view text, std::string folder) {
  SceneFile file{std::string(fileName), std::move(folder)};
  JsonValue::ParseError error;
  auto document = JsonValue::Parse(text, kMaxDepth, error);
  if (!document) {
    file.problems_.Add(file.file_, "", "", "not valid JSON: " + error.message);
  } else if (document->type() != JsonValue::Type::Object) {
    file.problems_.Add(file.file_, "", "", "expected an object at the top");
  } else {
    // Lookup starts from a member name, so only an object is kept as the root; an array or bare
    // value at the top was refused above.
    file.root_ = std::move(*document);
    file.readable_ = true;
  }
  return file;
}

bool SceneFile::Has(std::string_view path) { return Lookup(path, false) != nullptr; }

const JsonValue* SceneFile::Find(std::string_view path) { return Lookup(path, true); }

// Steps down one value per part of the path: by member name in an object, by index in an array.
// "castles.1.color" visits castles, 1 and color, and read_ gains "castles", "castles.1" and
// "castles.1.color". The result points into root_, so it must not outlive this SceneFile.
const JsonValue* SceneFile::Lookup(std::string_view path, bool required) {
  if (!readable_) return nullptr;
  const JsonValue* at = &root_;
  size_t begin = 0;
  while (at && begin <= path.size()) {
    // For the last part find gives npos, which min cuts to the path's length; begin then becomes
    // size + 1 and ends the loop.
    const size_t dot = std::min(path.find('.', begin), path.size());
    const std::string_view part = path.substr(begin, dot - begin);
    // Noted before the step is taken, so a part that turns out to be absent counts as asked for
    // too. Has therefore marks a path as known just as a full read does.
    read_.insert(std::string(path.substr(0, dot)));
    if (at->type() == JsonValue::Type::Array) {
      size_t index = 0;
      const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), index);
      // The whole part has to be an index: "1x" stops from_chars early, "" and "-1" give an error,
      // and an index past the end fails the last test. All of these end as a missing value.
      at = ec == std::errc() && end == part.data() + part.size() && index < at->Size() ? &at->Items()[index] : nullptr;
    } else {
      at = at->Find(part);
    }
    begin = dot + 1;
  }
  if (!at && required) Problem(path, "required");
  return at;
}

// Needs room for maxCount floats in out. After a failure out may hold some of the items, so
// callers return their fallback instead. Only the array's own path goes into read_, not its items.
bool SceneFile::ReadFloats(std::string_view path, float* out, size_t minCount, size_t maxCount, size_t& count,
                           const char* expected) {
  const JsonValue* value = Find(path);
  if (!value) return false;
  bool ok = value->type() == JsonValue::Type::Array && value->Size() >= minCount && value->Size() <= maxCount;
  for (size_t i = 0; ok && i < value->Size(); ++i) {
    const JsonValue& item = value->Items()[i];
    const float f = static_cast<float>(item.AsNumber());
    // A number too large for a float turns infinite in the cast and is refused here.
    ok = item.IsNumber() && std::isfinite(f);
    out[i] = f;
  }
  if (!ok) {
    Problem(path, std::string("expected ") + expected + ", got " + value->DumpCompact());
    return false;
  }
  count = value->Size();
  return true;
}

float SceneFile::Number(std::string_view path, float fallback, float min, float max) {
  const JsonValue* value = Find(path);
  if (!value) return fallback;
  const float f = static_cast<float>(value->AsNumber());
  if (!value->IsNumber() || !std::isfinite(f)) {
    Problem(path, "expected a number, got " + value->DumpCompact());
    return fallback;
  }
  // Both ends are allowed, and a value outside gives the fallback instead of being clamped: with a
  // range of 0 to 30, 31 does not become 30.
  if (f < min || f > max) {
    Problem(path, "must lie in [" + Written(min) + ", " + Written(max) + "], got " + value->DumpCompact());
    return fallback;
  }
  return f;
}

int SceneFile::WholeNumber(std::string_view path, int fallback, int min, int max) {
  const JsonValue* value = Find(path);
  if (!value) return fallback;
  if (value->type() != JsonValue::Type::Integer) {
    Problem(path, "expected a whole number, got " + value->DumpCompact());
    return fallback;
  }
  // Compared before the cast to int below, so a value too large for an int is refused, not cut
  // down.
  if (value->AsInteger() < min || value->AsInteger() > max) {
    Problem(path, "must lie in [" + std::to_string(min) + ", " + std::to_string(max) + "], got " +
                      value->DumpCompact());
    return fallback;
  }
  return static_cast<int>(value->AsInteger());
}

engine::Vec2 SceneFile::Vector2(std::string_view path, engine::Vec2 fallback) {
  float v[2];
  size_t n = 0;
  return ReadFloats(path, v, 2, 2, n, "an array of 2 numbers [x, y]") ? engine::Vec2{v[0], v[1]} : fallback;
}

engine::Vec3 SceneFile::Vector3(std::string_view path, engine::Vec3 fallback) {
  float v[3];
  size_t n = 0;
  return ReadFloats(path, v, 3, 3, n, "an array of 3 numbers [x, y, z]") ? engine::Vec3{v[0], v[1], v[2]} : fallback;
}

engine::Color SceneFile::Colour(std::string_view path, engine::Color fallback) {
  // Alpha starts at 1 and ReadFloats writes only the items present, so [1, 0, 0] gives opaque red.
  float v[4] = {0, 0, 0, 1};
  size_t n = 0;
  if (!ReadFloats(path, v, 3, 4, n, "a colour [r, g, b] or [r, g, b, a]")) return fallback;
  for (size_t i = 0; i < n; ++i) {
    if (v[i] < 0 || v[i] > 1) {
      Problem(path, "colour channels must lie in [0, 1], got " + Written(v[i]));
      return fallback;
    }
  }
  return {v[0], v[1], v[2], v[3]};
}

std::string SceneFile::Text(std::string_view path, std::string fallback) {
  const JsonValue* value = Find(path);
  if (!value) return fallback;
  if (value->type() != JsonValue::Type::String) {
    Problem(path, "expected a string, got " + value->DumpCompact());
    return fallback;
  }
  return value->AsString();
}

size_t SceneFile::Count(std::string_view path) {
  const JsonValue* value = Find(path);
  if (!value) return 0;
  if (value->type() != JsonValue::Type::Array) {
    Problem(path, "expected an array, got " + value->DumpCompact());
    return 0;
  }
  return value->Size();
}

void SceneFile::CheckUnread() {
  if (readable_) CheckUnread(root_, "");
}

void SceneFile::CheckUnread(const JsonValue& value, const std::string& path) {
  // The root has an empty path and needs no entry in read_. An unread object gets one line for
  // itself and its members are not visited, so a misspelt "bars" is one problem, not one per
  // field.
  if (!path.empty() && !read_.contains(path)) {
    Problem(path, "unknown field");
    return;
  }
  if (value.type() == JsonValue::Type::Object) {
    for (const auto& [key, member] : value.Members()) CheckUnread(member, path.empty() ? key : path + "." + key);
  } else if (value.type() == JsonValue::Type::Array) {
    // Arrays read whole (vectors, colours) count as read item by item.
    for (size_t i = 0; i < value.Size(); ++i) {
      const std::string item = path + "." + std::to_string(i);
      // Entered only for items asked for by index: once PhaseCurve has read "flashCurve.0.time", a
      // misspelt member of that key is found.
      if (read_.contains(item)) CheckUnread(value.Items()[i], item);
    }
  }
}

// The lines stay in place, so a second call logs them again.
bool SceneFile::Report() const {
  for (const std::string& line : problems_.Lines()) engine::Log::Error(line);
  return Ok();
}

engine::Curve SceneFile::PhaseCurve(std::string_view path, const engine::Curve& fallback, float minValue,
                                    float maxValue) {
  std::vector<engine::Keyframe> keys;
  const size_t count = Count(path);
  for (size_t i = 0; i < count; ++i) {
    // The index is an ordinary path part, so the second key's time is read at "flashCurve.1.time"
    // and a bad field is reported under that path.
    const std::string at = std::string(path) + "." + std::to_string(i);
    keys.push_back({Number(at + ".time", 0, 0, 1), Number(at + ".value", 0, minValue, maxValue), Number(at + ".in", 0, -1000, 1000),
                    Number(at + ".out", 0, -1000, 1000)});
  }
  engine::Curve curve;
  std::string error;
  if (!engine::Curve::Create(keys, curve, error) || curve.Empty()) {
    // A count of 0 also comes from a value that is absent or not an array, which Count has already
    // reported.
    if (count > 0) Problem(path, error.empty() ? "has no keys" : error);
    return fallback;
  }
  return curve;
}
