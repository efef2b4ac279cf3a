/*
 * Runs the saving and loading of profiles and campaign progress against real files in a temporary
 * folder. The fixture points SIEGELINE_DATA_DIR at that folder and then initializes the paths,
 * which FileIO shares between calls until they are forgotten. A load that cannot use its file
 * falls back to the default profile or to mission 0, and a refused save returns false. Because
 * callers see little else of a failure, the tests also count the captured log lines. The last test
 * leaves files aside and checks how default profiles are built from short catalogues.
 */
#include "profiles/file_io.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "match/content_loader.h"
#include "platform/core/log.h"
#include "platform/save/storage.h"
#include "profiles/profile_codec.h"
#include "profiles/save_file_names.h"
#include "tests/platform/save/file_size_limit.h"

using engine::LogCapture;
using engine::LogLevel;
using engine::Storage;
using Id = Card::CardId;
namespace fs = std::filesystem;

namespace {

// The static keeps the shipped content loaded for the rest of the run, so the cards the catalogues
// refer to outlive each call.
CardCatalogues ShippedCatalogues() {
  static const auto content = ContentLoader::Shared();
  return CardCatalogues::Of(*content);
}

// What the shipped catalogues make of the default entries (see docs/CONTENT.md).
Profile ShippedDefault() {
  Profile p;
  p.attackerLoadout = {Id::Card_Grunt, Id::Card_Archer, Id::Card_Knight, Id::Card_Giant};
  p.defenderLoadout = {Id::Card_C_Archer, Id::Card_C_Ballista, Id::Card_C_Trebuchet, Id::Card_C_Mage};
  p.attackerAmounts = {8, 4, 2, 1};
  // Present but empty: playerName is optional, and a profile with no name at all would compare as
  // different.
  p.playerName = std::string();
  return p;
}

// Deliberately awkward values: the same card twice, reserves of 0 and 150, and a name outside
// ASCII. A load that dropped duplicates, clamped amounts or damaged the text would no longer
// compare equal.
Profile Chosen() {
  Profile p;
  p.attackerLoadout = {Id::Card_Dragon, Id::Card_Dragon, Id::Card_Mage, Id::Card_Ogre};
  p.defenderLoadout = {Id::Card_C_Archer, Id::Card_C_Ballista, Id::Card_C_Trebuchet, Id::Card_C_Mage};
  p.attackerAmounts = {0, 150, 1, 3};  // taken as stored: the match setup clamps reserves
  p.playerName = "Zoë_Ω";
  return p;
}

// A file that cannot be opened reads as an empty vector, the same as an empty file.
std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// caller goes on to load it. Existing content is replaced.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A fresh data folder per test, reached through SIEGELINE_DATA_DIR, with the paths set.
class FileIOTest : public testing::Test {
 protected:
  void SetUp() override {
    // Read before UseDataFolder overwrites the variable. An empty oldDataDir_ records that it was
    // not set, and TearDown then unsets it instead of restoring a value.
    if (const char* old = std::getenv("SIEGELINE_DATA_DIR")) oldDataDir_ = old;
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/siegeline-fileio-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    UseDataFolder(root_.string());
  }
  void TearDown() override {
    // The paths outlive the fixture object, so they are dropped before the folder they point into
    // is deleted.
    FileIO::ForgetPaths();
    if (oldDataDir_)
      setenv("SIEGELINE_DATA_DIR", oldDataDir_->c_str(), 1);
    else
      unsetenv("SIEGELINE_DATA_DIR");
    // The error_code overload reports a failed clean-up without throwing out of TearDown.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  // The variable must be set first, because InitializePaths is what turns it into paths. Calling
  // this again within a test moves FileIO to another folder, while root_ stays the folder that
  // TearDown removes.
  void UseDataFolder(const std::string& folder) {
    setenv("SIEGELINE_DATA_DIR", folder.c_str(), 1);
    FileIO::InitializePaths();
  }
  std::string ProfileFile(int side) const { return SaveFileNames::ProfilePath(root_.string(), side); }
  std::string CampaignFile() const { return SaveFileNames::CampaignProfilePath(root_.string()); }

  fs::path root_;
  std::optional<std::string> oldDataDir_;
};

TEST_F(FileIOTest, FirstRunGivesBothSidesTheDefaultAndMissionOneSilently) {
  LogCapture log;
  EXPECT_EQ(FileIO::LoadProfile(0, ShippedCatalogues()), ShippedDefault());
  EXPECT_EQ(FileIO::LoadProfile(1, ShippedCatalogues()), ShippedDefault());
  EXPECT_EQ(FileIO::LoadCampaignProfile(), 0);
  // GoogleTest evaluates the streamed text only when the check fails, so Lines()[0] is not touched
  // while the list is empty.
  EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0].text;
  EXPECT_TRUE(fs::is_empty(root_)) << "loading wrote a file";
}

TEST_F(FileIOTest, BothSidesAndTheCampaignRoundTripThroughTheirOwnFiles) {
  LogCapture log;
  // Differs from the default in its name, so side 1 falling back to the default, or reading side
  // 0's file, would be noticed.
  Profile second = ShippedDefault();
  second.playerName = "Opponent";
  ASSERT_TRUE(FileIO::SaveProfile(0, Chosen()));
  ASSERT_TRUE(FileIO::SaveProfile(1, second));
  ASSERT_TRUE(FileIO::SaveCampaignProfile(7));

  EXPECT_EQ(FileIO::LoadProfile(0, ShippedCatalogues()), Chosen());
  EXPECT_EQ(FileIO::LoadProfile(1, ShippedCatalogues()), second);
  EXPECT_EQ(FileIO::LoadCampaignProfile(), 7);
  // The file holds exactly the encoder's bytes, with nothing added before or after them.
  EXPECT_EQ(FileBytes(ProfileFile(0)), ProfileCodec::EncodeProfile(Chosen()));
  EXPECT_EQ(FileBytes(CampaignFile()), ProfileCodec::EncodeCampaignProfile({7}));

  // Saving again replaces the whole content.
  ASSERT_TRUE(FileIO::SaveProfile(0, ShippedDefault()));
  EXPECT_EQ(FileIO::LoadProfile(0, ShippedCatalogues()), ShippedDefault());
  EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0].text;
}

