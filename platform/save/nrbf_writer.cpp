/*
 * Appends NRBF records to a byte buffer in the layout the reader parses. Calls must follow stream
 * order: Header first, libraries ahead of the classes that name them, MessageEnd last. The class
 * and array methods write only the description of the object, so the caller adds its values right
 * after.
 */
#include "platform/save/nrbf_writer.h"

#include "platform/save/utf8.h"

namespace engine {

// Lowest byte first, so 300 becomes 2C 01 00 00.
void NrbfWriter::Int32(int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void NrbfWriter::LengthPrefixedString(std::string_view raw) {
  // Readers reject invalid UTF-8, so writing it would make the whole file unreadable.
  const std::string text = Utf8::Sanitized(raw);
  // Measured after sanitizing, which may change the size. Seven bits go out per byte, low group
  // first: 300 gives AC 02, and an empty text still writes a single 0 byte.
  auto length = static_cast<uint32_t>(text.size());
  do {
    uint8_t b = length & 0x7F;
    length >>= 7;
    if (length) b |= 0x80;
    bytes_.push_back(b);
  } while (length);
  bytes_.insert(bytes_.end(), text.begin(), text.end());
}

void NrbfWriter::Header(int32_t rootId) {
  Record(NrbfRecordType::SerializationHeader);
  Int32(rootId);
  // The header id, then format version 1.0, the only one the reader accepts.
  Int32(-1);
  Int32(1);
  Int32(0);
}

void NrbfWriter::Library(int32_t libraryId, std::string_view name) {
  Record(NrbfRecordType::BinaryLibrary);
  Int32(libraryId);
  LengthPrefixedString(name);
}

void NrbfWriter::TypeInfo(const NrbfTypeInfo& type) {
  switch (type.binaryType) {
    case NrbfBinaryType::Primitive:
    case NrbfBinaryType::PrimitiveArray: Byte(static_cast<uint8_t>(type.primitive)); break;
    case NrbfBinaryType::SystemClass: LengthPrefixedString(type.className); break;
    case NrbfBinaryType::Class:
      LengthPrefixedString(type.className);
      Int32(type.libraryId);
      break;
    default: break;
  }
}

void NrbfWriter::ClassWithMembersAndTypes(int32_t objectId, std::string_view className,
                                          std::span<const Member> members, int32_t libraryId) {
  Record(NrbfRecordType::ClassWithMembersAndTypes);
  Int32(objectId);
  LengthPrefixedString(className);
  Int32(static_cast<int32_t>(members.size()));
  for (const auto& member : members) LengthPrefixedString(member.name);
  // The type numbers form a block ahead of the extra type info, as ReadClass expects.
  for (const auto& member : members) Byte(static_cast<uint8_t>(member.type.binaryType));
  for (const auto& member : members) TypeInfo(member.type);
  Int32(libraryId);
}

// The reader looks metadataId up at once, so that class must already have been written.
void NrbfWriter::ClassWithId(int32_t objectId, int32_t metadataId) {
  Record(NrbfRecordType::ClassWithId);
  Int32(objectId);
  Int32(metadataId);
}

void NrbfWriter::ObjectString(int32_t objectId, std::string_view text) {
  Record(NrbfRecordType::BinaryObjectString);
  Int32(objectId);
  LengthPrefixedString(text);
}

void NrbfWriter::MemberReference(int32_t objectId) {
  Record(NrbfRecordType::MemberReference);
  Int32(objectId);
}

void NrbfWriter::ObjectNull() { Record(NrbfRecordType::ObjectNull); }

void NrbfWriter::SingleBinaryArray(int32_t objectId, int32_t length, const NrbfTypeInfo& elementType) {
  Record(NrbfRecordType::BinaryArray);
  Int32(objectId);
  Byte(static_cast<uint8_t>(NrbfArrayShape::Single));
  Int32(1);  // rank
  Int32(length);
  Byte(static_cast<uint8_t>(elementType.binaryType));
  TypeInfo(elementType);
}

void NrbfWriter::ArraySinglePrimitive(int32_t objectId, int32_t length, NrbfPrimitiveType type) {
  Record(NrbfRecordType::ArraySinglePrimitive);
  Int32(objectId);
  Int32(length);
  Byte(static_cast<uint8_t>(type));
}

// The reader rejects a stream with bytes after this record.
void NrbfWriter::MessageEnd() { Record(NrbfRecordType::MessageEnd); }

}  // namespace engine
