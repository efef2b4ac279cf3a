// siegeline-sim --match in-process: one seed names one match, the report and hash follow the
// match's state, and the player's own saves are never touched.
#include "app/sim/match_run.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <vector>

#include "hud/card_ui.h"
#include "match/content_loader.h"
#include "match/game_manager.h"
#include "match/player.h"
#include "platform/save/storage.h"
#include "platform/scene/input.h"
#include "platform/scene/touch_script.h"
#include "platform/scene/time.h"
#include "profiles/campaign_ai_loadouts.h"
#include "profiles/campaign_profile.h"
#include "profiles/profile_codec.h"
#include "profiles/save_file_names.h"
#include "tests/support/env_guard.h"

namespace fs = std::filesystem;

namespace {

using HashLog = std::vector<std::pair<int64_t, uint64_t>>;

// The limit counts simulated seconds, not real ones, and the start stays at the options' default.
// A match that finds its winner sooner ends sooner.
SimOptions ShortMatch(uint64_t seed, double seconds = 2) {
  SimOptions o;
  o.match = true;
  o.seed = seed;
  o.maxSeconds = seconds;
  return o;
}

// The report without its three wall-clock fields.
std::string Comparable(const MatchRun& run, const SimOptions& options) {
  // Two runs must be given the same options here, so that a difference in the text can come only
  // from the runs themselves.
  engine::JsonValue json = MatchRunJson(run, options);
  json.Set("wall_seconds", engine::JsonValue());
  json.Set("realtime_factor", engine::JsonValue());
  json.Set("us_per_unit_second", engine::JsonValue());
  return json.DumpCompact();
}

// Reads the variable at the moment of the call, so a frame callback sees the folder in use during
// a run. getenv returns null for an unset variable, which a std::string must not be built from.
std::string DataDir() {
  const char* dir = std::getenv("SIEGELINE_DATA_DIR");
  return dir ? dir : "";
}

std::vector<uint8_t> ReadBytes(const fs::path& path) { return engine::Storage::ReadAll(path.string()).value_or(std::vector<uint8_t>{}); }

// gtest's ASSERT macros need a function returning void, and a failure leaves only this helper: the
// calling test goes on.
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  ASSERT_TRUE(engine::Storage::WriteAll(path.string(), bytes)) << path;
}

