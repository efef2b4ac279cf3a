/*
 * Feeds hand-assembled byte streams to the reader and checks either the object graph or the error
 * that comes back. Valid streams are followed from the root through member values and references,
 * which shows that forward references, shared objects and reused class layouts resolve. A table of
 * malformed streams pairs each input with a fragment of the message it must produce, and further
 * tests cover the nesting limit, shared references and truncation. The bytes are built without the
 * writer, so a mistake common to writer and reader cannot hide here. Two of the valid streams can
 * also be saved as fuzz seeds.
 */
#include "platform/save/nrbf_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "tests/platform/save/nrbf_bytes.h"

using namespace engine;

namespace {

// With the default null schema, a class record that leaves out its member types is refused.
NrbfReadResult Read(const NrbfBytes& bytes, const NrbfSchema* schema = nullptr) {
  return NrbfReader::Read(bytes.data, schema);
}

// Follows a reference and records a test failure if it leads nowhere. It then returns an empty
// static object, so the caller can still read a field such as text instead of dereferencing null.
const NrbfObject& Target(const NrbfGraph& graph, const NrbfValue& value) {
  const NrbfObject* object = graph.Target(value);
  EXPECT_NE(object, nullptr);
  static const NrbfObject kNone;
  return object ? *object : kNone;
}

// One object of class "C" from library 2 with a single Int32 member "v" = 5.
NrbfBytes SmallClass(int32_t id = 1) {
  NrbfBytes b;
  // After the head come binary type 0 (primitive) and primitive type 8 (Int32), then library id 2,
  // then the value 5. The record only names library 2; the caller has to write the library record
  // first.
  b.ClassHead(5, id, "C", {"v"}).Raw({0, 8}).I32(2).I32(5);
  return b;
}

// SIEGELINE_WRITE_SEEDS=fuzz/corpus adds these streams to the fuzz seed corpus.
void MaybeWriteSeed(const std::string& name, const NrbfBytes& bytes) {
  // Without the variable this does nothing, so ordinary runs write no files. The folder must
  // already exist, because an output stream does not create it.
  const char* folder = std::getenv("SIEGELINE_WRITE_SEEDS");
  if (!folder) return;
  std::ofstream(std::string(folder) + "/" + name + ".dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data.data()), static_cast<std::streamsize>(bytes.data.size()));
}

// The header's default root id of 1 matches the default id of the class, which makes that object
// the root.
NrbfBytes SmallStream() { return NrbfBytes().Header().Library(2, "L").Append(SmallClass()).End(); }

}  // namespace

// A stream touching every record kind a general serializer emits, with forward and backward
// references, null runs, typed primitives, an inline nested class and a system class.
TEST(NrbfReader, ReadsEveryRecordKindIntoOneGraph) {
  NrbfBytes b;
  b.Header(1).Library(2, "Lib");
  // Twelve members, so twelve binary types must follow in the same order. Nearly every member has
  // a different kind of type, which exercises the parsing of the additional infos.
  b.ClassHead(5, 1, "Thing", {"count", "label", "boxed", "child", "items", "words", "numbers", "grid", "letter",
                                "money", "flag", "sys"});
  b.Raw({0, 1, 2, 4, 5, 6, 7, 2, 0, 0, 0, 3});                        // binary types
  // Only some types carry an info: Int32 for count, name and library for child, Int16 for numbers,
  // Char, Decimal and Boolean for letter, money and flag, and a bare class name for sys. The
  // string, object, object array and string array members have none, so the reader must skip them
  // without consuming bytes.
  b.U8(8).Str("Child").I32(2).U8(7).U8(3).U8(5).U8(1).Str("System.Version");  // their infos, in member order
  b.I32(2);                                                           // library of Thing
  b.I32(-5);                                                          // count
  b.String(10, "h\xC3\xA9llo");                                       // label
  double boxed = 2.5;
  uint64_t bits;
  std::memcpy(&bits, &boxed, 8);
  // The member is declared as Object, so the value brings its own type: record 8, then primitive
  // type 6 for Double, then eight bytes, lowest first.
  b.U8(8).U8(6);
  for (int i = 0; i < 8; ++i) b.U8(static_cast<uint8_t>(bits >> (8 * i)));
  // The whole class record stands where the value would be. Its id, 11, is used again below as the
  // source of a class layout.
  b.ClassHead(5, 11, "Child", {"x"}).Raw({0, 8}).I32(2).I32(7);  // child, inline
  // None of these four ids has been defined yet, so the references can be settled only once the
  // later records are read.
  b.Ref(20).Ref(21).Ref(22).Ref(23);                                // arrays, all forward
  b.Raw({0xC3, 0xA9});                                              // letter: one UTF-8 char
  b.Str("12.5");                                                    // money
  b.U8(1);                                                          // flag
  // Record 4 has no library id, so the Int32 value 4 follows the member types directly.
  b.ClassHead(4, 12, "System.Version", {"_Major"}).Raw({0, 8}).I32(4);  // sys: no library
  // object[]: a string, a backward reference, runs of 2 and 1 nulls, a ClassWithId.
  b.U8(16).I32(20).I32(6).String(30, "a").Ref(10).Raw({13, 2}).U8(14).I32(1).U8(1).I32(31).I32(11).I32(9);
  // Id 30 is the string defined inside the object array just above, so a nested record must be
  // reachable from outside its container.
  b.U8(17).I32(21).I32(2).Ref(30).Null();                            // string[]
  b.U8(15).I32(22).I32(3).U8(7).I16(-1).I16(2).I16(300);             // short[]
  // Record 7 is the general array: id 23, type 2 for rectangular, rank 2, lengths 2 and 3, then
  // the element type, primitive Int32. The lengths multiply to the six values written next.
  b.U8(7).I32(23).U8(2).I32(2).I32(2).I32(3).U8(0).U8(8);            // int[2,3]
  for (int i = 1; i <= 6; ++i) b.I32(i);
  b.End();
  // Written before the stream is read, so the seed exists even if the checks below fail.
  MaybeWriteSeed("generic-every-record", b);

  const NrbfReadResult result = Read(b);
  ASSERT_TRUE(result.ok) << result.error;
  const NrbfGraph& g = result.graph;
  const NrbfObject& root = g.Root();
  EXPECT_TRUE(root.IsClass("Thing"));
  EXPECT_EQ(root.libraryName, "Lib");
  EXPECT_EQ(root.Member("count")->AsInt32(), -5);
  EXPECT_EQ(Target(g, *root.Member("label")).text, "h\xC3\xA9llo");
  EXPECT_TRUE(root.Member("boxed")->IsPrimitive(NrbfPrimitiveType::Double));
  EXPECT_EQ(root.Member("boxed")->bits, bits);
  const NrbfObject& child = Target(g, *root.Member("child"));
  EXPECT_TRUE(child.IsClass("Child"));
  EXPECT_EQ(child.Member("x")->AsInt32(), 7);
  // The two bytes C3 A9 decode to the single character E9, so the stored bits hold the decoded
  // character and not its encoding.
  EXPECT_EQ(root.Member("letter")->bits, 0xE9u);
  // For a decimal, the bits are a key into the graph's table of decimal texts, not the number
  // itself.
  EXPECT_EQ(g.decimals.at(root.Member("money")->bits), "12.5");
  EXPECT_EQ(root.Member("flag")->bits, 1u);
  const NrbfObject& sys = Target(g, *root.Member("sys"));
  EXPECT_TRUE(sys.systemClass);
  EXPECT_EQ(sys.Member("_Major")->AsInt32(), 4);

  const NrbfObject& items = Target(g, *root.Member("items"));
  // One string, one reference, a run of two nulls, a run of one and one class make six: a null run
  // takes as many slots as it counts, not one.
  ASSERT_EQ(items.values.size(), 6u);
  EXPECT_EQ(Target(g, items.values[0]).text, "a");
  EXPECT_EQ(items.values[1].object, root.Member("label")->object);  // aliasing, not a copy
  EXPECT_TRUE(items.values[2].IsNull() && items.values[3].IsNull() && items.values[4].IsNull());
  // This object was sent as just its own id 31, the layout id 11 and the value 9. The class name
  // and the member name must come from object 11.
  const NrbfObject& reused = Target(g, items.values[5]);
  EXPECT_TRUE(reused.IsClass("Child"));
  EXPECT_EQ(reused.id, 31);
  EXPECT_EQ(reused.Member("x")->AsInt32(), 9);

  const NrbfObject& words = Target(g, *root.Member("words"));
  ASSERT_EQ(words.values.size(), 2u);
  EXPECT_EQ(Target(g, words.values[0]).text, "a");
  EXPECT_TRUE(words.values[1].IsNull());

  const NrbfObject& numbers = Target(g, *root.Member("numbers"));
  ASSERT_EQ(numbers.values.size(), 3u);
  // The Int16 value FF FF must be sign-extended to the full 64 bits, or it would read as 65535.
  EXPECT_EQ(static_cast<int64_t>(numbers.values[0].bits), -1);
  EXPECT_EQ(numbers.values[2].bits, 300u);

  const NrbfObject& grid = Target(g, *root.Member("grid"));
  EXPECT_EQ(grid.shape, NrbfArrayShape::Rectangular);
  EXPECT_EQ(grid.lengths, (std::vector<int32_t>{2, 3}));
  ASSERT_EQ(grid.values.size(), 6u);
  // Row 1, column 2 of a 2 by 3 grid is index 1 * 3 + 2 = 5, the last value written.
  EXPECT_EQ(grid.values[5].AsInt32(), 6);
}

TEST(NrbfReader, RecordsWithoutMemberTypesUseTheCallersSchema) {
  NrbfTypeInfo int32;
  int32.binaryType = NrbfBinaryType::Primitive;
  int32.primitive = NrbfPrimitiveType::Int32;
  NrbfTypeInfo text;
  text.binaryType = NrbfBinaryType::String;
  // The schema lists v before s, while the stream below sends s first. Types must be matched by
  // member name; matching by position would read the string record as an Int32.
  const NrbfSchema schema{{{"C", {{"v", int32}, {"s", text}}}, {"System.X", {{"w", int32}}}}};

  NrbfBytes b;
  b.Header(1).Library(2, "L");
  b.ClassHead(3, 1, "C", {"s", "v"}).I32(2).String(5, "t").I32(41);  // members in another order
  // A system class sent without types: no library id follows, so the 8 is already the value of w.
  b.ClassHead(2, 3, "System.X", {"w"}).I32(8);
  b.End();
  MaybeWriteSeed("generic-without-types", b);
  const NrbfReadResult result = Read(b, &schema);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.graph.Root().Member("v")->AsInt32(), 41);
  EXPECT_EQ(Target(result.graph, *result.graph.Root().Member("s")).text, "t");

