/*
 * Checks that ProfileCodec writes the bytes BinaryFormatter would, and reads back those and other
 * layouts of the same data. Written streams are compared with byte lists put together by hand in
 * Expected. For reading, Build turns a Variant into a stream, so one set of switches supplies both
 * the layouts that must decode to the same profile and several of those that must be refused.
 * Further tests cut streams short at each length and check the save file paths. With an
 * environment variable set, some of the streams are also written out as fuzz seeds.
 */
#include "profiles/profile_codec.h"
#include "profiles/save_file_names.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/platform/save/nrbf_bytes.h"

using Id = Card::CardId;

namespace {

// The profile that ExpectedProfileStream and Build spell out in bytes, so a change here has to be
// made there too. Called without an argument it has an empty name; std::nullopt gives a null one,
// which is stored differently.
Profile DefaultLike(std::optional<std::string> name = std::string()) {
  Profile p;
  p.attackerLoadout = {Id::Card_Knight, Id::Card_Dragon, Id::Card_Giant, Id::Card_Archer};
  p.defenderLoadout = {Id::Card_C_Archer, Id::Card_C_Ballista, Id::Card_C_Trebuchet, Id::Card_C_Mage};
  p.attackerAmounts = {8, 4, 2, 1};
  p.playerName = std::move(name);
  return p;
}

// Turns pairs of hex digits into bytes and skips other characters, so blanks can group the fields:
// "0C 02" gives 12 and 2.
std::vector<uint8_t> Hex(std::string_view text) {
  std::vector<uint8_t> out;
  // Holds the first digit of a pair until the second arrives; -1 means none is waiting. A digit
  // left over at the end adds no byte.
  int high = -1;
  for (char c : text) {
    int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<uint8_t>(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

// Builds expected bytes from hex and length-prefixed names, so each record can be read off.
struct Expected {
  std::vector<uint8_t> bytes;
  // Returns the object itself, so that a record can be written as one chain of hex and names.
  Expected& H(std::string_view hex) {
    auto more = Hex(hex);
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }
  Expected& S(std::string_view text) {  // all names here are shorter than 128 bytes
    // The format stores string lengths in groups of seven bits, so one byte is enough below 128.
    // kLib has 64 characters and gets the prefix 40.
    bytes.push_back(static_cast<uint8_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
  }
};

const char kLib[] = "Siegeline, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// What Mono 6.8's BinaryFormatter wrote for DefaultLike("Player") from a C# assembly named
// Siegeline with the same classes (checked byte for byte; the interop test re-checks it).
std::vector<uint8_t> ExpectedProfileStream(bool named) {
  Expected e;
  e.H("00 01000000 FFFFFFFF 01000000 00000000");  // header: root 1, header id -1, version 1.0
  e.H("0C 02000000").S(kLib);                     // library 2
  e.H("05 01000000").S("Profile").H("04000000");  // ClassWithMembersAndTypes id 1, 4 members
  e.S("attackerLoadout").S("defenderLoadout").S("attackerAmounts").S("playerName");
  e.H("04 04 07 01");                             // Class, Class, PrimitiveArray, String
  e.S("Card+CardId[]").H("02000000").S("Card+CardId[]").H("02000000").H("08");  // infos; Int32
  e.H("02000000");                                // library of Profile
  e.H("09 03000000 09 04000000 09 05000000");     // the three arrays by reference
  if (named)
    e.H("06 06000000").S("Player");               // playerName in place, id 6
  else
    e.H("0A");                                    // null
  // Boxed enum ids continue the counter, negated: -7.. when the name took 6, else -6..
  const int first = named ? 7 : 6;
  // Gives the hex of -n as a little-endian 32-bit integer: 7 becomes F9FFFFFF.
  auto id = [](int n) {
    const auto v = static_cast<uint32_t>(-n);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24);
    return std::string(buf);
  };
  // The type information names the element class and its library but not its members; those come
  // with the first element.
  e.H("07 03000000 00 01000000 04000000 04").S("Card+CardId").H("02000000");  // BinaryArray Single, rank 1, 4 Class
  // The first element carries the full class: its id, one member called value__, the type pair 00
  // 02 (primitive, Byte), library 2 and then the value 3 for Card_Knight.
  e.H("05").H(id(first)).S("Card+CardId").H("01000000").S("value__").H("00 02 02000000 03");
  // Later elements are short records: their own id, the id of the element that described the
  // class, and the value byte.
  e.H("01").H(id(first + 1)).H(id(first)).H("04");
  e.H("01").H(id(first + 2)).H(id(first)).H("02");
  e.H("01").H(id(first + 3)).H(id(first)).H("01");
  e.H("07 04000000 00 01000000 04000000 04").S("Card+CardId").H("02000000");
  // The second array doesn't repeat the class description; it refers back to the first element of
  // the first array. With a name its ids run from -11 to -14.
  for (int k = 0; k < 4; ++k) e.H("01").H(id(first + 4 + k)).H(id(first)).H(k == 0 ? "07" : k == 1 ? "08" : k == 2 ? "09" : "0A");
  e.H("0F 05000000 04000000 08 08000000 04000000 02000000 01000000");  // ArraySinglePrimitive Int32
  e.H("0B");
  return e.bytes;
}

}  // namespace

// Shows that reading undoes writing, which would still hold if both shared a mistake about the
// layout; WritesExactlyWhatBinaryFormatterWrites covers that side.
TEST(ProfileCodec, ProfilesRoundTrip) {
  Profile unknownIds = DefaultLike("x");
  unknownIds.attackerLoadout[0] = static_cast<Id>(200);  // kept: the match setup reports it
  unknownIds.attackerAmounts = {0, -1, INT_MAX, INT_MIN};
  Profile longer = DefaultLike();
  longer.attackerAmounts.push_back(5);
  // All three arrays are empty and the name is null: not a valid profile, but one the codec has to
  // carry unchanged.
  Profile empty;
  empty.playerName.reset();
  const std::pair<const char*, Profile> cases[] = {
      {"default-like", DefaultLike()},
      {"named", DefaultLike("Player")},
      {"null name", DefaultLike(std::nullopt)},
      {"non-ASCII name", DefaultLike("J\xC3\xB6rg \xE5\x9F\x8E \xF0\x9F\x8F\xB0")},
      {"long name", DefaultLike(std::string(300, 'n'))},
      {"unknown ids, extreme amounts", unknownIds},
      {"five amounts", longer},
      {"no entries", empty},
  };
  for (const auto& [what, profile] : cases) {
    const auto decoded = ProfileCodec::DecodeProfile(ProfileCodec::EncodeProfile(profile));
    ASSERT_TRUE(decoded.ok) << what << ": " << decoded.error;
    EXPECT_EQ(decoded.record, profile) << what;
  }
}

TEST(ProfileCodec, ValidityIsFourEntriesInEachArray) {
  EXPECT_TRUE(DefaultLike().IsValid());
  EXPECT_TRUE(DefaultLike(std::nullopt).IsValid()) << "the name is not validated";
  Profile p = DefaultLike();
  p.attackerAmounts.push_back(1);
  EXPECT_FALSE(p.IsValid());
  p = DefaultLike();
  p.defenderLoadout.pop_back();
  EXPECT_FALSE(p.IsValid());
  EXPECT_FALSE(Profile{}.IsValid());
}

TEST(ProfileCodec, CampaignProfilesRoundTrip) {
  // -1 and INT_MAX come back as they were: the codec doesn't limit the number of missions,
  // ProfileCheck does.
  for (int32_t missions : {0, 36, -1, INT_MAX}) {
    const auto decoded = ProfileCodec::DecodeCampaignProfile(ProfileCodec::EncodeCampaignProfile({missions}));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.record.missionsCompleted, missions);
  }
}

TEST(ProfileCodec, WritesExactlyWhatBinaryFormatterWrites) {
  // Both names are needed because a name written in place takes object id 6 and a null takes none,
  // which shifts the id of each enum element by one.
  EXPECT_EQ(ProfileCodec::EncodeProfile(DefaultLike("Player")), ExpectedProfileStream(true));
  EXPECT_EQ(ProfileCodec::EncodeProfile(DefaultLike(std::nullopt)), ExpectedProfileStream(false));
  Expected campaign;
  campaign.H("00 01000000 FFFFFFFF 01000000 00000000").H("0C 02000000").S(kLib);
  campaign.H("05 01000000").S("CampaignProfile").H("01000000").S("missionsCompleted");
  campaign.H("00 08 02000000").H("24000000 0B");  // Primitive Int32, library 2, value 36
  EXPECT_EQ(ProfileCodec::EncodeCampaignProfile({36}), campaign.bytes);
}

// ---- Streams from other writers ------------------------------------------------------------

namespace {

// Switches for one stream, with defaults that give a plain, valid Profile. Test cases set just the
// fields they change by designated initializers, which must follow the order of declaration, so
// moving a field can break them.
struct Variant {
  const char* name;
  int32_t rootId = 1;
  int32_t libraryId = 2;
  std::string libraryName = kLib;
  enum class Name { Inline, ForwardReference, BackwardReference, Null } nameMode = Name::Inline;
  bool amountsAsBinaryArray = false;   // a general array record for the int[]
  bool fullClassPerElement = false;    // every enum element with its own member list
  bool untyped = false;                // ClassWithMembers: no member types sent
  bool arraysFirst = false;            // the root record last
  bool reversedMembers = false;
  bool elementLibraryInline = false;   // the enum's library declared inside the array
  // Shapes that are valid NRBF but not a Profile, or not a valid one.
  bool extraMember = false;
  bool omitAmounts = false;
  bool omitName = false;
  bool loadoutAsObjectArray = false;
  uint8_t elementPrimitive = 2;        // Byte
  uint8_t amountsPrimitive = 8;        // Int32
  // At most 5, the number of values Build has ready for the array.
  int amountsLength = 4;
  int32_t nameReference = 6;           // what a name reference points to
};

// Writes the stream a Variant describes. The root object and the arrays are separate steps, so
// they can change places. Object ids are fixed: 3 and 4 for the loadouts, 5 for the amounts, 6 for
// the name, and negative ones from -7 for the enum elements.
NrbfBytes Build(const Variant& v) {
  NrbfBytes b;
  const int32_t lib = v.libraryId;
  b.Header(v.rootId).Library(lib, v.libraryName);
  // Written ahead of the root, so the reference in the root points back to a string already read.
  if (v.nameMode == Variant::Name::BackwardReference) b.String(6, "Player");

  auto root = [&] {
    std::vector<std::string_view> members = {"attackerLoadout", "defenderLoadout", "attackerAmounts", "playerName"};
    // The edits depend on their order: index 2 is right only in the untouched list, and the name
    // must be dropped while it is still last, before "cheat" is added.
    if (v.omitAmounts) members.erase(members.begin() + 2);
    if (v.omitName) members.pop_back();
    if (v.extraMember) members.push_back("cheat");
    if (v.reversedMembers) std::reverse(members.begin(), members.end());
    // Record type 5 is a class with member types, 3 one without, where the reader must know the
    // types itself.
    b.U8(v.untyped ? 3 : 5).I32(v.rootId).Str("Profile").I32(static_cast<int32_t>(members.size()));
    for (auto m : members) b.Str(m);
    if (!v.untyped) {
      // One type code per member, in member order: 1 String, 7 primitive array, 0 primitive, 4
      // class.
      for (auto m : members) b.U8(m == "playerName" ? 1 : m == "attackerAmounts" ? 7 : m == "cheat" ? 0 : 4);
      // A second pass, because the format puts the details after the complete list of codes. A
      // string has none; the 8 stands for Int32.
      for (auto m : members) {
        if (m == "attackerAmounts") b.U8(8);
        else if (m == "cheat") b.U8(8);
        else if (m != "playerName") b.Str("Card+CardId[]").I32(lib);
      }
    }
    b.I32(lib);
    // Values carry no names, so they must follow the same order as the member names above,
    // reversed or not.
    for (auto m : members) {
      if (m == "attackerLoadout") b.Ref(3);
      else if (m == "defenderLoadout") b.Ref(4);
      else if (m == "attackerAmounts") b.Ref(5);
      else if (m == "cheat") b.I32(1);
      else if (v.nameMode == Variant::Name::Inline) b.String(6, "Player");
      else if (v.nameMode == Variant::Name::Null) b.Null();
      else b.Ref(v.nameReference);
    }
  };
  auto arrays = [&] {
    // The ids start at 7 because the name has 6. A metadata of 0 means that no element has
    // described the enum class yet.
    int32_t next = 7, metadata = 0;
    int32_t elementLib = lib;
    auto loadout = [&](int32_t id, std::initializer_list<uint8_t> values) {
      // The array header already names library 40, although its record comes just before the first
      // element. The second loadout keeps using 40.
      if (v.elementLibraryInline && metadata == 0) elementLib = 40;
      // Record type 16 is an array of objects, which has no element type to send.
      if (v.loadoutAsObjectArray)
        b.U8(16).I32(id).I32(4);
      else
        b.U8(7).I32(id).U8(0).I32(1).I32(4).U8(4).Str("Card+CardId").I32(elementLib);
      for (uint8_t value : values) {
        const int32_t eid = -(next++);
        // A full description is sent for the first element, or for each one if asked; otherwise
        // the element refers to the one kept in metadata, even across the two loadouts.
        if (metadata == 0 || v.fullClassPerElement) {
          if (v.elementLibraryInline && metadata == 0) b.Library(40, "Cards, Version=2.0.0.0, Culture=neutral, PublicKeyToken=null");
          b.U8(v.untyped ? 3 : 5).I32(eid).Str("Card+CardId").I32(1).Str("value__");
          if (!v.untyped) b.U8(0).U8(v.elementPrimitive);
          b.I32(elementLib);
          metadata = eid;
        } else {
          b.U8(1).I32(eid).I32(metadata);
        }
        // The value must be as wide as the type declared for it, four bytes for Int32, or the rest
        // of the stream would be misread.
        if (v.elementPrimitive == 8) b.I32(value); else b.U8(value);
      }
    };
    // The ids of the cards in DefaultLike, 3 for Card_Knight up to 10 for Card_C_Mage.
    loadout(3, {3, 4, 2, 1});
    loadout(4, {7, 8, 9, 10});
    // The same numbers in either of two records: 7 is the general array with kind and rank, 15 the
    // short form for primitives.
    if (v.amountsAsBinaryArray)
      b.U8(7).I32(5).U8(0).I32(1).I32(v.amountsLength).U8(0).U8(v.amountsPrimitive);
    else
      b.U8(15).I32(5).I32(v.amountsLength).U8(v.amountsPrimitive);
    const int32_t amounts[] = {8, 4, 2, 1, 5};
    for (int i = 0; i < v.amountsLength; ++i) {
      if (v.amountsPrimitive == 8) b.I32(amounts[i]); else b.U8(static_cast<uint8_t>(amounts[i]));
    }
    // Follows the arrays, so it comes after the reference in the root, unless arraysFirst has put
    // the root last.
    if (v.nameMode == Variant::Name::ForwardReference) b.String(6, "Player");
  };
  if (v.arraysFirst) {
    arrays();
    root();
  } else {
    root();
    arrays();
  }
  return b.End();
}

// Test names, not bytes, in listings.
void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

class ProfileVariants : public testing::TestWithParam<Variant> {};

// SIEGELINE_WRITE_SEEDS=fuzz/corpus regenerates the fuzz seed corpus from these streams.
void MaybeWriteSeed(const std::string& name, const std::vector<uint8_t>& bytes) {
  // Without the variable nothing is written. The folder must already exist, since opening a file
  // doesn't create it.
  const char* folder = std::getenv("SIEGELINE_WRITE_SEEDS");
  if (!folder) return;
  std::ofstream(std::string(folder) + "/" + name + ".dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

TEST_P(ProfileVariants, DecodeToTheSameProfile) {
  const Variant& v = GetParam();
  MaybeWriteSeed(std::string("variant-") + v.name, Build(v).data);
  const auto decoded = ProfileCodec::DecodeProfile(Build(v).data);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  // The layout must leave no trace in the result: just the null name makes a difference.
  EXPECT_EQ(decoded.record, DefaultLike(v.nameMode == Variant::Name::Null ? std::nullopt : std::optional<std::string>("Player")));
  EXPECT_TRUE(decoded.record.IsValid());
}

// The names become part of the test names and of the seed files, so they must be unique and made
// of letters and digits. "Everything" combines many of the switches, to catch those that work
// alone but not together.
INSTANTIATE_TEST_SUITE_P(
    OtherWriters, ProfileVariants,
    testing::Values(Variant{"Baseline"},
                    Variant{.name = "OtherLibrary", .libraryId = 77, .libraryName = "Assembly-CSharp, Version=1.0.0.0"},
                    Variant{.name = "EmptyLibraryName", .libraryName = ""},
                    Variant{.name = "OtherRootId", .rootId = 42},
                    Variant{.name = "NameForwardReference", .nameMode = Variant::Name::ForwardReference},
                    Variant{.name = "NameBackwardReference", .nameMode = Variant::Name::BackwardReference},
                    Variant{.name = "NullName", .nameMode = Variant::Name::Null},
                    Variant{.name = "AmountsAsGeneralArray", .amountsAsBinaryArray = true},
                    Variant{.name = "FullClassPerElement", .fullClassPerElement = true},
                    Variant{.name = "NoMemberTypes", .untyped = true},
                    Variant{.name = "RootLast", .arraysFirst = true},
                    Variant{.name = "MembersReversed", .reversedMembers = true},
                    Variant{.name = "ElementLibraryInline", .elementLibraryInline = true},
                    Variant{.name = "Everything",
                            .rootId = 9,
                            .libraryId = 3000,
                            .nameMode = Variant::Name::ForwardReference,
                            .amountsAsBinaryArray = true,
                            .fullClassPerElement = true,
                            .untyped = true,
                            .arraysFirst = true,
                            .reversedMembers = true}),
    [](const testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

// Reads the hand-written stream without the encoder, so the decoder is tested even if the encoder
// is wrong.
TEST(ProfileCodec, BinaryFormattersOwnBytesDecode) {
  for (bool named : {true, false}) {
    const auto decoded = ProfileCodec::DecodeProfile(ExpectedProfileStream(named));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.record, DefaultLike(named ? std::optional<std::string>("Player") : std::nullopt));
  }
}

// Decoding and validity are separate questions: a readable stream with the wrong number of entries
// gives ok, and IsValid then says no.
TEST(ProfileCodec, WrongLengthsAndMissingArraysDecodeButAreNotValid) {
  const Variant five{.name = "FiveAmounts", .amountsLength = 5};
  MaybeWriteSeed("variant-FiveAmounts", Build(five).data);
  const auto decoded = ProfileCodec::DecodeProfile(Build(five).data);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(decoded.record.attackerAmounts, (std::vector<int32_t>{8, 4, 2, 1, 5}));
  EXPECT_FALSE(decoded.record.IsValid());

  const Variant missing{.name = "NoAmounts", .omitAmounts = true};
  // A member that isn't in the stream leaves its array empty instead of causing an error.
  const auto withoutAmounts = ProfileCodec::DecodeProfile(Build(missing).data);
  ASSERT_TRUE(withoutAmounts.ok) << withoutAmounts.error;
  EXPECT_TRUE(withoutAmounts.record.attackerAmounts.empty());
  EXPECT_FALSE(withoutAmounts.record.IsValid());

  const auto withoutName = ProfileCodec::DecodeProfile(Build({.name = "NoName", .omitName = true}).data);
  ASSERT_TRUE(withoutName.ok) << withoutName.error;
  EXPECT_FALSE(withoutName.record.playerName.has_value());
  EXPECT_TRUE(withoutName.record.IsValid()) << "a missing name is allowed";
}

// A stream that must be refused and a part of the message expected for it. The name labels the
// test and its seed file.
struct Rejected {
  const char* name;
  std::vector<uint8_t> bytes;
  const char* message;
};

void PrintTo(const Rejected& r, std::ostream* os) { *os << r.name; }

class ProfileRejects : public testing::TestWithParam<Rejected> {};

TEST_P(ProfileRejects, WithTheReadersMessage) {
  MaybeWriteSeed(std::string("rejected-") + GetParam().name, GetParam().bytes);
  const auto decoded = ProfileCodec::DecodeProfile(GetParam().bytes);
  EXPECT_FALSE(decoded.ok);
  EXPECT_NE(decoded.error.find(GetParam().message), std::string::npos) << decoded.error;
  // A failed decode hands back a default Profile, with nothing left from the members read before
  // the error.
  EXPECT_EQ(decoded.record, Profile{});
}

// The Build cases leave the variant's name empty because Rejected has its own. Reference 5 leads
// the name to the amounts array, reference 1 to the root that contains it. HugeAmounts announces
// 2147483647 integers and sends none, so the length must be compared with the bytes left.
INSTANTIATE_TEST_SUITE_P(
    NotAProfile, ProfileRejects,
    testing::Values(
        Rejected{"CampaignFile", ProfileCodec::EncodeCampaignProfile({3}), "holds an object of class CampaignProfile, not a Profile"},
        Rejected{"StringRoot", NrbfBytes().Header().String(1, "Profile").End().data, "holds a string, not a Profile"},
        Rejected{"ExtraMember", Build({.name = "", .extraMember = true}).data, "unexpected member cheat"},
        Rejected{"LoadoutAsObjectArray", Build({.name = "", .loadoutAsObjectArray = true}).data,
                 "attackerLoadout is an array of Object"},
        Rejected{"Int32Enum", Build({.name = "", .elementPrimitive = 8}).data, "with one Byte member value__"},
        Rejected{"ByteAmounts", Build({.name = "", .amountsPrimitive = 2}).data, "attackerAmounts is an array of primitive 2"},
        Rejected{"NameIsAnArray", Build({.name = "", .nameMode = Variant::Name::BackwardReference, .nameReference = 5}).data,
                 "playerName is an array"},
        Rejected{"NameIsTheRoot", Build({.name = "", .nameMode = Variant::Name::BackwardReference, .nameReference = 1}).data,
                 "reference cycle"},
        Rejected{"HugeAmounts", NrbfBytes().Header().U8(15).I32(1).I32(0x7FFFFFFF).U8(8).End().data, "longer than the bytes left"}),
    [](const testing::TestParamInfo<Rejected>& info) { return std::string(info.param.name); });

TEST(ProfileCodec, CampaignRejectsOtherShapes) {
  const auto asCampaign = ProfileCodec::DecodeCampaignProfile(ProfileCodec::EncodeProfile(DefaultLike()));
  EXPECT_FALSE(asCampaign.ok);
  EXPECT_NE(asCampaign.error.find("not a CampaignProfile"), std::string::npos) << asCampaign.error;

  NrbfBytes asDouble;  // missionsCompleted sent as a Double
  // The pair 0, 6 declares a primitive Double. The eight zero bytes added next are its value, so
  // the stream is complete and the type is the one thing to object to.
  asDouble.Header().Library(2, kLib).ClassHead(5, 1, "CampaignProfile", {"missionsCompleted"}).Raw({0, 6}).I32(2);
  for (int i = 0; i < 8; ++i) asDouble.U8(0);
  const auto wrongType = ProfileCodec::DecodeCampaignProfile(asDouble.End().data);
  EXPECT_FALSE(wrongType.ok);
  EXPECT_NE(wrongType.error.find("missionsCompleted of CampaignProfile is declared as primitive 6"), std::string::npos)
      << wrongType.error;

  NrbfBytes untyped;  // ClassWithMembers: the type comes from our own knowledge of the class
  // With record type 3 the library id follows the member name directly, and then the value.
  // Nothing in the stream says that 12 is a four-byte integer.
  untyped.Header(5).Library(9, "x").ClassHead(3, 5, "CampaignProfile", {"missionsCompleted"}).I32(9).I32(12).End();
  MaybeWriteSeed("variant-CampaignWithoutTypes", untyped.data);
  const auto fromSchema = ProfileCodec::DecodeCampaignProfile(untyped.data);
  ASSERT_TRUE(fromSchema.ok) << fromSchema.error;
  EXPECT_EQ(fromSchema.record.missionsCompleted, 12);
}

TEST(ProfileCodec, EveryTruncationIsAnErrorNeverAProfile) {
  for (const auto& full : {ProfileCodec::EncodeProfile(DefaultLike("Player")), ProfileCodec::EncodeCampaignProfile({36})}) {
    // Starts with no bytes at all and ends one short of the full length, so even a stream that
    // lacks just its closing 0B byte must be refused.
    for (size_t n = 0; n < full.size(); ++n) {
      const std::span<const uint8_t> cut(full.data(), n);
      const auto profile = ProfileCodec::DecodeProfile(cut);
      const auto campaign = ProfileCodec::DecodeCampaignProfile(cut);
      EXPECT_FALSE(profile.ok) << "cut at " << n;
      EXPECT_FALSE(campaign.ok) << "cut at " << n;
      // Holds for the cut campaign stream too: DecodeProfile has to report the broken stream, not
      // the wrong class.
      EXPECT_NE(profile.error.find("Malformed save stream"), std::string::npos) << profile.error;
    }
  }
}

// The doubled slash is part of the expected text. POSIX systems treat it as one, but the
// comparison is by characters, so tidying the path would fail here.
TEST(SaveFileNames, JoinTheLiteralsToTheDataFolder) {
  EXPECT_EQ(SaveFileNames::ProfilePath("/data/siegeline", 0), "/data/siegeline//profile0.dat");
  EXPECT_EQ(SaveFileNames::ProfilePath("/data/siegeline", 1), "/data/siegeline//profile1.dat");
  EXPECT_EQ(SaveFileNames::CampaignProfilePath("/data/siegeline"), "/data/siegeline//campaignProfile.dat");
}