// A folder of this test's own that $SIEGELINE_DATA_DIR points at, as a player's would.
class MatchRunTest : public testing::Test {
 protected:
  MatchRunTest() {
    ContentLoader::Shared();
    // The test's name keeps the folders of different tests apart. A parameterised name contains a
    // slash, so root_ is then a folder inside another one, and create_directories makes both.
    root_ = fs::temp_directory_path() / ("siegeline-match-run-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The same name can come up again in a later run, so remains of one that was cut short are
    // cleared first.
    fs::remove_all(root_);
    // The player's folder is a level below root_, which leaves room for files that a test hands
    // over without placing them among the player's saves.
    fs::create_directories(root_ / "player");
    setenv("SIEGELINE_DATA_DIR", (root_ / "player").c_str(), 1);
  }
  ~MatchRunTest() override { fs::remove_all(root_); }

  // As a member, the guard exists before the constructor's body changes the variable and is
  // destroyed only after the destructor's body has removed the folder.
  EnvGuard dataDir_{"SIEGELINE_DATA_DIR"};
  fs::path root_;
};

TEST_F(MatchRunTest, OneSeedIsOneMatchAndAnotherSeedAnother) {
  const SimOptions options = ShortMatch(7);
  HashLog first, second;
  // hashEvery keeps its default here, so the callback must not be called even though one is
  // passed.
  const MatchRun a = RunMatch(options, [&](int64_t f, uint64_t h) { first.emplace_back(f, h); });
  const MatchRun b = RunMatch(options, [&](int64_t f, uint64_t h) { second.emplace_back(f, h); });
  ASSERT_TRUE(a.ok) << a.error;
  ASSERT_TRUE(b.ok) << b.error;
  EXPECT_EQ(a.report.stateHash, b.report.stateHash);
  EXPECT_EQ(Comparable(a, options), Comparable(b, options));
  EXPECT_EQ(first, second) << "every frame's hash agrees, not only the last";
  EXPECT_TRUE(first.empty()) << "no --hash-every, no per-frame hashes";
  EXPECT_FALSE(a.report.winner);
  EXPECT_NEAR(a.simulatedSeconds, 2, 1e-4);
  // Two seconds at 60 frames each make 120 frames; the ones beyond that were spent loading.
  EXPECT_GT(a.frames, 120) << "the load's frames count too";
  EXPECT_FLOAT_EQ(a.report.sides[0].castleHealth, 200);

  const MatchRun other = RunMatch(ShortMatch(8));
  ASSERT_TRUE(other.ok) << other.error;
  EXPECT_NE(other.report.stateHash, a.report.stateHash)
      << "the random stream is in the hash, and the defenders' idle times draw from it";
  // Neither match is decided in two seconds, so both stop at the same limit after equally many
  // frames.
  EXPECT_EQ(other.frames, a.frames);
}

// Two people on one screen: the scripted drivers play both sides (a computer side has none).
SimOptions ScriptedMatch(uint64_t seed, bool spawn, bool volleys, double seconds = 600) {
  // The default of 600 seconds is meant to be out of reach, so that a full match ends with a
  // winner and not at the limit.
  SimOptions o = ShortMatch(seed, seconds);
  // The parsed start is used without a check, so the text must be one that ParseMatchStart
  // accepts.
  o.start = *ParseMatchStart("multiplayer").start;
  o.spawn = spawn;
  o.volleys = volleys;
  return o;
}

TEST_F(MatchRunTest, ScriptedHandsAndVolleysPlayAMatchToAWinnerTheSameWayForOneSeed) {
  const SimOptions options = ScriptedMatch(1, true, true);
  const MatchRun a = RunMatch(options);
  const MatchRun b = RunMatch(options);
  ASSERT_TRUE(a.ok) << a.error;
  ASSERT_TRUE(b.ok) << b.error;
  EXPECT_EQ(Comparable(a, options), Comparable(b, options));
  // Stops the test when there is no winner, because the lines below read the value.
  ASSERT_TRUE(a.report.winner);
  EXPECT_LT(a.simulatedSeconds, options.maxSeconds);
  // Sides are numbered 0 and 1, so winner 0 gives loser 1 and the reverse.
  const int loser = 1 - *a.report.winner;
  EXPECT_LT(a.report.sides[loser].morale, 1) << "the match ends when a side's morale runs out";
  for (const MatchSideReport& side : a.report.sides) {
    EXPECT_GT(side.unitsSpawned, 0);
    EXPECT_GT(side.unitsDied, 0);
    EXPECT_GT(side.projectilesFired, 20) << "more than one volley";
  }
  const MatchRun other = RunMatch(ScriptedMatch(2, true, true));
  ASSERT_TRUE(other.ok) << other.error;
  EXPECT_NE(other.report.stateHash, a.report.stateHash);
}

// The sim draws nothing unless asked (--draw); what the match does cannot depend on it.
TEST_F(MatchRunTest, DrawingOrNotPlaysTheSameMatch) {
  SimOptions options = ScriptedMatch(3, true, true, 25);
  // If drawing were already on, both runs would be the same and the comparison would prove
  // nothing.
  ASSERT_FALSE(options.draw);
  const MatchRun quiet = RunMatch(options);
  options.draw = true;
  const MatchRun drawn = RunMatch(options);
  ASSERT_TRUE(quiet.ok) << quiet.error;
  ASSERT_TRUE(drawn.ok) << drawn.error;
  // Makes sure there was something to draw: units came out and shots were fired within the 25
  // seconds.
  EXPECT_GT(quiet.report.sides[0].unitsSpawned, 0);
  EXPECT_GT(quiet.report.sides[1].projectilesFired, 0);
  // options has draw switched on by now and serves both reports, so the flag itself cannot make
  // them differ.
  EXPECT_EQ(Comparable(quiet, options), Comparable(drawn, options));
  EXPECT_EQ(quiet.report.stateHash, drawn.report.stateHash);
}

// A world that draws nothing still lays its interface out and answers fingers: scripted
// taps on side 0's hand (--touches) change the match, and change it alike when drawing.
TEST_F(MatchRunTest, ScriptedTouchesReachTheHandWhetherTheWorldDrawsOrNot) {
  std::string error;
  // Side 0's second slot, in the hand's row near the bottom-left corner, once the match is up.
  const std::optional<engine::TouchScript> taps = engine::TouchScript::Parse(
      R"([{"frame": 150, "finger": 1, "phase": "began", "x": 0.1463, "y": 0.263},
          {"frame": 151, "finger": 1, "phase": "ended", "x": 0.1463, "y": 0.263},
          {"frame": 300, "finger": 1, "phase": "began", "x": 0.1463, "y": 0.263},
          {"frame": 301, "finger": 1, "phase": "ended", "x": 0.1463, "y": 0.263}])",
      "taps", error);
  ASSERT_TRUE(taps) << error;
  // Eight seconds are 480 frames, enough for the second tap, which ends on frame 301.
  SimOptions options = ShortMatch(1, 8);
  // Has to run before anything is queued, as it is the match the others are compared with.
  const MatchRun untouched = RunMatch(options);
  // On this screen the tap's fractions come to about 187 and 189 pixels: 0.1463 of 1280 and 0.263
  // of 720.
  taps->Queue(1280, 720);
  const MatchRun touched = RunMatch(options);
  options.draw = true;
  // Queued afresh, so the drawn run gets the same taps as the one before it.
  taps->Queue(1280, 720);
  const MatchRun touchedDrawn = RunMatch(options);
  ASSERT_TRUE(untouched.ok && touched.ok && touchedDrawn.ok);
  EXPECT_NE(touched.report.stateHash, untouched.report.stateHash) << "the taps played side 0's hand";
  EXPECT_EQ(touched.report.stateHash, touchedDrawn.report.stateHash);
}