  // The same bytes without a schema. The reader cannot know how wide each value is, so it must
  // refuse instead of guessing.
  const NrbfReadResult without = Read(b);
  EXPECT_FALSE(without.ok);
  EXPECT_NE(without.error.find("sent without member types"), std::string::npos) << without.error;
}

TEST(NrbfReader, LengthPrefixAcceptsEveryValidWidth) {
  // The lengths sit around the places where the prefix grows: 127 is the last to fit one byte, 128
  // the first to need two, and 20000 needs three because two bytes end at 16383.
  for (size_t length : {0u, 1u, 127u, 128u, 300u, 20000u}) {
    const std::string text(length, 'x');
    NrbfBytes b;
    b.Header(1).String(1, text).End();
    const NrbfReadResult result = Read(b);
    ASSERT_TRUE(result.ok) << length << ": " << result.error;
    EXPECT_EQ(result.graph.Root().text, text);
  }
  // A longer-than-needed prefix (80 00 for 0) is what .NET's reader accepts too.
  NrbfBytes padded;
  padded.Header(1).U8(6).I32(1).Raw({0x80, 0x00}).End();
  EXPECT_TRUE(Read(padded).ok);
}

// One row of the table. The stream is built by a function, so it is made when its test runs and
// not during static initialisation. The name becomes part of the test name, so it must be unique
// and hold only letters, digits and underscores.
struct MalformedCase {
  const char* name;
  std::function<NrbfBytes()> build;
  const char* message;  // a fragment of the expected error
};

