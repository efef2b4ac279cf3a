// Interop against a real BinaryFormatter (Mono's): a small C# program with the same classes,
// built at test time, reads the files we write and writes its own for us to read.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "profiles/profile_codec.h"

namespace fs = std::filesystem;
using Id = Card::CardId;

namespace {

// The assembly is named Siegeline and the classes live in the global namespace, which is
// what ProfileCodec::kLibraryName and the class names of our streams say.
const char kPeerSource[] = R"cs(
using System;
using System.IO;
using System.Text;
using System.Runtime.Serialization.Formatters.Binary;

[Serializable] public class Card {
  public enum CardId : byte { Card_Grunt = 0, Card_Archer = 1, Card_Giant = 2, Card_Knight = 3, Card_Dragon = 4,
    Card_Ogre = 5, Card_Horse = 6, Card_C_Archer = 7, Card_C_Ballista = 8, Card_C_Trebuchet = 9, Card_C_Mage = 10,
    Card_Mage = 11 }
}
[Serializable] public class Profile {
  public Card.CardId[] attackerLoadout; public Card.CardId[] defenderLoadout; public int[] attackerAmounts;
  public string playerName;
}
[Serializable] public class CampaignProfile { public int missionsCompleted; }

public static class Peer {
  static string List(Array a) {
    if (a == null) return "null";
    var parts = new string[a.Length];
    for (int i = 0; i < a.Length; ++i) parts[i] = Convert.ToInt64(a.GetValue(i)).ToString();
    return parts.Length == 0 ? "-" : string.Join(",", parts);
  }
  static string Hex(string s) {
    if (s == null) return "null";
    return s.Length == 0 ? "-" : BitConverter.ToString(Encoding.UTF8.GetBytes(s)).Replace("-", "");
  }
  static string Unhex(string h) {
    if (h == "null") return null;
    if (h == "-") return "";
    var b = new byte[h.Length / 2];
    for (int i = 0; i < b.Length; ++i) b[i] = Convert.ToByte(h.Substring(2 * i, 2), 16);
    return Encoding.UTF8.GetString(b);
  }
  static T[] Parse<T>(string s, Func<long, T> make) {
    if (s == "-") return new T[0];
    var parts = s.Split(',');
    var r = new T[parts.Length];
    for (int i = 0; i < parts.Length; ++i) r[i] = make(long.Parse(parts[i]));
    return r;
  }
  public static int Main(string[] args) {
    var f = new BinaryFormatter();
    if (args[0] == "read") {
      for (int i = 1; i < args.Length; ++i) {
        try {
          using (var s = File.OpenRead(args[i])) {
            object o = f.Deserialize(s);
            var p = o as Profile;
            var c = o as CampaignProfile;
            if (p != null)
              Console.WriteLine("Profile " + List(p.attackerLoadout) + " " + List(p.defenderLoadout) + " " +
                                List(p.attackerAmounts) + " " + Hex(p.playerName));
            else if (c != null)
              Console.WriteLine("CampaignProfile " + c.missionsCompleted);
            else
              Console.WriteLine("other " + o.GetType().FullName);
          }
        } catch (Exception e) {
          Console.WriteLine("error " + e.GetType().Name);
        }
      }
      return 0;
    }
    if (args[0] == "write-profile") {  // FILE ATTACKERS DEFENDERS AMOUNTS NAMEHEX, repeated
      for (int i = 1; i + 4 < args.Length; i += 5) {
        var p = new Profile {
          attackerLoadout = Parse(args[i + 1], v => (Card.CardId)v),
          defenderLoadout = Parse(args[i + 2], v => (Card.CardId)v),
          attackerAmounts = Parse(args[i + 3], v => (int)v),
          playerName = Unhex(args[i + 4]) };
        using (var s = File.Create(args[i])) f.Serialize(s, p);
      }
      return 0;
    }
    if (args[0] == "write-campaign") {  // FILE MISSIONS, repeated
      for (int i = 1; i + 1 < args.Length; i += 2)
        using (var s = File.Create(args[i])) f.Serialize(s, new CampaignProfile { missionsCompleted = int.Parse(args[i + 1]) });
      return 0;
    }
    return 2;
  }
}
)cs";

// What a finished shell command left behind. The status is what pclose returns, a wait status
// rather than a plain exit code, so callers just compare it with 0. It stays -1 when the pipe
// could not be opened.
struct Command {
  int status;
  std::string output;
};