TEST_F(MatchRunTest, EachDriverAloneDoesOnlyItsOwnPart) {
  // Squads every 3 s from the start: 0, 3, 6 and 9 s within ten seconds, nothing fired.
  const MatchRun spawned = RunMatch(ScriptedMatch(1, true, false, 10));
  ASSERT_TRUE(spawned.ok) << spawned.error;
  for (const MatchSideReport& side : spawned.report.sides) {
    // Four squads come out in ten seconds, so more than 4 units also means that squads are larger
    // than one.
    EXPECT_GT(side.unitsSpawned, 4);
    // Volleys are switched off, and units that walk for ten seconds do not shoot.
    EXPECT_EQ(side.projectilesFired, 0);
  }
  // With nobody on the field the castles have nothing to shoot at.
  const MatchRun fired = RunMatch(ScriptedMatch(1, false, true, 10));
  ASSERT_TRUE(fired.ok) << fired.error;
  for (const MatchSideReport& side : fired.report.sides) {
    EXPECT_EQ(side.unitsSpawned, 0);
    EXPECT_EQ(side.projectilesFired, 0);
  }
}

TEST_F(MatchRunTest, TheCostPerUnitSecondCountsOnlyLiveFieldUnits) {
  // Squads at 0, 3, 6 and 9 s walk and nobody fights, so the first ones live the whole ten
  // seconds and nobody lives longer than the match.
  const SimOptions options = ScriptedMatch(1, true, false, 10);
  const MatchRun spawned = RunMatch(options);
  ASSERT_TRUE(spawned.ok) << spawned.error;
  const int64_t units = spawned.report.sides[0].unitsSpawned + spawned.report.sides[1].unitsSpawned;
  // At least one unit on each side lives for nearly the whole ten seconds, which gives 2 times
  // 9.9, or 19.8 unit-seconds, as a lower bound.
  EXPECT_GT(spawned.liveUnitSeconds, 2 * 9.9);
  // The upper bound: every unit ever spawned, alive from the first moment to the last.
  EXPECT_LE(spawned.liveUnitSeconds, static_cast<double>(units) * spawned.simulatedSeconds);
  const engine::JsonValue json = MatchRunJson(spawned, options);
  ASSERT_NE(json.Find("us_per_unit_second"), nullptr);
  // Real microseconds divided by unit-seconds: half a second of real time over 100 unit-seconds
  // would be 5000.
  EXPECT_NEAR(json.Find("us_per_unit_second")->AsNumber(), spawned.wallSeconds * 1e6 / spawned.liveUnitSeconds, 1e-3);
  EXPECT_EQ(RunMatch(options).liveUnitSeconds, spawned.liveUnitSeconds) << "scaled time, not the wall clock";

  const SimOptions empty = ScriptedMatch(1, false, true, 10);
  const MatchRun fired = RunMatch(empty);
  ASSERT_TRUE(fired.ok) << fired.error;
  EXPECT_EQ(fired.liveUnitSeconds, 0) << "the castles' defenders are not field units";
  // Without units the divisor is 0, and the report has to give 0 and not an infinite or undefined
  // number.
  EXPECT_EQ(MatchRunJson(fired, empty).Find("us_per_unit_second")->AsNumber(), 0) << "no units, no cost per unit";
}