// GoogleTest finds this by overload and prints the case name; otherwise it would fall back to
// dumping the bytes of the struct.
void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

class NrbfReaderRejects : public testing::TestWithParam<MalformedCase> {};

TEST_P(NrbfReaderRejects, WithAClearMessage) {
  const MalformedCase& c = GetParam();
  const NrbfReadResult result = Read(c.build());
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find(c.message), std::string::npos) << result.error;
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // message begins with the common prefix.
  EXPECT_EQ(result.error.rfind("Malformed save stream: ", 0), 0u) << result.error;
}

NrbfBytes Nested(int depth) {
  // Each level: a class with one Object member holding the next level in place.
  NrbfBytes b;
  b.Header(1).Library(2, "L");
  // Each head is followed by type 2 (Object) and library 2, and then the next head serves as the
  // value of the member. Ids run from 1, so the outermost object is the root.
  for (int i = 0; i < depth; ++i) b.ClassHead(5, i + 1, "N", {"next"}).U8(2).I32(2);
  b.Null();
  return b.End();
}

// Counts and lengths are the delicate cases. HugeNullRun claims 2147483647 elements in a few
// bytes, so comparing with the bytes left is not enough and a fixed cap is needed. In
// LengthProductOverflow two lengths of 65536 already multiply to 2^32, which is 0 in 32 bits, so
// the product must be checked in a wider type or before multiplying. In FifthPrefixByteTooBig the
// fifth byte 08 is shifted by 28 and gives 2^31, one past the largest Int32. New rows need a
// message fragment specific enough not to match another error.
const MalformedCase kMalformed[] = {
    {"Empty", [] { return NrbfBytes(); }, "data ends inside the serialization header"},
    {"NotAHeader", [] { return NrbfBytes().U8(1).Append(SmallStream()); }, "does not start with a serialization header"},
    {"Version2", [] { return NrbfBytes().U8(0).I32(1).I32(-1).I32(2).I32(0).End(); }, "unsupported format version 2.0"},
    {"NoMessageEnd", [] { auto b = SmallStream(); b.data.pop_back(); return b; }, "no MessageEnd"},
    {"SecondHeader", [] { return NrbfBytes().Header().Header().End(); }, "second serialization header"},
    {"UndefinedRecordType", [] { return NrbfBytes().Header().U8(19).End(); }, "unknown record type 19"},
    {"MethodCall", [] { return NrbfBytes().Header().U8(21).End(); }, "remoting method records"},
    {"RecordType200", [] { return NrbfBytes().Header().U8(200).End(); }, "unknown record type 200"},
    {"RecordTypeAsValue", [] { NrbfBytes b; b.Header().Library(2, "L").ClassHead(5, 1, "C", {"o"}).U8(2).I32(2).U8(99); return b.End(); },
     "unknown record type 99"},
    {"ReferenceAtTopLevel", [] { return NrbfBytes().Header().Ref(1).End(); }, "MemberReference record at top level"},
    {"BinaryType8", [] { NrbfBytes b; b.Header().Library(2, "L").ClassHead(5, 1, "C", {"v"}).U8(8); return b.End(); },
     "invalid binary type 8"},
    {"PrimitiveType4", [] { NrbfBytes b; b.Header().Library(2, "L").ClassHead(5, 1, "C", {"v"}).Raw({0, 4}); return b.End(); },
     "invalid primitive type 4"},
    {"PrimitiveTypeNull", [] { return NrbfBytes().Header().U8(15).I32(1).I32(1).U8(17).End(); }, "invalid primitive type 17"},
    {"BooleanTwo", [] { NrbfBytes b; b.Header().Library(2, "L").ClassHead(5, 1, "C", {"v"}).Raw({0, 1}).I32(2).U8(2); return b.End(); },
     "Boolean value 2"},
    {"NegativeMemberCount", [] { return NrbfBytes().Header().U8(5).I32(1).Str("C").I32(-1).End(); }, "negative member count"},
    {"MemberCountPastEnd", [] { return NrbfBytes().Header().U8(5).I32(1).Str("C").I32(0x7FFFFFFF).End(); },
     "member count 2147483647 is more than the bytes left"},
    {"MemberTwice", [] { NrbfBytes b; b.Header().Library(2, "L").ClassHead(5, 1, "C", {"v", "v"}); return b.End(); },
     "member v appears twice"},
    {"NegativeArrayLength", [] { return NrbfBytes().Header().U8(15).I32(1).I32(-4).U8(8).End(); }, "negative array length -4"},
    {"HugePrimitiveArray", [] { return NrbfBytes().Header().U8(15).I32(1).I32(0x7FFFFFFF).U8(8).End(); },
     "longer than the bytes left"},
    {"HugeNullRun", [] { return NrbfBytes().Header().U8(16).I32(1).I32(0x7FFFFFFF).U8(14).I32(0x7FFFFFFF).End(); },
     "more than a save file can hold"},
    {"RankZero", [] { return NrbfBytes().Header().U8(7).I32(1).U8(0).I32(0).End(); }, "rank 0 is out of range"},
    {"LengthProductOverflow",
     [] { return NrbfBytes().Header().U8(7).I32(1).U8(2).I32(3).I32(0x10000).I32(0x10000).I32(0x10000).U8(2).End(); },
     "more than a save file can hold"},
    {"ArrayType6", [] { return NrbfBytes().Header().U8(7).I32(1).U8(6).I32(1).I32(1).U8(0).U8(8).I32(0).End(); },
     "invalid BinaryArray type 6"},
    {"SixBytePrefix", [] { return NrbfBytes().Header().U8(6).I32(1).Raw({0x80, 0x80, 0x80, 0x80, 0x80, 0x00}).End(); },
     "bad length prefix"},
    {"FifthPrefixByteTooBig", [] { return NrbfBytes().Header().U8(6).I32(1).Raw({0xFF, 0xFF, 0xFF, 0xFF, 0x08}).End(); },
     "bad length prefix"},
    {"StringPastEnd", [] { return NrbfBytes().Header().U8(6).I32(1).U8(50).Raw({'a', 'b'}); }, "runs past the end"},
    {"OverlongUtf8", [] { return NrbfBytes().Header().U8(6).I32(1).U8(2).Raw({0xC0, 0x80}).End(); }, "not valid UTF-8"},
    {"Surrogate", [] { return NrbfBytes().Header().U8(6).I32(1).U8(3).Raw({0xED, 0xA0, 0x80}).End(); }, "not valid UTF-8"},
    {"NullRunOverflow", [] { return NrbfBytes().Header().U8(16).I32(1).I32(2).Raw({13, 3}).End(); }, "overflows the array"},
    {"NullRunOutsideArray",
     [] { NrbfBytes b; b.Header().Library(2, "L").ClassHead(5, 1, "C", {"o"}).U8(2).I32(2).Raw({13, 1}); return b.End(); },
     "ObjectNullMultiple256 outside an array"},
    {"ObjectIdTwice", [] { return NrbfBytes().Header().String(1, "a").String(1, "b").End(); }, "object id 1 is defined twice"},
    {"StringReusesArrayId", [] { return NrbfBytes().Header().U8(15).I32(1).I32(0).U8(8).String(1, "a").End(); },
     "object id 1 is defined twice"},
    {"LibraryTwice", [] { return NrbfBytes().Header().Library(2, "a").Library(2, "b").End(); }, "library id 2 is defined twice"},
    {"UndefinedLibrary", [] { return NrbfBytes().Header().Append(SmallClass()).End(); }, "library id 2, which has not been defined"},
    {"UndefinedTypeLibrary",
     [] { NrbfBytes b; b.Header().Library(2, "L").ClassHead(5, 1, "C", {"c"}).U8(4).Str("D").I32(9).I32(2).Null(); return b.End(); },
     "library id 9, which is never defined"},
    {"DanglingReference",
     [] { NrbfBytes b; b.Header().Library(2, "L").ClassHead(5, 1, "C", {"o"}).U8(2).I32(2).Ref(7); return b.End(); },
     "object id 7, which is never defined"},
    {"ReferenceToZero",
     [] { NrbfBytes b; b.Header().Library(2, "L").ClassHead(5, 1, "C", {"o"}).U8(2).I32(2).Ref(0); return b.End(); },
     "not positive"},
    {"UnknownMetadata", [] { return NrbfBytes().Header().U8(1).I32(1).I32(5).End(); }, "metadata id 5 that has not been read"},
    {"MetadataNotAClass", [] { return NrbfBytes().Header().String(5, "s").U8(1).I32(1).I32(5).End(); }, "which is not a class"},
    {"RootMissing", [] { return NrbfBytes().Header(3).Library(2, "L").Append(SmallClass()).End(); },
     "root object id 3 is not in the stream"},
    {"SelfCycle",
     [] { NrbfBytes b; b.Header().Library(2, "L").ClassHead(5, 1, "C", {"o"}).U8(2).I32(2).Ref(1); return b.End(); },
     "reference cycle"},
    {"TwoObjectCycle",
     [] {
       NrbfBytes b;
       // The root's member points forward to array 3, whose single element points back to object
       // 1. No object refers to itself, so the search has to follow whole paths.
       b.Header().Library(2, "L").ClassHead(5, 1, "C", {"o"}).U8(2).I32(2).Ref(3);
       b.U8(16).I32(3).I32(1).Ref(1);
       return b.End();
     },
     "reference cycle"},
    {"DepthBomb", [] { return Nested(40); }, "nested deeper than 16"},
    {"LibraryBeforeString",
     [] { NrbfBytes b; b.Header().Library(2, "L").ClassHead(5, 1, "C", {"o"}).U8(2).I32(2).Library(3, "M").String(4, "s"); return b.End(); },
     "followed by BinaryObjectString"},
    {"ClassInStringArray", [] { NrbfBytes b; b.Header().Library(2, "L").U8(17).I32(1).I32(1).Append(SmallClass(3)); return b.End(); },
     "ClassWithMembersAndTypes record in an array of strings"},
    {"BytesAfterEnd", [] { return SmallStream().U8(0); }, "1 bytes follow the MessageEnd record"},
    {"TooLarge", [] { NrbfBytes b; b.data.resize(NrbfReader::kMaxStreamBytes + 1); return b; }, "more than a save file can be"},
};