// Runs the command through popen and gathers what it prints. The redirection at the end sends
// error output down the same pipe, so a compiler message or a Mono exception shows up in the
// failure text of the assertions. In a list such as "cd x && mcs y" it applies to the last
// command.
Command RunShell(const std::string& command) {
  Command result{-1, {}};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  // The loop has read to the end of the pipe by now; closing it earlier could cut off a command
  // that is still writing. pclose waits for the command to end, which is what makes its status
  // available.
  result.status = pclose(pipe);
  return result;
}

// The shell's own lookup fails when the name can't be found, so the tool itself isn't started
// here.
bool Installed(const char* tool) { return RunShell(std::string("command -v ") + tool).status == 0; }

// Must give the same text as List in the C# peer, whose output is compared with ours and whose
// Parse reads ours. An empty list becomes "-" because an empty word would vanish from the command
// line and shift the arguments after it.
std::string List(const std::vector<int64_t>& values) {
  if (values.empty()) return "-";
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + std::to_string(values[i]);
  return out;
}

std::string Ids(const std::vector<Id>& ids) {
  std::vector<int64_t> values;
  // Goes through uint8_t because the peer's enum is based on byte: id 200 comes out as 200 on both
  // sides.
  for (Id id : ids) values.push_back(static_cast<uint8_t>(id));
  return List(values);
}

// Sends the name as the hex digits of its UTF-8 bytes, so blanks, quotes and non-ASCII letters
// pass through shell and console unchanged: "Player" becomes 506C61796572. The marks for a null
// and an empty name aren't made of hex digits, so neither can be mistaken for a name.
std::string Hex(const std::optional<std::string>& text) {
  if (!text) return "null";
  if (text->empty()) return "-";
  std::string out;
  char buf[3];
  // Unsigned matters: as a negative char, byte C3 would be widened to FFFFFFC3, and the
  // three-character buffer would keep just "FF".
  for (unsigned char c : *text) {
    std::snprintf(buf, sizeof buf, "%02X", c);
    out += buf;
  }
  return out;
}

// The peer's one-line rendering of a profile, for comparison both ways.
std::string Line(const Profile& p) {
  return "Profile " + Ids(p.attackerLoadout) + " " + Ids(p.defenderLoadout) + " " +
         List(std::vector<int64_t>(p.attackerAmounts.begin(), p.attackerAmounts.end())) + " " + Hex(p.playerName);
}

// A file that can't be opened gives an empty vector, so a file the peer failed to write surfaces
// as a decoding error in the caller.
std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Six copies of one base, each later one changed to reach a different part of the format. Both
// tests use the same list, so a new sample is checked in both directions.
std::vector<Profile> SampleProfiles() {
  Profile base;
  base.attackerLoadout = {Id::Card_Knight, Id::Card_Dragon, Id::Card_Giant, Id::Card_Archer};
  base.defenderLoadout = {Id::Card_C_Archer, Id::Card_C_Ballista, Id::Card_C_Trebuchet, Id::Card_C_Mage};
  base.attackerAmounts = {8, 4, 2, 1};
  std::vector<Profile> out(6, base);
  out[1].playerName = "Player";
  out[2].playerName.reset();
  // Characters of two, three and four UTF-8 bytes; C# holds the last one as a surrogate pair.
  out[3].playerName = "J\xC3\xB6rg \xE5\x9F\x8E \xF0\x9F\x8F\xB0";
  // An id that names no card still fits the byte behind the enum and has to survive the trip.
  out[4].attackerLoadout[3] = static_cast<Id>(200);
  out[4].attackerAmounts = {INT_MIN, -1, 0, INT_MAX};
  out[5].attackerAmounts.push_back(5);
  // Past 127 bytes the length prefix of a string needs a second byte: 200 is written as C8 01.
  out[5].playerName = std::string(200, 'n');
  return out;
}

