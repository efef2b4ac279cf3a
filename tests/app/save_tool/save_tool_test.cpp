/*
 * Runs the save tool in-process with argument lists and string streams, and judges it by its exit
 * code, its two outputs and the bytes left on disk. The usual path is a round trip: JSON is
 * written to a save, shown as JSON again and written back, and the bytes must not change. Tests
 * that need files get a fresh folder each, and a derived fixture also makes that folder the
 * working directory so that bare names resolve there. The codec is also called directly, to check
 * what the tool wrote and to make saves for it to read. Environment variables steer it to a data
 * folder or to absent content.
 */
#include "app/save_tool/save_tool.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <sys/stat.h>

#include "platform/core/json_value.h"
#include "platform/save/storage.h"
#include "profiles/profile_codec.h"
#include "tests/support/env_guard.h"

namespace fs = std::filesystem;

namespace {

// Output and errors are kept apart because show must print pure JSON on the one while messages go
// to the other; several tests compare the error text whole.
struct Outcome {
  int code;
  std::string out, err;
};

// The arguments start at the command, without a program name, and no shell splits or unquotes
// them. The call shares the test's process, so the working directory and environment a test sets
// apply to the tool as well.
Outcome Tool(std::vector<std::string> args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int code = SaveTool::Run(args, in, out, err);
  return {code, out.str(), err.str()};
}

// Gives each test an empty folder of its own, so a test may check that a file does not exist
// without regard to other tests.
class SaveToolTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X in place and creates the folder, so the pattern has to be a
    // writable array and is copied to folder_ only afterwards.
    char pattern[] = "/tmp/siegeline-save-tool-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }
  // The system treats the double slash as one, but the spelling matters: tests expect this exact
  // path inside messages, including the campaign path that the tool builds itself from the data
  // folder.
  std::string File(const std::string& name) const { return folder_.string() + "//" + name; }
  // An unreadable file comes back as no bytes instead of failing the test, so a comparison proves
  // something only against bytes known to be there.
  std::vector<uint8_t> Bytes(const std::string& path) const { return engine::Storage::ReadAll(path).value_or(std::vector<uint8_t>{}); }

  fs::path folder_;
};

// The attacker's hand uses each accepted spelling of a card once: a bare id, a bare name, an
// object with both, and an object with the name alone. The bare 3 must come out as Card_Knight.
const char kProfileJson[] = R"({
  "type": "Profile",
  "attackerLoadout": [3, "Card_Dragon", {"id": 2, "name": "Card_Giant"}, {"name": "Card_Archer"}],
  "defenderLoadout": [{"id": 7}, 8, 9, 10],
  "attackerAmounts": [8, 4, 2, 1],
  "playerName": "Ann"
})";

}  // namespace

