// A broken battlefield or match file: every problem is one line naming the file and the
// field, and "GameScene" still builds a whole battlefield from the builders' fallbacks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "match/game_manager.h"
#include "match/gvar.h"
#include "match/permanent_data_storage.h"
#include "match/player.h"
#include "hud/floor_selection_ui.h"
#include "platform/core/log.h"
#include "profiles/file_io.h"
#include "scenes/battlefield_names.h"
#include "tests/support/env_guard.h"
#include "tests/support/test_world.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// The two texts replace battlefield.json and match.json whole. The name also becomes part of the
// temporary folder's name, so each case has its own folder.
struct BrokenCase {
  const char* name;
  const char* battlefield;
  const char* match;
  std::vector<std::string> lines;  // fragments that must each appear in some error line
};

class BrokenFiles : public ::testing::TestWithParam<BrokenCase> {};

// Runs the real scene on a copy of the shipped content in which only the two files are broken, so
// whatever is missing afterwards comes from those two.
TEST_P(BrokenFiles, EveryProblemIsOneLineAndTheBattlefieldStillStands) {
  const fs::path folder = fs::temp_directory_path() / ("siegeline_broken_" + std::string(GetParam().name));
  // Clears what an interrupted run left behind; copy_file fails when its target already exists.
  fs::remove_all(folder);
  fs::create_directories(folder / "content");
  fs::create_directories(folder / "data");
  for (const auto& entry : fs::directory_iterator(SIEGELINE_SOURCE_CONTENT))
    fs::copy_file(entry.path(), folder / "content" / entry.path().filename());
  // Opening the stream empties the copied file, and the temporary closes at the end of the
  // statement, so the text is on disk before the scene loads.
  std::ofstream(folder / "content" / "battlefield.json") << GetParam().battlefield;
  std::ofstream(folder / "content" / "match.json") << GetParam().match;
  // Both guards need names: an unnamed one would be destroyed at once, before the scene is loaded.
  const EnvGuard content("SIEGELINE_CONTENT", (folder / "content").string());
  const EnvGuard data("SIEGELINE_DATA_DIR", (folder / "data").string());
  // Comes after the variables are set, so that paths remembered from before are not used for this
  // folder.
  FileIO::ForgetPaths();
  PermanentDataStorage::Reset();
  {
    // Created before the world so it catches the lines written while loading. The enclosing block
    // ends both before the folder is deleted.
    LogCapture log;
    TestWorld t;
    ASSERT_TRUE(t.LoadScene(GVar::GameScene));
    t.Step(3);
    for (const std::string& fragment : GetParam().lines) EXPECT_TRUE(log.Contains(fragment)) << fragment;
    ASSERT_NE(GameManager::instance, nullptr);
    EXPECT_NE(t.World().FindObject(BattlefieldNames::kTerrain), nullptr);
    // The mask is one bit, 1 << 16 = 65536 for layer 16. WrongValues asks for layers 16 and 24,
    // and bit 24 must not get through.
    EXPECT_EQ(GameManager::instance->P1UnitMask, 1u << GVar::LAYER_P1_UNITS);
    EXPECT_EQ(GameManager::instance->terrainMask, 1u << GVar::LAYER_TERRAIN);
    // WrongValues lists one colour, yet there must be four: a short list is replaced, not used as
    // it is.
    EXPECT_EQ(GameManager::instance->UIColors.size(), 4u);
    for (int side = 0; side < 2; ++side) {
      const Player* p = GameManager::instance->players[side];
      ASSERT_NE(p, nullptr);
      // The same for the anchors: the file gives one position of ten, and none may be left null.
      for (const SceneObject* anchor : p->shootPositions) EXPECT_NE(anchor, nullptr);
      EXPECT_EQ(p->floorUI->castleUnits[0].size(), 20u);
      EXPECT_FALSE(p->trebuchetCurve.Empty());
    }
  }
  FileIO::ForgetPaths();
  fs::remove_all(folder);
}

// WrongValues is well-formed JSON with one fault per field, so each of the eight must be reported,
// not just the first. In NotJson neither text parses, the second being empty, so only the file
// names are expected.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenFiles,
    ::testing::Values(
        BrokenCase{"WrongValues",
                   R"({"sky": "blue", "terrain": {"length": 60}, "castle": {"shootPositions": [[0, 2, 0]]},
                       "spawner": {"laneAmount": 0}, "colour": [1, 0, 0]})",
                   R"({"masks": {"P1UnitMask": [16, 24]}, "UIColors": [[1, 0, 0]],
                       "trebuchetCurve": [{"time": 1, "value": 0}, {"time": 0, "value": 1}]})",
                   {"battlefield.json: sky:", "battlefield.json: terrain.length:",
                    "battlefield.json: castle.shootPositions: needs exactly 10 entries",
                    "battlefield.json: spawner.laneAmount:", "battlefield.json: colour:",
                    "match.json: masks.P1UnitMask: must hold exactly layer 16",
                    "match.json: UIColors: needs exactly 4 colours", "match.json: trebuchetCurve:"}},
        BrokenCase{"NotJson", "{ castles: [", "", {"battlefield.json", "match.json"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