TEST_F(MatchRunTest, HashEveryNFramesAndTheClockStopAtTheLimit) {
  // One second is enough for a few logged frames; the count depends on the loading frames as well.
  SimOptions options = ShortMatch(3, 1);
  options.hashEvery = 20;
  HashLog log;
  const MatchRun run = RunMatch(options, [&](int64_t f, uint64_t h) { log.emplace_back(f, h); });
  ASSERT_TRUE(run.ok) << run.error;
  // The division drops the remainder: 130 frames would give 6 entries, for frames 20 to 120. Frame
  // numbers start at 1, so there is no entry for frame 0.
  ASSERT_EQ(static_cast<int64_t>(log.size()), run.frames / 20);
  for (size_t i = 0; i < log.size(); ++i) EXPECT_EQ(log[i].first, static_cast<int64_t>(20 * (i + 1)));
  // The floors count down every frame, so the last logged hash is the report's only when the
  // run ended on a logged frame.
  if (log.back().first == run.frames) {
    EXPECT_EQ(log.back().second, run.report.stateHash);
  }
  EXPECT_NE(log.front().second, log.back().second) << "the floors' countdowns are in the hash";

  const MatchRun none = RunMatch(ShortMatch(3, 0));
  ASSERT_TRUE(none.ok) << none.error;
  EXPECT_EQ(none.simulatedSeconds, 0) << "--max-seconds 0: the match comes up and is reported at once";
  // Both runs load for equally many frames, so one simulated second makes exactly 60 frames of
  // difference.
  EXPECT_EQ(none.frames + 60, run.frames);
}