TEST_F(FileIOTest, AnEmptyOrMissingPlayerNameLoadsAsStored) {
  // An empty name and no name are different values of the optional, and neither may turn into the
  // other on the way through the file.
  for (const std::optional<std::string>& name : {std::optional<std::string>(""), std::optional<std::string>()}) {
    Profile profile = Chosen();
    profile.playerName = name;
    ASSERT_TRUE(FileIO::SaveProfile(0, profile));
    // Created after the save, so only lines from loading are counted.
    LogCapture log;
    EXPECT_EQ(FileIO::LoadProfile(0, ShippedCatalogues()), profile);
    EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0].text;
  }
}

struct BadFile {
  const char* name;
  std::vector<uint8_t> bytes;
  const char* line;  // the one error line, exactly, or a fragment of it when `exact` is false
  bool exact;
};

void PrintTo(const BadFile& c, std::ostream* out) { *out << c.name; }

// Cuts 7 bytes off a good stream, so it begins correctly and ends too early.
std::vector<uint8_t> Truncated() {
  auto bytes = ProfileCodec::EncodeProfile(Chosen());
  bytes.resize(bytes.size() - 7);
  return bytes;
}

// Gives a stream that decodes but can break the rule of one amount for each of the four unit
// slots, which reaches the validity check and not the decoder's errors.
Profile WithAmounts(std::vector<int32_t> amounts) {
  Profile p = Chosen();
  p.attackerAmounts = std::move(amounts);
  return p;
}

Profile WithoutDefenders() {
  Profile p = Chosen();
  p.defenderLoadout.clear();
  return p;
}

// FileIOTest already derives from testing::Test, so the parameter is added through
// WithParamInterface; TestWithParam would bring in a second Test base.
class BadProfileFileTest : public FileIOTest, public testing::WithParamInterface<BadFile> {};

// Whatever is wrong with the file: one error line, the default profile, the file untouched.
TEST_P(BadProfileFileTest, GivesTheDefaultAfterOneErrorLineAndKeepsTheFile) {
  const BadFile& bad = GetParam();
  WriteFile(ProfileFile(1), bad.bytes);
  LogCapture log;
  EXPECT_EQ(FileIO::LoadProfile(1, ShippedCatalogues()), ShippedDefault());
  // Exactly one line in total: a stream that fails to decode must not be reported a second time as
  // an invalid profile.
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  if (bad.exact)
    EXPECT_EQ(log.Lines()[0].text, bad.line);
  else
    EXPECT_NE(log.Lines()[0].text.find(bad.line), std::string::npos) << log.Lines()[0].text;
  EXPECT_EQ(FileBytes(ProfileFile(1)), bad.bytes);
}