// Follows one profile through write, the codec, show and write again.
TEST_F(SaveToolTest, WriteThenShowAProfile) {
  const Outcome written = Tool({"write", File("profile0.dat")}, kProfileJson);
  ASSERT_EQ(written.code, 0) << written.err;
  // Decoded here without show, so that a mistake made by write and undone by show would still be
  // noticed.
  const auto decoded = ProfileCodec::DecodeProfile(Bytes(File("profile0.dat")));
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(decoded.record.attackerLoadout,
            (std::vector<Card::CardId>{Card::CardId::Card_Knight, Card::CardId::Card_Dragon, Card::CardId::Card_Giant,
                                       Card::CardId::Card_Archer}));
  EXPECT_EQ(decoded.record.attackerAmounts, (std::vector<int32_t>{8, 4, 2, 1}));
  EXPECT_EQ(decoded.record.playerName, "Ann");

  const Outcome shown = Tool({"show", File("profile0.dat")});
  ASSERT_EQ(shown.code, 0) << shown.err;
  // The input never spells Card_C_Mage, so show must have found the name from a defender's id.
  EXPECT_NE(shown.out.find(R"("name": "Card_C_Mage")"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find(R"("id": 10)"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find(R"("playerName": "Ann")"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find(R"("valid": true)"), std::string::npos) << shown.out;

  // What show prints, write takes back: the same bytes come out.
  ASSERT_EQ(Tool({"write", File("copy.dat")}, shown.out).code, 0);
  // show adds fields of its own, such as "valid". write has to accept them and leave them out of
  // the save, although it refuses field names it does not know.
  EXPECT_EQ(Bytes(File("copy.dat")), Bytes(File("profile0.dat")));
}

TEST_F(SaveToolTest, CampaignAndNullNameAndUnknownIds) {
  // There is no "type" here: the record's kind follows from its field.
  ASSERT_EQ(Tool({"write", File("campaignProfile.dat")}, R"({"missionsCompleted": 36})").code, 0);
  const Outcome campaign = Tool({"show", File("campaignProfile.dat")});
  ASSERT_EQ(campaign.code, 0) << campaign.err;
  EXPECT_NE(campaign.out.find(R"("missionsCompleted": 36)"), std::string::npos) << campaign.out;

  // Built with the codec to get a record far from a playable one: an id that names no card, no
  // player name, and lists that are too short.
  Profile odd;
  odd.attackerLoadout = {static_cast<Card::CardId>(200)};
  odd.playerName.reset();
  const auto bytes = ProfileCodec::EncodeProfile(odd);
  ASSERT_TRUE(engine::Storage::WriteAll(File("odd.dat"), bytes));
  const Outcome shown = Tool({"show", File("odd.dat")});
  ASSERT_EQ(shown.code, 0) << shown.err;
  // An unknown id is no error for show: the card keeps its number and gets a null name.
  EXPECT_NE(shown.out.find(R"("name": null)"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find(R"("playerName": null)"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find(R"("valid": false)"), std::string::npos) << shown.out;
  // Lists of 1, 0 and 0 entries instead of 4 bring a warning and still exit code 0, since the
  // format can hold them even though the game will not use them.
  const Outcome rewritten = Tool({"write", File("odd2.dat")}, shown.out);
  EXPECT_EQ(rewritten.code, 0) << rewritten.err;
  EXPECT_NE(rewritten.err.find("siegeline-save: warning: attackerLoadout has 1, defenderLoadout has 0, attackerAmounts "
                               "has 0 entries, not 4; the game logs \"Loaded profile is not valid\" and uses the whole "
                               "default profile\n"),
            std::string::npos)
      << rewritten.err;
  // The unknown id, the absent name and the short lists all survive the trip through JSON; the
  // warning changed nothing in the data.
  EXPECT_EQ(Bytes(File("odd2.dat")), bytes);
}

TEST_F(SaveToolTest, ABrokenFileIsReportedAndLeftAlone) {
  auto bytes = ProfileCodec::EncodeProfile(Profile{});
  // Half of a good stream starts correctly and then breaks off, so the decoder fails partway
  // through and not on its first byte.
  bytes.resize(bytes.size() / 2);
  ASSERT_TRUE(engine::Storage::WriteAll(File("profile1.dat"), bytes));
  const auto before = fs::last_write_time(folder_ / "profile1.dat");
  const Outcome shown = Tool({"show", File("profile1.dat")});
  EXPECT_EQ(shown.code, 1);
  // Nothing may be printed before the failure is known, or a script would receive half a JSON
  // object.
  EXPECT_TRUE(shown.out.empty());
  EXPECT_NE(shown.err.find("siegeline-save: error: " + File("profile1.dat") + ": malformed save stream: "), std::string::npos) << shown.err;
  EXPECT_EQ(Bytes(File("profile1.dat")), bytes);
  // The bytes alone would not reveal a rewrite with the same content; the modification time does.
  EXPECT_EQ(fs::last_write_time(folder_ / "profile1.dat"), before);

  const Outcome missing = Tool({"show", File("nothing.dat")});
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.err, "siegeline-save: error: cannot open " + File("nothing.dat") + ": No such file or directory\n");

  // The temporary stream creates the file and closes it at the end of the statement. An empty file
  // gets its own message and is not called malformed.
  std::ofstream(folder_ / "empty.dat").flush();
  const Outcome empty = Tool({"show", File("empty.dat")});
  EXPECT_EQ(empty.code, 1);
  EXPECT_EQ(empty.err, "siegeline-save: error: " + File("empty.dat") + ": the file is empty\n");
}

TEST_F(SaveToolTest, BadInputWritesNothing) {
  ASSERT_EQ(Tool({"write", File("profile0.dat")}, kProfileJson).code, 0);
  // A good save is already in place, so a refused write that truncated or replaced it would show
  // up in the comparison after the loop.
  const auto before = Bytes(File("profile0.dat"));
  // The 100 brackets are balanced, so the text is well-formed JSON and only the depth limit can
  // refuse it. The string must outlive the table, which keeps a pointer into it.
  const std::string deep = std::string(100, '[') + std::string(100, ']');
  // Each input breaks one rule and is otherwise complete, so that the expected message is the one
  // that appears. For example, 300 is above the largest id of 255, 4000000000 is above the 32-bit
  // maximum of 2147483647, id 3 is Card_Knight and not Card_Grunt, and the misspelt
  // "attackerAmount" is refused, not ignored.
  const std::pair<const char*, const char*> cases[] = {
      {"{", "not valid JSON"},
      {"[1]", "must be a JSON object"},
      {R"({"type": "Other"})", "\"type\" must be"},
      {R"({"attackerLoadout": ["Card_Wizard"], "defenderLoadout": [], "attackerAmounts": []})", "unknown card name \"Card_Wizard\""},
      {R"({"attackerLoadout": [300], "defenderLoadout": [], "attackerAmounts": []})", "from 0 to 255"},
      {R"({"attackerLoadout": [{"id": 3, "name": "Card_Grunt"}], "defenderLoadout": [], "attackerAmounts": []})", "is not Card_Grunt"},
      {R"({"attackerLoadout": [], "defenderLoadout": [], "attackerAmounts": [4000000000]})", "32-bit whole numbers"},
      {R"({"attackerLoadout": [], "defenderLoadout": [], "attackerAmounts": [], "playerName": 5})", "string or null"},
      {R"({"attackerLoadout": [], "defenderLoadout": [], "attackerAmount": []})", "no field \"attackerAmount\""},
      {R"({"missionsCompleted": 1.5})", "32-bit whole number"},
      {deep.c_str(), "nested deeper"},
  };
  for (const auto& [input, message] : cases) {
    const Outcome outcome = Tool({"write", File("profile0.dat")}, input);
    // Bad input gives 1; code 2 is kept for mistakes in the command line itself.
    EXPECT_EQ(outcome.code, 1) << input;
    EXPECT_NE(outcome.err.find(message), std::string::npos) << input << " -> " << outcome.err;
    EXPECT_NE(outcome.err.find("nothing written"), std::string::npos) << outcome.err;
    EXPECT_TRUE(outcome.err.starts_with("siegeline-save: error: ")) << outcome.err;
  }
  EXPECT_EQ(Bytes(File("profile0.dat")), before);
}

// Needs no folder, since none of these calls gets as far as a file. Help that was asked for is a
// success and goes to standard output, while an incomplete or unknown command is a usage error.
TEST(SaveTool, HelpAndUsage) {
  const Outcome help = Tool({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("siegeline-save show FILE"), std::string::npos);
  EXPECT_NE(help.out.find("siegeline-save write FILE"), std::string::npos);
  EXPECT_EQ(Tool({}).code, 2);
  EXPECT_EQ(Tool({"show"}).code, 2);
  EXPECT_EQ(Tool({"erase", "x"}).code, 2);
}

namespace {

// Runs the tool inside the test's folder, so relative names land there.
class SaveToolLineTest : public SaveToolTest {
 protected:
  // The base class must run first, because it creates the folder entered here. The working
  // directory belongs to the whole process, so the old one is remembered.
  void SetUp() override {
    SaveToolTest::SetUp();
    old_ = fs::current_path();
    fs::current_path(folder_);
  }
  // Leaves the folder before the base class deletes it; otherwise the process would stand in a
  // folder that no longer exists and relative paths in later tests would fail.
  void TearDown() override {
    fs::current_path(old_);
    SaveToolTest::TearDown();
  }
  fs::path old_;
};

// Built from the byte range, so zero bytes in a binary save are kept when it is fed to the tool as
// input.
std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

TEST_F(SaveToolLineTest, OptionsCountAnywhereAndDoubleDashEndsThem) {
  // Help wins wherever it stands, even where the command still lacks its file, as in "write
  // --help". The other entries each hold one mistake and expect code 2.
  const struct {
    std::vector<std::string> args;
    int code;
    const char* printed;  // on standard output for 0, on standard error otherwise
  } cases[] = {
      {{"write", "--help"}, 0, "Usage: siegeline-save"},
      {{"show", "--help"}, 0, "Usage: siegeline-save"},
      {{"show", "x.dat", "-h"}, 0, "Usage: siegeline-save"},
      {{"write", "-"}, 2, "siegeline-save: error: write needs a file: '-' would put the binary save on standard output"},
      {{"show", "--verbose", "x.dat"}, 2, "siegeline-save: error: unknown option '--verbose'\nTry 'siegeline-save --help'.\n"},
      {{"show"}, 2, "siegeline-save: error: show needs a FILE, --profile 0|1 or --campaign\n"},
      {{}, 2, "siegeline-save: error: no command given"},
      {{"erase", "x.dat"}, 2, "siegeline-save: error: unknown command 'erase'"},
      {{"show", "a.dat", "b.dat"}, 2, "siegeline-save: error: show takes one file\n"},
      {{"show", "a.dat", "--campaign"}, 2, "siegeline-save: error: show takes one file\n"},
      {{"show", "--profile", "2"}, 2, "siegeline-save: error: --profile needs a side, 0 or 1, not '2'\n"},
      {{"show", "--profile"}, 2, "siegeline-save: error: --profile needs a side, 0 or 1\n"},
  };
  for (const auto& c : cases) {
    // Every case receives a valid profile as input, so a command line accepted by mistake could
    // really write a file, and the check for an empty folder after the loop would catch it.
    const Outcome outcome = Tool(c.args, kProfileJson);
    std::string line;
    for (const auto& arg : c.args) line += arg + " ";
    EXPECT_EQ(outcome.code, c.code) << line << outcome.err;
    EXPECT_NE((c.code == 0 ? outcome.out : outcome.err).find(c.printed), std::string::npos) << line << "-> " << outcome.err;
  }
  EXPECT_TRUE(fs::is_empty(folder_)) << "a mistaken command line wrote a file";

  // After --, a name that looks like an option is a file.
  const Outcome written = Tool({"write", "--", "--help"}, kProfileJson);
  ASSERT_EQ(written.code, 0) << written.err;
  // The relative name is found because the fixture has moved the process into the folder. The
  // reported size must be that of the file on disk.
  EXPECT_EQ(written.out, "wrote Profile to --help (" + std::to_string(Bytes("--help").size()) + " bytes)\n");
  // Here the double dash comes before the command, so "show" and "--help" are both taken as plain
  // words: the command and its file.
  const Outcome shown = Tool({"--", "show", "--help"});
  ASSERT_EQ(shown.code, 0) << shown.err;
  EXPECT_NE(shown.out.find(R"("playerName": "Ann")"), std::string::npos) << shown.out;

  // "-" reads the save from standard input.
  const Outcome piped = Tool({"show", "-"}, Text(Bytes("--help")));
  EXPECT_EQ(piped.code, 0) << piped.err;
  // The same text as for the file: show's report does not depend on where the bytes came from.
  EXPECT_EQ(piped.out, shown.out);
  // With no path to name, the message says "standard input" in its place.
  const Outcome empty = Tool({"show", "-"}, "");
  EXPECT_EQ(empty.err, "siegeline-save: error: standard input: the file is empty\n");
}

TEST_F(SaveToolTest, TheGamesOwnFilesAreAddressedInTheDataFolder) {
  // Makes the test's folder the data folder, so --profile and --campaign lead to files in it.
  EnvGuard dataDir("SIEGELINE_DATA_DIR", folder_.string());
  ASSERT_EQ(Tool({"write", "--profile", "1"}, kProfileJson).code, 0);
  EXPECT_TRUE(fs::exists(folder_ / "profile1.dat"));
  ASSERT_EQ(Tool({"write", "--campaign"}, R"({"missionsCompleted": 7})").code, 0);
  EXPECT_NE(Tool({"show", "--campaign"}).out.find(R"("missionsCompleted": 7)"), std::string::npos);
  // Both spellings of the option, with a space and with an equals sign, must reach the same file
  // as its plain path.
  EXPECT_EQ(Tool({"show", "--profile=1"}).out, Tool({"show", File("profile1.dat")}).out);

  // The game would take the other record in its file for a broken save.
  const Outcome crossed = Tool({"write", "--campaign"}, kProfileJson);
  EXPECT_EQ(crossed.code, 1);
  EXPECT_EQ(crossed.err, "siegeline-save: error: the input is a Profile, but " + File("campaignProfile.dat") +
                             " holds a CampaignProfile; nothing written\n");
  // The opposite mix-up. profile0.dat has not been written in this test, so it must still be
  // absent afterwards.
  EXPECT_EQ(Tool({"write", "--profile", "0"}, R"({"missionsCompleted": 7})").code, 1);
  EXPECT_FALSE(fs::exists(folder_ / "profile0.dat"));
}

// What the format allows but the game will not play with as stored: write keeps it and says,
// one line each, what the game does; show reports exactly the same.
TEST_F(SaveToolTest, OddValuesAreWrittenWithTheGamesJudgementAndShownWithTheSame) {
  // The bounds show up in pairs: -5 becomes 0 and 1000 becomes 99, while 0 and 99 themselves pass
  // without a word. Repeated cards pass too, as with four castle archers. A wrong card is replaced
  // by the default of its own slot, which is why four knights in the castle get four different
  // replacements.
  const struct {
    const char* name;
    const char* json;
    // In the order in which they must appear. None means the game plays the record exactly as
    // stored.
    std::vector<std::string> warnings;
  } cases[] = {
      {"reserves",
       R"({"attackerLoadout": [0, 1, 3, 2], "defenderLoadout": [7, 8, 9, 10], "attackerAmounts": [-5, 4, 2, 1000]})",
       {"attackerAmounts[0]: -5 is outside 0 to 99; the game uses 0",
        "attackerAmounts[3]: 1000 is outside 0 to 99; the game uses 99"}},
      {"wrong kinds",
       R"({"attackerLoadout": ["Card_Horse", "Card_C_Mage", 3, 2],
           "defenderLoadout": ["Card_Knight", "Card_Knight", "Card_Knight", "Card_Knight"], "attackerAmounts": [8, 4, 2, 1]})",
       {"attackerLoadout[0]: Card_Horse is not one of the hand's unit cards; the game logs \"Wrong CardId in profile\" "
        "and uses the default Card_Grunt there",
        "attackerLoadout[1]: Card_C_Mage is not one of the hand's unit cards; the game logs \"Wrong CardId in profile\" "
        "and uses the default Card_Archer there",
        "defenderLoadout[0]: Card_Knight is not one of the castle's defender cards; the game logs \"Wrong CardId in "
        "profile\" and uses the default Card_C_Archer there",
        "defenderLoadout[1]: Card_Knight is not one of the castle's defender cards; the game logs \"Wrong CardId in "
        "profile\" and uses the default Card_C_Ballista there",
        "defenderLoadout[2]: Card_Knight is not one of the castle's defender cards; the game logs \"Wrong CardId in "
        "profile\" and uses the default Card_C_Trebuchet there",
        "defenderLoadout[3]: Card_Knight is not one of the castle's defender cards; the game logs \"Wrong CardId in "
        "profile\" and uses the default Card_C_Mage there"}},
      {"unknown ids",
       R"({"attackerLoadout": [12, 13, 3, 2], "defenderLoadout": [7, 8, 20, 10], "attackerAmounts": [8, 4, 2, 1]})",
       {"attackerLoadout[0]: id 12, which names no card, is not one of the hand's unit cards; the game logs \"Wrong "
        "CardId in profile\" and uses the default Card_Grunt there",
        "attackerLoadout[1]: id 13, which names no card, is not one of the hand's unit cards; the game logs \"Wrong "
        "CardId in profile\" and uses the default Card_Archer there",
        "defenderLoadout[2]: id 20, which names no card, is not one of the castle's defender cards; the game logs "
        "\"Wrong CardId in profile\" and uses the default Card_C_Trebuchet there"}},
      {"four castle archers and a doubled dragon",
       R"({"attackerLoadout": [4, 4, 11, 5], "defenderLoadout": [7, 7, 7, 7], "attackerAmounts": [0, 99, 1, 1]})",
       {}},
      {"progress below", R"({"missionsCompleted": -1})", {"missionsCompleted -1 is below 0; the game reads it as 0"}},
      {"progress beyond", R"({"missionsCompleted": 1000})",
       {"missionsCompleted 1000 is more than the 36 missions; the game reads it as 36 (every mission won)"}},
      {"all missions", R"({"missionsCompleted": 36})", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites the same file, even when the kind of record changes: a path given
    // directly accepts either kind, unlike --profile and --campaign.
    const Outcome written = Tool({"write", File("odd.dat")}, c.json);
    ASSERT_EQ(written.code, 0) << written.err;
    // Compared as a whole, so an extra, missing or reordered warning fails as well as a wrong one.
    std::string expected;
    for (const auto& w : c.warnings) expected += "siegeline-save: warning: " + w + "\n";
    EXPECT_EQ(written.err, expected);

    const Outcome shown = Tool({"show", File("odd.dat")});
    ASSERT_EQ(shown.code, 0) << shown.err;
    EXPECT_EQ(shown.err, "") << "show reports in its JSON";
    std::string error;
    const auto json = engine::JsonValue::Parse(shown.out, error);
    ASSERT_TRUE(json) << error;
    ASSERT_NE(json->Find("valid"), nullptr);
    // "valid" and the list have to agree: it is true exactly when there are no warnings.
    EXPECT_EQ(json->Find("valid")->AsBool(), c.warnings.empty());
    std::vector<std::string> listed;
    for (const auto& item : json->Find("warnings")->Items()) listed.push_back(item.AsString());
    EXPECT_EQ(listed, c.warnings);

    // The file holds what was asked for, odd values included: show's output writes it back.
    const auto before = Bytes(File("odd.dat"));
    // Writes over the file that was just shown, which is why its bytes are read beforehand.
    ASSERT_EQ(Tool({"write", File("odd.dat")}, shown.out).code, 0);
    EXPECT_EQ(Bytes(File("odd.dat")), before);
  }
}

TEST_F(SaveToolTest, ProfilesNeedTheContentAndSavesReplaceOnlyFiles) {
  // Nobody reads from this FIFO, so simply opening it for writing would block for good, and
  // renaming a finished file over it would destroy it. The tool has to look at what is there
  // first.
  ASSERT_EQ(mkfifo(File("pipe.dat").c_str(), 0600), 0);
  const Outcome fifo = Tool({"write", File("pipe.dat")}, R"({"missionsCompleted": 3})");
  EXPECT_EQ(fifo.code, 1);
  EXPECT_EQ(fifo.err, "siegeline-save: error: could not save " + File("pipe.dat") +
                          ": it is a FIFO, not a regular file; nothing was changed\n");
  EXPECT_TRUE(fs::is_fifo(folder_ / "pipe.dat"));

  // Set only after the FIFO part, so that part runs with the normal content. The folder named here
  // does not exist.
  EnvGuard content("SIEGELINE_CONTENT", (folder_ / "no-content").string());
  const Outcome noContent = Tool({"write", File("profile0.dat")}, kProfileJson);
  EXPECT_EQ(noContent.code, 1);
  EXPECT_TRUE(noContent.err.starts_with("siegeline-save: error: the game's content in " + (folder_ / "no-content").string() +
                                        " did not load, so the profile cannot be judged"))
      << noContent.err;
  // The refusal has to come before the file is created, not after.
  EXPECT_FALSE(fs::exists(folder_ / "profile0.dat"));
}