TEST_F(MatchRunTest, AFallenCastleWithNoArmyInTheFieldLosesTheMatchOnMorale) {
  SimOptions options = ShortMatch(1, 60);
  // Calls back on every frame, which lets the test reach into the match while it runs.
  options.hashEvery = 1;
  // Frames are counted from 1, so 0 can stand for "not struck yet" and the blow falls only once.
  int64_t struckAt = 0;
  uint64_t before = 0;
  const MatchRun run = RunMatch(options, [&](int64_t frame, uint64_t hash) {
    // Half a second into the match.
    if (struckAt == 0 && GameManager::instance && engine::Time::TimeSinceStart() > 0.5) {
      // This hash was taken before the blow. The report's hash must differ from it although the
      // frame is the same, so it has to be computed after the callback.
      before = hash;
      struckAt = frame;
      // Far more than the castle's 200, so a single blow brings it down.
      GameManager::instance->players[0]->TakeDamage(1000);
    }
  });
  ASSERT_TRUE(run.ok) << run.error;
  ASSERT_GT(struckAt, 0);
  EXPECT_EQ(run.frames, struckAt) << "the run ends on the frame the castle fell";
  EXPECT_EQ(run.report.winner, 1);
  EXPECT_LE(run.report.sides[0].castleHealth, 0);
  EXPECT_EQ(run.report.sides[0].unitsDied, 0) << "the fallen castle's defenders are not field units";
  EXPECT_NE(run.report.stateHash, before) << "castle health is in the hash";
  // The blow falls just after half a second and ends the match, long before the limit of 60.
  EXPECT_LT(run.simulatedSeconds, 1);
}

TEST_F(MatchRunTest, TheSidesPlayTheHandsTheyWereGiven) {
  // Side 0's save: a hand other than the default, copied in from --profile.
  Profile own = Profile::CreateDefaultProfile(*ContentLoader::Shared());
  // Swapping two defenders keeps the hand valid, so it is not replaced by the default, yet makes
  // it recognisably different from it.
  std::swap(own.defenderLoadout[0], own.defenderLoadout[3]);
  own.attackerAmounts = {1, 2, 3, 4};
  own.playerName = "Tester";
  const fs::path file = root_ / "mine.dat";
  const std::vector<uint8_t> bytes = ProfileCodec::EncodeProfile(own);
  WriteBytes(file, bytes);

  // A tenth of a second will do: the hands are dealt when the match comes up, and nothing here
  // depends on how it goes.
  SimOptions options = ShortMatch(1, 0.1);
  options.profilePath = file.string();
  options.start = *ParseMatchStart("mission:5").start;
  options.hashEvery = 1;
  std::optional<Profile> side0;
  // The pointers are copied during the run and followed after it, so the cards have to outlive the
  // match.
  std::array<const Card*, CardUI::kSlots> side1Cards{};
  std::string dataFolder;
  const MatchRun run = RunMatch(options, [&](int64_t, uint64_t) {
    // The callback also runs on frames where the match or the second side's hand does not exist
    // yet. Later frames overwrite the copies, so the last one counts.
    if (!GameManager::instance || !GameManager::instance->players[1]->cardUI) return;
    side0 = GameManager::instance->players[0]->profile;
    side1Cards = GameManager::instance->players[1]->cardUI->cards;
    dataFolder = DataDir();
  });
  ASSERT_TRUE(run.ok) << run.error;
  ASSERT_TRUE(side0);
  EXPECT_EQ(*side0, own);
  for (int i = 0; i < CardUI::kSlots; ++i) {
    ASSERT_NE(side1Cards[i], nullptr);
    // Missions are numbered from 1 and the table from 0, hence index 4 for mission 5.
    EXPECT_EQ(side1Cards[i]->cardId, CampaignAILoadouts::attackerLoadout[4][i]) << "mission 5's hand, slot " << i;
  }
  EXPECT_NE(dataFolder, (root_ / "player").string()) << "the match ran in a folder of its own";
  EXPECT_FALSE(fs::exists(dataFolder)) << "which is gone afterwards";
  EXPECT_EQ(DataDir(), (root_ / "player").string()) << "the variable is back";
  EXPECT_EQ(ReadBytes(file), bytes) << "the --profile file is only read";
}

