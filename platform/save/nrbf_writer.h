// Writes MS-NRBF records. The caller chooses the record sequence and the object ids; this
// class only encodes each record exactly as the format lays it out (little-endian, strings
// with a 7-bit length prefix, all member type bytes before their additional info).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/save/nrbf_graph.h"

namespace engine {

class NrbfWriter {
 public:
  struct Member {
    std::string_view name;
    NrbfTypeInfo type;
  };

  // Header of a plain object graph: header id -1, version 1.0.
  void Header(int32_t rootId);
  void Library(int32_t libraryId, std::string_view name);
  void ClassWithMembersAndTypes(int32_t objectId, std::string_view className, std::span<const Member> members,
                                int32_t libraryId);
  // A class record that reuses the member list and types of the earlier record `metadataId`.
  void ClassWithId(int32_t objectId, int32_t metadataId);
  void ObjectString(int32_t objectId, std::string_view text);
  void MemberReference(int32_t objectId);
  void ObjectNull();
  // A BinaryArray of shape Single, rank 1; `length` element values follow.
  void SingleBinaryArray(int32_t objectId, int32_t length, const NrbfTypeInfo& elementType);
  // An ArraySinglePrimitive record; `length` bare values of `type` follow.
  void ArraySinglePrimitive(int32_t objectId, int32_t length, NrbfPrimitiveType type);
  void MessageEnd();

  // Bare primitive values (class members of primitive type, primitive array elements).
  void Byte(uint8_t value) { bytes_.push_back(value); }
  void Int32(int32_t value);
  // Invalid UTF-8 in `text` is written as U+FFFD.
  void LengthPrefixedString(std::string_view text);

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  void Record(NrbfRecordType type) { bytes_.push_back(static_cast<uint8_t>(type)); }
  void TypeInfo(const NrbfTypeInfo& type);

  std::vector<uint8_t> bytes_;
};

}  // namespace engine
