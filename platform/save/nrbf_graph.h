// The generic object graph an MS-NRBF stream decodes into: classes, strings and arrays
// with their references resolved. Plain data; nothing in it is ever instantiated by name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// RecordTypeEnumeration: the first byte of every record.
enum class NrbfRecordType : uint8_t {
  SerializationHeader = 0,
  ClassWithId = 1,
  SystemClassWithMembers = 2,
  ClassWithMembers = 3,
  SystemClassWithMembersAndTypes = 4,
  ClassWithMembersAndTypes = 5,
  BinaryObjectString = 6,
  BinaryArray = 7,
  MemberPrimitiveTyped = 8,
  MemberReference = 9,
  ObjectNull = 10,
  MessageEnd = 11,
  BinaryLibrary = 12,
  ObjectNullMultiple256 = 13,
  ObjectNullMultiple = 14,
  ArraySinglePrimitive = 15,
  ArraySingleObject = 16,
  ArraySingleString = 17,
};

// BinaryTypeEnumeration: how a member or array element is typed.
enum class NrbfBinaryType : uint8_t {
  Primitive = 0,
  String = 1,
  Object = 2,
  SystemClass = 3,
  Class = 4,
  ObjectArray = 5,
  StringArray = 6,
  PrimitiveArray = 7,
};

// PrimitiveTypeEnumeration. 4 is unused by the format; Null and String never hold a stored value.
enum class NrbfPrimitiveType : uint8_t {
  None = 0,
  Boolean = 1,
  Byte = 2,
  Char = 3,
  Decimal = 5,
  Double = 6,
  Int16 = 7,
  Int32 = 8,
  Int64 = 9,
  SByte = 10,
  Single = 11,
  TimeSpan = 12,
  DateTime = 13,
  UInt16 = 14,
  UInt32 = 15,
  UInt64 = 16,
  Null = 17,
  String = 18,
};

enum class NrbfArrayShape : uint8_t {
  Single = 0,
  Jagged = 1,
  Rectangular = 2,
  SingleOffset = 3,
  JaggedOffset = 4,
  RectangularOffset = 5,
};

// A member's or element's declared type with its additional info.
struct NrbfTypeInfo {
  NrbfBinaryType binaryType = NrbfBinaryType::Object;
  NrbfPrimitiveType primitive = NrbfPrimitiveType::None;  // Primitive and PrimitiveArray
  std::string className;                                  // SystemClass and Class
  int32_t libraryId = 0;                                  // Class

  bool operator==(const NrbfTypeInfo&) const = default;
};

// A member value or an array element.
struct NrbfValue {
  enum class Kind : uint8_t { Null, Primitive, Object };
  Kind kind = Kind::Null;
  NrbfPrimitiveType primitive = NrbfPrimitiveType::None;
  // Integers sign- or zero-extended, floats as their IEEE bits, Boolean 0/1, Char its code
  // point; Decimal values index NrbfGraph::decimals.
  uint64_t bits = 0;
  int32_t object = -1;  // index into NrbfGraph::objects when kind is Object

  bool IsNull() const { return kind == Kind::Null; }
  bool IsObject() const { return kind == Kind::Object; }
  bool IsPrimitive(NrbfPrimitiveType type) const { return kind == Kind::Primitive && primitive == type; }
  int32_t AsInt32() const { return static_cast<int32_t>(static_cast<uint32_t>(bits)); }
};

struct NrbfObject {
  enum class Kind : uint8_t { Class, String, Array };
  Kind kind = Kind::Class;
  int32_t id = 0;

  // Class records.
  std::string className;
  std::string libraryName;  // empty for system classes
  bool systemClass = false;
  std::vector<std::string> memberNames;
  std::vector<NrbfTypeInfo> memberTypes;  // one per member; from the stream or the caller's schema

  // String records.
  std::string text;

  // Array records. ArraySinglePrimitive, ArraySingleObject and ArraySingleString are shown as
  // Single arrays whose element type is the primitive, Object or String.
  NrbfArrayShape shape = NrbfArrayShape::Single;
  NrbfTypeInfo elementType;
  std::vector<int32_t> lengths;
  std::vector<int32_t> lowerBounds;
  NrbfRecordType arrayRecord = NrbfRecordType::BinaryArray;

  // Class member values in member order, or array elements in storage order.
  std::vector<NrbfValue> values;

  bool IsClass(std::string_view name) const { return kind == Kind::Class && className == name; }
  // Index of the member called `name`, or -1.
  int MemberIndex(std::string_view name) const;
  // The value of member `name`, or nullptr.
  const NrbfValue* Member(std::string_view name) const;
};

struct NrbfGraph {
  std::vector<NrbfObject> objects;
  std::vector<std::string> decimals;
  int32_t root = -1;  // index into objects

  const NrbfObject& Root() const { return objects[static_cast<size_t>(root)]; }
  // The object a value points to, or nullptr when it is null or a primitive.
  const NrbfObject* Target(const NrbfValue& value) const;
};

}  // namespace engine