TEST_F(MatchRunTest, ThePlayersOwnSavesAreNeverReadOrWritten) {
  // A save of the player's that differs from the default: if the match read it, side 0
  // would hold it.
  Profile players = Profile::CreateDefaultProfile(*ContentLoader::Shared());
  // Nines are allowed reserves, so this save would be accepted if it were read, and side 0 would
  // show it.
  players.attackerAmounts = {9, 9, 9, 9};
  const fs::path save = SaveFileNames::ProfilePath((root_ / "player").string(), 0);
  WriteBytes(save, ProfileCodec::EncodeProfile(players));
  const auto before = fs::last_write_time(save);
  SimOptions options = ShortMatch(1, 0.1);
  options.hashEvery = 1;
  std::optional<Profile> side0;
  const MatchRun run = RunMatch(options, [&](int64_t, uint64_t) {
    // Copied out while the match is running, for comparison once it is over.
    if (GameManager::instance) side0 = GameManager::instance->players[0]->profile;
  });
  ASSERT_TRUE(run.ok) << run.error;
  ASSERT_TRUE(side0);
  EXPECT_EQ(*side0, Profile::CreateDefaultProfile(*ContentLoader::Shared()));
  EXPECT_EQ(fs::last_write_time(save), before);
  // The save written above is still the only entry, so the match added no file of its own.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "player"), fs::directory_iterator()), 1);
}

