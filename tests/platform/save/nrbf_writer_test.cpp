/*
 * Checks the bytes the writer produces, first directly for the length prefix and then by passing
 * whole streams to the reader and inspecting the graph. The round trips rely on the reader being
 * right, which its own tests establish from independent bytes. Calls to the writer must follow
 * record order: header, library, class head, then one value per member.
 */
#include "platform/save/nrbf_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/save/nrbf_reader.h"

using namespace engine;

namespace {
NrbfTypeInfo StringType() {
  NrbfTypeInfo type;
  type.binaryType = NrbfBinaryType::String;
  return type;
}
}  // namespace

// For 300 the low seven bits are 2C, written as AC with the continuation bit, and the rest is 02.
TEST(NrbfWriter, LengthPrefixIsTheShortestSevenBitForm) {
  const struct {
    size_t length;
    std::vector<uint8_t> prefix;
  } cases[] = {{0, {0x00}}, {5, {0x05}}, {127, {0x7F}}, {128, {0x80, 0x01}}, {300, {0xAC, 0x02}}, {16384, {0x80, 0x80, 0x01}}};
  for (const auto& c : cases) {
    NrbfWriter writer;
    writer.LengthPrefixedString(std::string(c.length, 'a'));
    const auto& bytes = writer.Bytes();
    ASSERT_EQ(bytes.size(), c.prefix.size() + c.length);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c.prefix.size())), c.prefix)
        << c.length;
  }
}

TEST(NrbfWriter, RecordsReadBackThroughTheReader) {
  NrbfTypeInfo byteType;
  byteType.binaryType = NrbfBinaryType::Primitive;
  byteType.primitive = NrbfPrimitiveType::Byte;
  NrbfTypeInfo elementClass;
  elementClass.binaryType = NrbfBinaryType::Class;
  elementClass.className = "E";
  elementClass.libraryId = 2;
  NrbfTypeInfo arrayRef;
  arrayRef.binaryType = NrbfBinaryType::Object;
  const NrbfWriter::Member rootMembers[] = {{"items", arrayRef}, {"name", StringType()}};
  const NrbfWriter::Member elementMembers[] = {{"value__", byteType}};

  NrbfWriter w;
  w.Header(1);
  w.Library(2, "Lib");
  w.ClassWithMembersAndTypes(1, "R", rootMembers, 2);
  w.MemberReference(3);
  w.ObjectNull();
  w.SingleBinaryArray(3, 2, elementClass);
  w.ClassWithMembersAndTypes(-4, "E", elementMembers, 2);
  w.Byte(7);
  // Reuses the layout of object -4, so only the new id and the byte value follow.
  w.ClassWithId(-5, -4);
  w.Byte(9);
  w.MessageEnd();

  const NrbfReadResult result = NrbfReader::Read(w.Bytes());
  ASSERT_TRUE(result.ok) << result.error;
  const NrbfGraph& g = result.graph;
  EXPECT_TRUE(g.Root().IsClass("R"));
  EXPECT_TRUE(g.Root().Member("name")->IsNull());
  const NrbfObject* items = g.Target(*g.Root().Member("items"));
  ASSERT_NE(items, nullptr);
  ASSERT_EQ(items->values.size(), 2u);
  EXPECT_EQ(g.Target(items->values[0])->Member("value__")->bits, 7u);
  EXPECT_EQ(g.Target(items->values[1])->Member("value__")->bits, 9u);
  EXPECT_TRUE(g.Target(items->values[1])->IsClass("E"));
}

TEST(NrbfWriter, InvalidUtf8IsWrittenAsReplacementCharacters) {
  NrbfWriter w;
  w.Header(1);
  // The literal is split because a hex escape would otherwise swallow the b.
  w.ObjectString(1, "a\xFF" "b\xC3");  // a stray byte and a cut-off sequence
  w.MessageEnd();
  const NrbfReadResult result = NrbfReader::Read(w.Bytes());
  ASSERT_TRUE(result.ok) << result.error;
  // Each bad piece becomes one U+FFFD, encoded as EF BF BD, and the valid letters stay.
  EXPECT_EQ(result.graph.Root().text, "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}
