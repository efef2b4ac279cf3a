#include "app/save_tool/save_tool.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/save/storage.h"
#include "profiles/profile_codec.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int code;
  std::string out, err;
};

Outcome Tool(std::vector<std::string> args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int code = SaveTool::Run(args, in, out, err);
  return {code, out.str(), err.str()};
}

class SaveToolTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/siegeline-save-tool-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string File(const std::string& name) const { return folder_.string() + "//" + name; }
  std::vector<uint8_t> Bytes(const std::string& path) const { return engine::Storage::ReadAll(path).value_or(std::vector<uint8_t>{}); }

  fs::path folder_;
};

const char kProfileJson[] = R"({
  "type": "Profile",
  "attackerLoadout": [3, "Card_Dragon", {"id": 2, "name": "Card_Giant"}, {"name": "Card_Archer"}],
  "defenderLoadout": [{"id": 7}, 8, 9, 10],
  "attackerAmounts": [8, 4, 2, 1],
  "playerName": "Ann"
})";

}  // namespace

TEST_F(SaveToolTest, WriteThenShowAProfile) {
  const Outcome written = Tool({"write", File("profile0.dat")}, kProfileJson);
  ASSERT_EQ(written.code, 0) << written.err;
  const auto decoded = ProfileCodec::DecodeProfile(Bytes(File("profile0.dat")));
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(decoded.record.attackerLoadout,
            (std::vector<Card::CardId>{Card::CardId::Card_Knight, Card::CardId::Card_Dragon, Card::CardId::Card_Giant,
                                       Card::CardId::Card_Archer}));
  EXPECT_EQ(decoded.record.attackerAmounts, (std::vector<int32_t>{8, 4, 2, 1}));
  EXPECT_EQ(decoded.record.playerName, "Ann");

  const Outcome shown = Tool({"show", File("profile0.dat")});
  ASSERT_EQ(shown.code, 0) << shown.err;
  EXPECT_NE(shown.out.find(R"("name": "Card_C_Mage")"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find(R"("id": 10)"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find(R"("playerName": "Ann")"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find(R"("valid": true)"), std::string::npos) << shown.out;

  // What show prints, write takes back: the same bytes come out.
  ASSERT_EQ(Tool({"write", File("copy.dat")}, shown.out).code, 0);
  EXPECT_EQ(Bytes(File("copy.dat")), Bytes(File("profile0.dat")));
}

TEST_F(SaveToolTest, CampaignAndNullNameAndUnknownIds) {
  ASSERT_EQ(Tool({"write", File("campaignProfile.dat")}, R"({"missionsCompleted": 36})").code, 0);
  const Outcome campaign = Tool({"show", File("campaignProfile.dat")});
  ASSERT_EQ(campaign.code, 0) << campaign.err;
  EXPECT_NE(campaign.out.find(R"("missionsCompleted": 36)"), std::string::npos) << campaign.out;

  Profile odd;
  odd.attackerLoadout = {static_cast<Card::CardId>(200)};
  odd.playerName.reset();
  const auto bytes = ProfileCodec::EncodeProfile(odd);
  ASSERT_TRUE(engine::Storage::WriteAll(File("odd.dat"), bytes));
  const Outcome shown = Tool({"show", File("odd.dat")});
  ASSERT_EQ(shown.code, 0) << shown.err;
  EXPECT_NE(shown.out.find(R"("name": null)"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find(R"("playerName": null)"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find(R"("valid": false)"), std::string::npos) << shown.out;
  const Outcome rewritten = Tool({"write", File("odd2.dat")}, shown.out);
  EXPECT_EQ(rewritten.code, 0) << rewritten.err;
  EXPECT_NE(rewritten.err.find("will not accept this profile"), std::string::npos);
  EXPECT_EQ(Bytes(File("odd2.dat")), bytes);
}

TEST_F(SaveToolTest, ABrokenFileIsReportedAndLeftAlone) {
  auto bytes = ProfileCodec::EncodeProfile(Profile{});
  bytes.resize(bytes.size() / 2);
  ASSERT_TRUE(engine::Storage::WriteAll(File("profile1.dat"), bytes));
  const auto before = fs::last_write_time(folder_ / "profile1.dat");
  const Outcome shown = Tool({"show", File("profile1.dat")});
  EXPECT_EQ(shown.code, 1);
  EXPECT_TRUE(shown.out.empty());
  EXPECT_NE(shown.err.find("profile1.dat: Malformed save stream: "), std::string::npos) << shown.err;
  EXPECT_EQ(Bytes(File("profile1.dat")), bytes);
  EXPECT_EQ(fs::last_write_time(folder_ / "profile1.dat"), before);

  const Outcome missing = Tool({"show", File("nothing.dat")});
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("Cannot open"), std::string::npos) << missing.err;
}

TEST_F(SaveToolTest, BadInputWritesNothing) {
  ASSERT_EQ(Tool({"write", File("profile0.dat")}, kProfileJson).code, 0);
  const auto before = Bytes(File("profile0.dat"));
  const std::string deep = std::string(100, '[') + std::string(100, ']');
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
    EXPECT_EQ(outcome.code, 1) << input;
    EXPECT_NE(outcome.err.find(message), std::string::npos) << input << " -> " << outcome.err;
    EXPECT_NE(outcome.err.find("nothing written"), std::string::npos) << outcome.err;
  }
  EXPECT_EQ(Bytes(File("profile0.dat")), before);
}

TEST(SaveTool, HelpAndUsage) {
  const Outcome help = Tool({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("siegeline-save show FILE"), std::string::npos);
  EXPECT_NE(help.out.find("siegeline-save write FILE"), std::string::npos);
  EXPECT_EQ(Tool({}).code, 2);
  EXPECT_EQ(Tool({"show"}).code, 2);
  EXPECT_EQ(Tool({"erase", "x"}).code, 2);
}