struct BadProfile {
  const char* name;
  std::vector<uint8_t> bytes;  // empty: no file at all
  // How the text after the path begins; the message may go on from there.
  const char* reason;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one from MatchRunTest.
class MatchRunBadProfile : public MatchRunTest, public testing::WithParamInterface<BadProfile> {};

TEST_P(MatchRunBadProfile, IsRefusedWithTheReasonAndNothingRuns) {
  const fs::path file = root_ / "given.dat";
  // For the case without bytes nothing is written, so the path leads to no file.
  if (!GetParam().bytes.empty()) WriteBytes(file, GetParam().bytes);
  SimOptions options = ShortMatch(1, 0.1);
  options.profilePath = file.string();
  // With a callback on every frame, a count of 0 proves that the profile is refused before the
  // first frame.
  options.hashEvery = 1;
  int frames = 0;
  const MatchRun run = RunMatch(options, [&](int64_t, uint64_t) { ++frames; });
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(frames, 0);
  // Searching backwards from position 0 can match only at the start, so this checks that the
  // message begins with the text.
  EXPECT_EQ(run.error.rfind("--profile " + file.string() + ": " + GetParam().reason, 0), 0u) << run.error;
  EXPECT_NE(run.error.find("the game would play the default profile instead"), std::string::npos) << run.error;
  // A refused run, too, must leave the variable as it found it.
  EXPECT_EQ(DataDir(), (root_ / "player").string());
}

// Three reserves instead of four: the stream decodes without trouble, and only the check of the
// decoded profile can refuse it.
std::vector<uint8_t> ShortProfile() {
  Profile p = Profile::CreateDefaultProfile(*ContentLoader::Shared());
  p.attackerAmounts.pop_back();
  return ProfileCodec::EncodeProfile(p);
}

// A well-formed save of the other kind, so it is refused for what it holds and not for damage.
std::vector<uint8_t> CampaignSave() { return ProfileCodec::EncodeCampaignProfile(CampaignProfile{3}); }

// The cases fail at successive stages: no file, bytes that are no save, a save of the wrong
// record, and a profile whose contents are not valid.
INSTANTIATE_TEST_SUITE_P(Cases, MatchRunBadProfile,
                         testing::Values(BadProfile{"Missing", {}, "no such file"},
                                         BadProfile{"NotASaveAtAll", {'h', 'e', 'l', 'l', 'o'}, "not a profile (Malformed"},
                                         BadProfile{"ACampaignSave", CampaignSave(), "not a profile"},
                                         BadProfile{"ThreeReserves", ShortProfile(), "Loaded profile is not valid"}),
                         [](const testing::TestParamInfo<BadProfile>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Pinned results, equal with g++ 12 and clang 14. They change on purpose when the rules of
// the match change (units, morale): update them then, with the reason in the commit.
struct Pinned {
  const char* name;
  // In the form that --start takes; it must parse, since the test uses the result unchecked.
  const char* match;
  uint64_t seed;
  // Kept as text in the form FormatStateHash gives, so a failure prints a value that can be
  // compared with this one directly.
  const char* hash;
};

class MatchRunPinned : public MatchRunTest, public testing::WithParamInterface<Pinned> {};

TEST_P(MatchRunPinned, HashIsTheRecordedOne) {
  // Only the usual two seconds, too short for a winner: these pin the start of a match, and the
  // scripted match at the end of the file pins a whole one.
  SimOptions options = ShortMatch(GetParam().seed);
  options.start = *ParseMatchStart(GetParam().match).start;
  const MatchRun run = RunMatch(options);
  ASSERT_TRUE(run.ok) << run.error;
  EXPECT_EQ(FormatStateHash(run.report.stateHash), GetParam().hash);
  EXPECT_FALSE(run.report.winner);
}

INSTANTIATE_TEST_SUITE_P(Cases, MatchRunPinned,
                         testing::Values(Pinned{"DefaultHandSeed7", "singleplayer", 7, "f2c55bbd8b42d778"},
                                         Pinned{"Mission5Seed1", "mission:5", 1, "786d050528bd6884"}),
                         [](const testing::TestParamInfo<Pinned>& info) { return std::string(info.param.name); });

// Both hands spent from the first frame: no squad ever comes out, yet the match still ends,
// by the castles' volleys or at its time limit with no winner; it never hangs.
TEST_F(MatchRunTest, TwoSpentHandsStillEndTheMatch) {
  SimOptions options = ShortMatch(4, 240);
  // Side 0 is played by the computer as well, so both hands belong to sides that would send squads
  // if they could.
  options.side0 = SimOptions::Side0::Computer;
  options.hashEvery = 1;
  int spent = 0;
  const MatchRun run = RunMatch(options, [&](int64_t, uint64_t) {
    if (!GameManager::instance) return;
    // Players and their hands may not exist yet on early frames, so both are checked before use.
    for (Player* side : GameManager::instance->players) {
      if (!side || !side->cardUI) continue;
      CardUI& hand = *side->cardUI;
      for (size_t i = 0; i < hand.reserves.size(); ++i) {
        // Counted before it is cleared. The sum shows that the hands really held reserves, without
        // which the test would pass for the wrong reason.
        spent += hand.reserves[i] > 0 ? 1 : 0;
        hand.reserves[i] = 0;
        // The ready flag is cleared along with the reserve, so that a unit already made ready
        // cannot come out either. This is repeated on every frame.
        hand.unitReady[i] = false;
        hand.cardCooldowns[i] = 0;
      }
    }
  });
  ASSERT_TRUE(run.ok) << run.error;
  EXPECT_GT(spent, 0) << "the hands had reserves to take away";
  EXPECT_EQ(run.report.sides[0].unitsSpawned + run.report.sides[1].unitsSpawned, 0);
  if (run.report.winner) {
    // The half second leaves room for a castle that falls right at the limit.
    EXPECT_LT(run.simulatedSeconds, 240.5) << "decided by the castles";
  } else {
    EXPECT_GE(run.simulatedSeconds, 240.0) << "a draw only at the time limit";
  }
}

// The whole scripted match of seed 1: hands, volleys, the castle's fall and the winner.
TEST_F(MatchRunTest, AScriptedMatchEndsWithTheRecordedWinnerAndHash) {
  // Uses the default 600 seconds and must end by a winner before that. Its values depend on the
  // rules of the match, just as the pinned cases above do, and have to be renewed together with
  // them.
  const MatchRun run = RunMatch(ScriptedMatch(1, true, true));
  ASSERT_TRUE(run.ok) << run.error;
  ASSERT_TRUE(run.report.winner);
  EXPECT_EQ(*run.report.winner, 0);
  EXPECT_EQ(FormatStateHash(run.report.stateHash), "ea5096017a2eeeea");
}

}  // namespace