// Three kinds of failure: streams that cannot be read as a Profile, streams that decode into a
// profile with wrong slot counts, and a file refused for its size. kMaxFileBytes + 1 is the
// smallest size over the limit.
INSTANTIATE_TEST_SUITE_P(
    Files, BadProfileFileTest,
    testing::Values(
        BadFile{"Truncated", Truncated(), "Malformed save stream: ", false},
        BadFile{"Empty", {}, "Malformed save stream: ", false},
        BadFile{"CampaignStream", ProfileCodec::EncodeCampaignProfile({3}), "not a Profile", false},
        BadFile{"FiveAmounts", ProfileCodec::EncodeProfile(WithAmounts({8, 4, 2, 1, 1})), "Loaded profile is not valid", true},
        BadFile{"ThreeAmounts", ProfileCodec::EncodeProfile(WithAmounts({8, 4, 2})), "Loaded profile is not valid", true},
        BadFile{"NoDefenders", ProfileCodec::EncodeProfile(WithoutDefenders()), "Loaded profile is not valid", true},
        BadFile{"Oversized", std::vector<uint8_t>(Storage::kMaxFileBytes + 1, 0), "larger than", false}),
    [](const testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST_F(FileIOTest, CampaignProgressReadsBadAndNegativeCountsAsZero) {
  LogCapture log;
  // A saved 0 loads like a missing file, so Exists is what proves that something was written.
  ASSERT_TRUE(FileIO::SaveCampaignProfile(0));
  EXPECT_TRUE(Storage::Exists(CampaignFile()));
  EXPECT_EQ(FileIO::LoadCampaignProfile(), 0);
  EXPECT_TRUE(log.Lines().empty());

  // Saving accepts -3 as it is; the correction to 0 happens on loading, which is where the warning
  // belongs.
  ASSERT_TRUE(FileIO::SaveCampaignProfile(-3));
  EXPECT_EQ(FileIO::LoadCampaignProfile(), 0);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_TRUE(log.Contains("-3 is below 0"));

  log.Clear();
  WriteFile(CampaignFile(), ProfileCodec::EncodeProfile(Chosen()));
  EXPECT_EQ(FileIO::LoadCampaignProfile(), 0);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
  EXPECT_TRUE(log.Contains("Malformed save stream: ")) << log.Lines()[0].text;
}

// The disk refuses the write part-way: one line, the game goes on, and the previous save still loads.
TEST_F(FileIOTest, AFailedSaveLogsOnceAndKeepsThePreviousFile) {
  ASSERT_TRUE(FileIO::SaveProfile(0, Chosen()));
  ASSERT_TRUE(FileIO::SaveCampaignProfile(4));
  const auto before = FileBytes(ProfileFile(0));

  LogCapture log;
  // Declared outside the block so that the results are gathered under the limit and checked after
  // it is lifted.
  bool savedProfile = false, savedCampaign = false;
  int profileErrors = 0;
  {
    FileSizeLimit limit(16);
    ASSERT_TRUE(limit.Active());
    savedProfile = FileIO::SaveProfile(0, ShippedDefault());
    // Counted between the two saves: 1 here and 2 at the end show one error for each save, where a
    // final count alone could hide two from one and none from the other.
    profileErrors = log.Count(LogLevel::Error);
    savedCampaign = FileIO::SaveCampaignProfile(5);
  }

  EXPECT_FALSE(savedProfile);
  EXPECT_FALSE(savedCampaign);
  EXPECT_EQ(profileErrors, 1);
  EXPECT_EQ(log.Count(LogLevel::Error), 2);
  EXPECT_TRUE(log.Contains("Could not save " + ProfileFile(0)));
  // Unchanged bytes mean the failed save did not even truncate the old file.
  EXPECT_EQ(FileBytes(ProfileFile(0)), before);
  EXPECT_EQ(FileIO::LoadProfile(0, ShippedCatalogues()), Chosen());
  EXPECT_EQ(FileIO::LoadCampaignProfile(), 4);
}

TEST_F(FileIOTest, ADataFolderThatCannotBeCreatedGivesDefaultsAndRefusedSaves) {
  // A path below a regular file cannot be created by any user, root included, so the failure does
  // not depend on permissions.
  std::ofstream(root_ / "plain") << "a file, not a folder";
  LogCapture log;
  UseDataFolder((root_ / "plain" / "saves").string());
  EXPECT_TRUE(log.Contains("Cannot create the data folder"));

  log.Clear();
  EXPECT_EQ(FileIO::LoadProfile(0, ShippedCatalogues()), ShippedDefault());
  EXPECT_EQ(FileIO::LoadCampaignProfile(), 0);
  EXPECT_TRUE(log.Lines().empty()) << "a missing file is not an error";
  EXPECT_FALSE(FileIO::SaveProfile(0, Chosen()));
  EXPECT_FALSE(FileIO::SaveCampaignProfile(1));
  // One error for each refused save; the two loads above added none.
  EXPECT_EQ(log.Count(LogLevel::Error), 2);
  EXPECT_TRUE(log.Contains("Could not save"));
}

TEST_F(FileIOTest, CallerMistakesAreLoggedAndHarmless) {
  ASSERT_TRUE(FileIO::SaveProfile(0, Chosen()));
  LogCapture log;
  EXPECT_FALSE(FileIO::SaveProfile(2, ShippedDefault()));
  EXPECT_FALSE(FileIO::SaveProfile(-1, ShippedDefault()));
  EXPECT_EQ(FileIO::LoadProfile(-1, ShippedCatalogues()), ShippedDefault());
  // The two saves and the load log one error each. Loading for a side that does not exist still
  // returns a usable default.
  EXPECT_EQ(log.Count(LogLevel::Error), 3);
  EXPECT_TRUE(log.Contains("There is no side 2"));
  EXPECT_FALSE(Storage::Exists(SaveFileNames::ProfilePath(root_.string(), 2)));

  log.Clear();
  // From here on FileIO has no paths although side 0's file still exists, so getting the default
  // back proves that the file was not read.
  FileIO::ForgetPaths();
  EXPECT_FALSE(FileIO::PathsInitialized());
  EXPECT_EQ(FileIO::LoadProfile(0, ShippedCatalogues()), ShippedDefault()) << "read a file without paths";
  EXPECT_EQ(FileIO::LoadCampaignProfile(), 0);
  EXPECT_FALSE(FileIO::SaveProfile(0, ShippedDefault()));
  EXPECT_FALSE(FileIO::SaveCampaignProfile(1));
  // Two loads and two saves, one error each. Unlike a missing file, missing paths are an error for
  // loads too.
  EXPECT_EQ(log.Count(LogLevel::Error), 4);
  for (const auto& line : log.Lines()) EXPECT_NE(line.text.find("InitializePaths has not run"), std::string::npos);
  // FileBytes goes through root_ and not through FileIO's paths, so it can still show that the
  // refused save left the first profile in place.
  EXPECT_EQ(FileBytes(ProfileFile(0)), ProfileCodec::EncodeProfile(Chosen()));
}

// Catalogues shorter than the default entries (hand-made lists; shipped content always
// has enough): the profile stays valid, and the missing unit slots can never be played.
TEST(CreateDefaultProfileTest, ShortCataloguesFillMissingSlotsWithoutReserves) {
  Card ogre, giant, knight, archers;
  ogre.cardId = Id::Card_Ogre;
  giant.cardId = Id::Card_Giant;
  knight.cardId = Id::Card_Knight;
  archers.cardId = Id::Card_C_Archer;
  const std::vector<const Card*> attackers = {&ogre, &giant, &knight};
  const std::vector<const Card*> defenders = {&archers};
  LogCapture log;

  const Profile shortLists = Profile::CreateDefaultProfile({attackers, defenders});
  EXPECT_TRUE(shortLists.IsValid());
  // Slots 2 and 3 find their cards at list positions 2 and 1 and keep their usual reserves of 2
  // and 1. Slots 0 and 1 want positions beyond the three entries, so they repeat the first card,
  // the Ogre, with a reserve of 0.
  EXPECT_EQ(shortLists.attackerLoadout, (std::vector<Id>{Id::Card_Ogre, Id::Card_Ogre, Id::Card_Knight, Id::Card_Giant}));
  EXPECT_EQ(shortLists.attackerAmounts, (std::vector<int32_t>{0, 0, 2, 1}));
  EXPECT_EQ(shortLists.defenderLoadout, std::vector<Id>(4, Id::Card_C_Archer));
  // One error per catalogue, not per slot: two unit slots and three defender slots are missing
  // here.
  EXPECT_EQ(log.Count(LogLevel::Error), 2);
  EXPECT_TRUE(log.Contains("needs 5 entries of allAttackerCards, it has 3"));
  EXPECT_TRUE(log.Contains("needs 4 entries of allDefenderCards, it has 1"));

  log.Clear();
  // With no first entry to repeat, the slots fall back to fixed cards, Grunt and C_Archer. Four
  // filled slots keep the profile valid, and reserves of 0 keep the Grunts out of play.
  const Profile none = Profile::CreateDefaultProfile(CardCatalogues{});
  EXPECT_TRUE(none.IsValid());
  EXPECT_EQ(none.attackerLoadout, std::vector<Id>(4, Id::Card_Grunt));
  EXPECT_EQ(none.attackerAmounts, std::vector<int32_t>(4, 0));
  EXPECT_EQ(none.defenderLoadout, std::vector<Id>(4, Id::Card_C_Archer));
  EXPECT_EQ(log.Count(LogLevel::Error), 2);

  log.Clear();
  // Ties the literal lists in ShippedDefault to the real content, on which the other tests rely.
  EXPECT_EQ(Profile::CreateDefaultProfile(ShippedCatalogues()), ShippedDefault());
  EXPECT_TRUE(log.Lines().empty());
}

}  // namespace