// Compiles the C# peer anew for each test and runs it in that test's folder. Without Mono the
// tests are skipped, not failed.
class MonoInterop : public testing::Test {
 protected:
  void SetUp() override {
    if (!Installed("mcs") || !Installed("mono"))
      GTEST_SKIP() << "Mono is not installed (Debian packages mono-mcs and mono-runtime); no BinaryFormatter to test against";
    // One folder per test: ctest runs the tests of this suite in parallel.
    folder_ = fs::current_path() / "mono_interop" / testing::UnitTest::GetInstance()->current_test_info()->name();
    // Clears what an earlier run left, so an old file can't pass for one the peer has just
    // written.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // The temporary stream is closed at the end of this statement, so the source is complete on
    // disk before the compiler opens it.
    std::ofstream(folder_ / "Peer.cs") << kPeerSource;
    const Command build = RunShell("cd '" + folder_.string() + "' && mcs -nologo -out:Siegeline.exe Peer.cs");
    // A fatal failure in SetUp keeps the test body from running without a peer.
    ASSERT_EQ(build.status, 0) << build.output;
  }

  // The arguments reach the shell as they are and are split at blanks, which is why lists and
  // names are passed as single words without any.
  Command Peer(const std::string& arguments) {
    return RunShell("cd '" + folder_.string() + "' && mono Siegeline.exe " + arguments);
  }

  fs::path folder_;
};

}  // namespace

// Files and expected lines are added in the same order, and one Mono process then reads the whole
// batch.
TEST_F(MonoInterop, BinaryFormatterReadsOurFiles) {
  const auto profiles = SampleProfiles();
  std::string arguments = "read";
  std::string expected;
  for (size_t i = 0; i < profiles.size(); ++i) {
    const fs::path file = folder_ / ("profile" + std::to_string(i) + ".dat");
    const auto bytes = ProfileCodec::EncodeProfile(profiles[i]);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    arguments += " " + file.string();
    expected += Line(profiles[i]) + "\n";
  }
  for (int32_t missions : {0, 36}) {
    const fs::path file = folder_ / ("campaign" + std::to_string(missions) + ".dat");
    const auto bytes = ProfileCodec::EncodeCampaignProfile({missions});
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    arguments += " " + file.string();
    expected += "CampaignProfile " + std::to_string(missions) + "\n";
  }
  const Command read = Peer(arguments);
  ASSERT_EQ(read.status, 0) << read.output;
  // The peer prints one line per file, "error" and the exception's name if it can't read it, so a
  // single bad file shows up at its own place in the comparison.
  EXPECT_EQ(read.output, expected);
}

TEST_F(MonoInterop, WeReadBinaryFormattersFilesAndWriteTheSameBytes) {
  const auto profiles = SampleProfiles();
  std::string arguments = "write-profile";
  for (size_t i = 0; i < profiles.size(); ++i) {
    const auto& p = profiles[i];
    // Five words per profile, in the order in which the peer's write-profile steps through them.
    arguments += " " + (folder_ / ("mono" + std::to_string(i) + ".dat")).string() + " " + Ids(p.attackerLoadout) + " " +
                 Ids(p.defenderLoadout) + " " +
                 List(std::vector<int64_t>(p.attackerAmounts.begin(), p.attackerAmounts.end())) + " " + Hex(p.playerName);
  }
  const Command write = Peer(arguments);
  ASSERT_EQ(write.status, 0) << write.output;
  for (size_t i = 0; i < profiles.size(); ++i) {
    const auto bytes = ReadFile(folder_ / ("mono" + std::to_string(i) + ".dat"));
    const auto decoded = ProfileCodec::DecodeProfile(bytes);
    ASSERT_TRUE(decoded.ok) << i << ": " << decoded.error;
    EXPECT_EQ(decoded.record, profiles[i]) << i;
    // Stricter than the decoding above: object ids, record order and type information have to
    // match too, not just the values.
    EXPECT_EQ(bytes, ProfileCodec::EncodeProfile(profiles[i])) << "profile " << i << " differs from BinaryFormatter's bytes";
  }

  const Command campaigns = Peer("write-campaign " + (folder_ / "c0.dat").string() + " 0 " +
                                 (folder_ / "c36.dat").string() + " 36");
  ASSERT_EQ(campaigns.status, 0) << campaigns.output;
  for (int32_t missions : {0, 36}) {
    const auto bytes = ReadFile(folder_ / ("c" + std::to_string(missions) + ".dat"));
    const auto decoded = ProfileCodec::DecodeCampaignProfile(bytes);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.record.missionsCompleted, missions);
    EXPECT_EQ(bytes, ProfileCodec::EncodeCampaignProfile({missions}));
  }
}