// Names each instance after its case, so a failure reads as
// Table/NrbfReaderRejects.WithAClearMessage/Empty instead of ending in an index.
INSTANTIATE_TEST_SUITE_P(Table, NrbfReaderRejects, testing::ValuesIn(kMalformed),
                         [](const testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

TEST(NrbfReader, NestingUpToTheLimitIsRead) {
  // The limit is inclusive: exactly this many nested classes must load, while the table's stream
  // of 40 is refused.
  const NrbfReadResult result = Read(Nested(NrbfReader::kMaxDepth));
  EXPECT_TRUE(result.ok) << result.error;
}

TEST(NrbfReader, SharedReferencesAreNotCycles) {
  // Two members referring to one array: a diamond, which is legal.
  NrbfBytes b;
  // The cycle search reaches array 3 twice without it being its own ancestor. A check that refused
  // any second visit would reject this stream.
  b.Header().Library(2, "L").ClassHead(5, 1, "C", {"a", "b"}).Raw({2, 2}).I32(2).Ref(3).Ref(3);
  b.U8(15).I32(3).I32(1).U8(8).I32(4).End();
  const NrbfReadResult result = Read(b);
  ASSERT_TRUE(result.ok) << result.error;
  // Both values must name the same object, so the sharing survives reading.
  EXPECT_EQ(result.graph.Root().values[0].object, result.graph.Root().values[1].object);
}

TEST(NrbfReader, EveryTruncationOfAValidStreamFails) {
  const NrbfBytes full = SmallStream();
  // The uncut stream has to be valid, or the failures below would prove nothing about the cuts.
  ASSERT_TRUE(Read(full).ok);
  // From an empty input up to a stream that lacks just its final MessageEnd byte.
  for (size_t n = 0; n < full.data.size(); ++n) {
    NrbfBytes cut;
    cut.data.assign(full.data.begin(), full.data.begin() + static_cast<std::ptrdiff_t>(n));
    const NrbfReadResult result = Read(cut);
    EXPECT_FALSE(result.ok) << "cut at " << n;
    EXPECT_FALSE(result.error.empty());
  }
}
