// A scene file's problems, one line each naming file and field, with the caller's fallback
// taking the bad value's place.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "scenes/scene_file.h"

using engine::Color;
using engine::Vec3;

namespace {

// One bad text and the read that should trip over it. `lines` is the exact number of problems,
// while `expected` only has to begin one of them.
struct BadFile {
  const char* what;
  const char* text;
  std::function<void(SceneFile&)> read;
  std::string expected;  // the start of one of the lines
  size_t lines = 1;
};

// Field paths are dotted, and a number in one is an array index: "castles.1.name" asks for the
// second castle of a list holding one. The "content/s.json" in front of each line comes from the
// folder and name handed to FromText. The nesting case reads nothing, so its line must come from
// the parse itself.
const BadFile kBadFiles[] = {
    {"missing field", R"({})", [](SceneFile& f) { f.Vector3("camera.position", {}); },
     "content/s.json: camera.position: required"},
    {"short vector", R"({"camera": {"position": [1, 2]}})", [](SceneFile& f) { f.Vector3("camera.position", {}); },
     "content/s.json: camera.position: expected an array of 3 numbers [x, y, z], got [1,2]"},
    {"colour channel above one", R"({"sky": [0.5, 2, 0]})", [](SceneFile& f) { f.Colour("sky", {}); },
     "content/s.json: sky: colour channels must lie in [0, 1], got 2"},
    {"text for a number", R"({"count": "six"})", [](SceneFile& f) { f.WholeNumber("count", 0, 0, 10); },
     "content/s.json: count: expected a whole number, got \"six\""},
    {"number out of range", R"({"count": 11})", [](SceneFile& f) { f.WholeNumber("count", 0, 0, 10); },
     "content/s.json: count: must lie in [0, 10], got 11"},
    {"index past the end", R"({"castles": [{"name": "A"}]})", [](SceneFile& f) { f.Text("castles.1.name", ""); },
     "content/s.json: castles.1.name: required"},
    {"misspelt field", R"({"camera": {"positon": [0, 0, 0]}})",
     [](SceneFile& f) {
       // The correctly spelt read gives the "required" line. CheckUnread then names the fields no
       // read has asked for, so it comes last.
       f.Vector3("camera.position", {});
       f.CheckUnread();
     },
     "content/s.json: camera.positon: unknown field", 2},  // and camera.position is missing
    {"not JSON", R"({"camera": )", [](SceneFile& f) { f.Vector3("camera.position", {}); },
     "content/s.json: not valid JSON: "},
    {"not an object", R"([1, 2])", [](SceneFile& f) { f.Vector3("camera.position", {}); },
     "content/s.json: expected an object at the top"},
    {"absurd nesting", "{\"a\":[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]}", [](SceneFile&) {},
     "content/s.json: not valid JSON: JSON nested deeper than 16 levels"},
};

class BadSceneFileTest : public ::testing::TestWithParam<BadFile> {};

// The exact count catches a mistake reported twice. The "not JSON" case, for one, still reads
// camera.position afterwards, and that read must not add a line of its own.
TEST_P(BadSceneFileTest, IsReportedInOneLine) {
  const BadFile& c = GetParam();
  SceneFile file = SceneFile::FromText("s.json", c.text, "content");
  c.read(file);
  EXPECT_EQ(file.Problems().size(), c.lines);
  // Looks through all the lines, since the misspelt field leaves two and their order is not part
  // of the test.
  const bool found = std::any_of(file.Problems().begin(), file.Problems().end(),
                                 [&](const std::string& line) { return line.starts_with(c.expected); });
  // An empty list has no first line to print, hence the check before indexing.
  EXPECT_TRUE(found) << (file.Problems().empty() ? "no problem" : file.Problems()[0]);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadSceneFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFile>& info) {
                           // GoogleTest accepts only letters, digits and underscores here, so "not
                           // JSON" runs as "not_JSON". Names must also be unique: two cases
                           // differing only in punctuation would clash.
                           std::string name = info.param.what;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           // The cast above matters because isalnum is undefined for a negative
                           // char.
                           return name;
                         });

}  // namespace

TEST(SceneFileTest, GoodValuesAreReadAndBadOnesFallBack) {
  SceneFile file = SceneFile::FromText(
      "s.json", R"({"at": [1, 2, 3], "tint": [0.5, 0.25, 0], "list": [{"size": 4}], "bad": [1, "x", 3]})", "content");
  EXPECT_EQ(file.Vector3("at", {}), (Vec3{1, 2, 3}));
  // Three channels are enough; alpha comes out as 1.
  EXPECT_EQ(file.Colour("tint", {}), (Color{0.5f, 0.25f, 0, 1}));
  EXPECT_EQ(file.Count("list"), 1u);
  EXPECT_EQ(file.Number("list.0.size", 0, 0, 10), 4);
  // One bad element rejects the whole vector: [1, "x", 3] gives {7, 7, 7}, not {1, 7, 3}.
  EXPECT_EQ(file.Vector3("bad", {7, 7, 7}), (Vec3{7, 7, 7}));
  file.CheckUnread();
  // The one line is for "bad". Every field was asked for by then, so CheckUnread adds none.
  EXPECT_EQ(file.Problems().size(), 1u);
}

TEST(SceneFileTest, AnOptionalValueMayBeLeftOut) {
  SceneFile file = SceneFile::FromText("s.json", R"({"view": {"up": [0, -1, 0]}, "other": {}})", "content");
  EXPECT_TRUE(file.Has("view.up"));
  EXPECT_FALSE(file.Has("other.up"));
  // A path whose parents are absent too is simply false.
  EXPECT_FALSE(file.Has("nowhere.at.all"));
  EXPECT_EQ(file.Vector3("view.up", {}), (Vec3{0, -1, 0}));
  // "other" is never read, only asked about through Has("other.up"), and still must not be called
  // unknown.
  file.CheckUnread();
  EXPECT_TRUE(file.Ok()) << "asking is not a problem, and the given value counts as read";
}

TEST(SceneFileTest, MissingFileIsOneLine) {
  SceneFile file = SceneFile::Open("no_such_scene.json");
  ASSERT_EQ(file.Problems().size(), 1u);
  // Searched for anywhere in the line, because Open is given no folder and the line may start with
  // one.
  EXPECT_NE(file.Problems()[0].find("no_such_scene.json: file is missing or cannot be read"), std::string::npos);
  // The caller's fallback, 2, comes back just as it does for a bad value.
  EXPECT_EQ(file.Number("x", 2, 0, 5), 2);
  EXPECT_EQ(file.Problems().size(), 1u);  // reads of an unreadable file add nothing
}
