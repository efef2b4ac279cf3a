/*
 * Turns a stream of NRBF records into a graph of objects that refer to each other by index, or
 * into one error message. A single forward pass reads the header and then records up to the end
 * marker; classes and arrays read their values recursively, and nested objects land in the same
 * flat list as top-level ones. References are only noted during that pass, because they may point
 * forward; a final step patches them, finds the root and refuses cycles. Reading steps return
 * false on failure and callers pass that straight up, so parsing stops at the first error.
 */
#include "platform/save/nrbf_reader.h"

#include "platform/save/utf8.h"

#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace engine {

// The first match in list order wins, and the scan goes on to a later class of the same name when
// an earlier one lacks the member. The pointer leads into `classes`, so it holds only until that
// list changes. Null means unknown, which ReadClass turns into an error.
const NrbfTypeInfo* NrbfSchema::Find(std::string_view className, std::string_view memberName) const {
  for (const auto& cls : classes) {
    if (cls.name != className) continue;
    for (const auto& [name, type] : cls.members)
      if (name == memberName) return &type;
  }
  return nullptr;
}

namespace {

// Encoded size of a bare primitive value, 0 for the variable-size ones (Char, Decimal), -1
// for types that never carry a stored value.
int PrimitiveSize(NrbfPrimitiveType type) {
  switch (type) {
    case NrbfPrimitiveType::Boolean:
    case NrbfPrimitiveType::Byte:
    case NrbfPrimitiveType::SByte: return 1;
    case NrbfPrimitiveType::Int16:
    case NrbfPrimitiveType::UInt16: return 2;
    case NrbfPrimitiveType::Int32:
    case NrbfPrimitiveType::UInt32:
    case NrbfPrimitiveType::Single: return 4;
    case NrbfPrimitiveType::Int64:
    case NrbfPrimitiveType::UInt64:
    case NrbfPrimitiveType::Double:
    case NrbfPrimitiveType::TimeSpan:
    case NrbfPrimitiveType::DateTime: return 8;
    case NrbfPrimitiveType::Char:
    case NrbfPrimitiveType::Decimal: return 0;
    default: return -1;
  }
}

// A number within the range that PrimitiveSize does not list gives -1 and is refused too. The test
// is >= 0 rather than > 0 because Char and Decimal report 0 and can be stored.
bool IsStorablePrimitive(uint8_t raw) { return raw <= 18 && PrimitiveSize(static_cast<NrbfPrimitiveType>(raw)) >= 0; }

bool IsValidUtf8(const uint8_t* p, size_t n) { return Utf8::IsValid(p, n); }

const char* RecordName(uint8_t type) {
  // The position in the table is the record number in the stream, so 9 gives "MemberReference".
  // Reordering the names would mislabel error messages.
  static const char* const kNames[] = {
      "SerializationHeader",   "ClassWithId",        "SystemClassWithMembers", "ClassWithMembers",
      "SystemClassWithMembersAndTypes", "ClassWithMembersAndTypes", "BinaryObjectString", "BinaryArray",
      "MemberPrimitiveTyped",  "MemberReference",    "ObjectNull",             "MessageEnd",
      "BinaryLibrary",         "ObjectNullMultiple256", "ObjectNullMultiple",  "ArraySinglePrimitive",
      "ArraySingleObject",     "ArraySingleString"};
  return type < sizeof(kNames) / sizeof(kNames[0]) ? kNames[type] : "unknown";
}

// Holds the state of one parse; position, ids, value budget and error are not reset, so an
// instance serves a single Run. Objects are addressed by index and not by pointer, because
// graph_.objects can reallocate whenever a nested record adds to it.
class Parser {
 public:
  Parser(std::span<const uint8_t> in, const NrbfSchema* schema) : in_(in), schema_(schema) {}

  bool Run();
  NrbfGraph& Graph() { return graph_; }
  const std::string& Error() const { return error_; }

 private:
  // Names the slot by owner and position, because the owner's values are still in a local vector
  // when the reference is read and reach the graph only afterwards.
  struct PendingReference {
    int32_t owner;  // object holding the value
    size_t index;   // position in its values
    int32_t id;     // the referenced object id
    size_t offset;  // where the reference was read, for the message
  };

  // The subtraction cannot wrap, because the read methods move pos_ only after checking that
  // enough bytes are left.
  size_t Left() const { return in_.size() - pos_; }

  bool Fail(const std::string& what) { return FailAt(what, pos_); }
  // Keeps the first message and ignores later ones, so the text names the original cause. The
  // constant false result lets callers report and give up in one return statement.
  bool FailAt(const std::string& what, size_t offset) {
    if (error_.empty()) error_ = "Malformed save stream: " + what + " (at byte " + std::to_string(offset) + ")";
    return false;
  }
  bool Truncated(const char* reading) { return Fail(std::string("data ends inside ") + reading); }

  bool ReadU8(uint8_t& out, const char* what) {
    if (Left() < 1) return Truncated(what);
    out = in_[pos_++];
    return true;
  }
  bool ReadRaw(void* out, size_t n, const char* what) {
    if (Left() < n) return Truncated(what);
    std::memcpy(out, in_.data() + pos_, n);
    pos_ += n;
    return true;
  }
  // Puts the lowest byte first whatever the byte order of the host: 2C 01 00 00 gives 0x12C, which
  // is 300. The caller must have checked that n bytes are left, and n may be at most 8. Widening
  // before the shift is needed for the upper four bytes of a 64-bit value.
  uint64_t LittleEndian(const uint8_t* p, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
  }
  bool ReadI32(int32_t& out, const char* what) {
    if (Left() < 4) return Truncated(what);
    out = static_cast<int32_t>(static_cast<uint32_t>(LittleEndian(in_.data() + pos_, 4)));
    pos_ += 4;
    return true;
  }
  bool ReadCount(int32_t& out, const char* what) {
    // Saved so that a negative count is reported where it starts and not four bytes later.
    const size_t at = pos_;
    if (!ReadI32(out, what)) return false;
    if (out < 0) return FailAt(std::string("negative ") + what + " " + std::to_string(out), at);
    return true;
  }
  bool ReadString(std::string& out, const char* what);
  bool ReadPrimitive(NrbfPrimitiveType type, NrbfValue& out);
  bool ReadPrimitiveType(NrbfPrimitiveType& out, const char* what);
  bool ReadTypeInfo(NrbfBinaryType binaryType, NrbfTypeInfo& out);
  bool TakeValues(uint64_t count, const char* what);

  bool DefineObject(int32_t id, NrbfObject object, size_t offset, int32_t& index);
  bool ReadTopLevelRecord(uint8_t type, size_t offset);
  bool ReadLibrary();
  bool ReadClass(uint8_t type, int depth, int32_t& index);
  bool ReadStringRecord(int32_t& index);
  bool ReadArray(uint8_t type, int depth, int32_t& index);
  bool ReadMemberValues(int32_t index, int depth);
  bool ReadElements(int32_t index, uint64_t count, int depth);
  // One value in record form (a member of non-primitive type, or an array element).
  // `nullRun` receives how many elements a null record stands for; only arrays allow > 1.
  bool ReadValue(int32_t owner, size_t slot, int depth, bool inArray, NrbfValue& out, uint64_t& nullRun);
  bool Resolve();

  std::span<const uint8_t> in_;
  size_t pos_ = 0;
  // May be null, in which case a class with members that is sent without their types fails to
  // parse.
  const NrbfSchema* schema_;
  std::string error_;
  NrbfGraph graph_;
  int32_t rootId_ = 0;
  // One budget for the whole stream, shared by class members and array elements.
  uint64_t valuesLeft_ = NrbfReader::kMaxValues;
  std::unordered_map<int32_t, int32_t> objectIds_;  // object id -> index in graph_.objects
  // Library id to name. These ids are separate from object ids, so a library 2 and an object 2 can
  // coexist.
  std::unordered_map<int32_t, std::string> libraries_;
  std::vector<std::pair<int32_t, size_t>> typeLibraries_;  // library ids named in type info
  std::vector<PendingReference> references_;
};

// The length prefix carries seven bits per byte, low group first, and a set high bit means another
// byte follows. AC 02 is 0x2C + (2 << 7) = 300.
bool Parser::ReadString(std::string& out, const char* what) {
  const size_t at = pos_;
  uint32_t length = 0;
  for (int i = 0;; ++i) {
    uint8_t b = 0;
    if (!ReadU8(b, what)) return false;
    if (i == 4) {
      // Four bytes have supplied 28 bits, which leaves three for the fifth and a largest length of
      // 2^31 - 1. A byte above 7 would exceed that or ask for a sixth byte.
      if (b > 0x07) return FailAt(std::string("bad length prefix of ") + what, at);
      length |= static_cast<uint32_t>(b) << 28;
      break;
    }
    length |= static_cast<uint32_t>(b & 0x7F) << (7 * i);
    if ((b & 0x80) == 0) break;
  }
  // Must come before the UTF-8 test and the copy, which both read `length` bytes from the current
  // position.
  if (length > Left())
    return FailAt(std::string(what) + " of " + std::to_string(length) + " bytes runs past the end of the data", at);
  const uint8_t* p = in_.data() + pos_;
  if (!IsValidUtf8(p, length)) return FailAt(std::string(what) + " is not valid UTF-8", at);
  out.assign(reinterpret_cast<const char*>(p), length);
  pos_ += length;
  return true;
}

bool Parser::ReadPrimitiveType(NrbfPrimitiveType& out, const char* what) {
  const size_t at = pos_;
  uint8_t raw = 0;
  if (!ReadU8(raw, what)) return false;
  if (!IsStorablePrimitive(raw)) return FailAt("invalid primitive type " + std::to_string(raw) + " in " + what, at);
  out = static_cast<NrbfPrimitiveType>(raw);
  return true;
}

// Reads a bare value, one with no record byte in front, into `bits`. Single and Double stay as raw
// bit patterns, a Char becomes its code point, and a Decimal stores the index of its text in
// graph_.decimals.
bool Parser::ReadPrimitive(NrbfPrimitiveType type, NrbfValue& out) {
  out = NrbfValue{};
  out.kind = NrbfValue::Kind::Primitive;
  out.primitive = type;
  const size_t at = pos_;
  const int size = PrimitiveSize(type);
  // Types read from the stream have passed ReadPrimitiveType, but those taken from the caller's
  // schema have not, so the check is repeated here.
  if (size < 0) return Fail("invalid primitive type " + std::to_string(static_cast<int>(type)));
  if (size > 0) {
    if (Left() < static_cast<size_t>(size)) return Truncated("a primitive value");
    uint64_t v = LittleEndian(in_.data() + pos_, static_cast<size_t>(size));
    pos_ += static_cast<size_t>(size);
    switch (type) {  // widen signed types so AsInt32 and friends read them directly
      // An Int16 stored as FE FF is read as 0xFFFE and widened to 0xFFFFFFFFFFFFFFFE, which is
      // still -2 when read as a signed 64-bit number. Unsigned types reach the default and keep
      // zero upper bits.
      case NrbfPrimitiveType::SByte: v = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(v))); break;
      case NrbfPrimitiveType::Int16: v = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int16_t>(v))); break;
      case NrbfPrimitiveType::Int32: v = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(v))); break;
      case NrbfPrimitiveType::Boolean:
        if (v > 1) return FailAt("Boolean value " + std::to_string(v) + " is neither 0 nor 1", at);
        break;
      default: break;
    }
    out.bits = v;
    return true;
  }
  if (type == NrbfPrimitiveType::Decimal) {
    std::string text;
    if (!ReadString(text, "a Decimal value")) return false;
    // Taken before the push, so it is the index of the entry about to be added.
    out.bits = graph_.decimals.size();
    graph_.decimals.push_back(std::move(text));
    return true;
  }
  // Char: one character in UTF-8.
  uint8_t lead = 0;
  if (!ReadU8(lead, "a Char value")) return false;
  // The lead byte decides how many bytes follow. A stray continuation byte such as 0x80 is given
  // one as well and is left to the UTF-8 check below to refuse.
  const size_t extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  if (Left() < extra) return Truncated("a Char value");
  if (!IsValidUtf8(in_.data() + at, extra + 1)) return FailAt("Char value is not valid UTF-8", at);
  // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
  // following bytes. For C3 A9 the lead gives 3, and (3 << 6) | 0x29 is 0xE9.
  uint32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
  for (size_t k = 0; k < extra; ++k) cp = (cp << 6) | (in_[pos_ + k] & 0x3F);
  pos_ += extra;
  out.bits = cp;
  return true;
}

// Reads the extra data that belongs to a binary type number already consumed by the caller. The
// kinds that reach the default have none, so the position does not move for them.
bool Parser::ReadTypeInfo(NrbfBinaryType binaryType, NrbfTypeInfo& out) {
  out = NrbfTypeInfo{};
  out.binaryType = binaryType;
  switch (binaryType) {
    case NrbfBinaryType::Primitive:
    case NrbfBinaryType::PrimitiveArray:
      return ReadPrimitiveType(out.primitive, "member type info");
    case NrbfBinaryType::SystemClass:
      return ReadString(out.className, "a system class name");
    case NrbfBinaryType::Class: {
      if (!ReadString(out.className, "a class name")) return false;
      const size_t at = pos_;
      if (!ReadI32(out.libraryId, "a library id")) return false;
      // Not looked up yet, because the library record may come later, in front of a nested class.
      // Resolve checks it once the stream has been read.
      typeLibraries_.emplace_back(out.libraryId, at);
      return true;
    }
    default:
      return true;
  }
}

// Called before the value vectors are allocated, so the budget limits memory as well as work. From
// the initial 65536, an array of 60000 leaves 5536, and a following array of 6000 is refused.
bool Parser::TakeValues(uint64_t count, const char* what) {
  if (count > valuesLeft_)
    return Fail(std::string(what) + " of " + std::to_string(count) + " values is more than a save file can hold");
  valuesLeft_ -= count;
  return true;
}

// Registers the object before its values are read. That lets a nested ClassWithId use it as
// metadata, and catches a nested record that takes the same id. The caller fills in the values
// later through `index`.
bool Parser::DefineObject(int32_t id, NrbfObject object, size_t offset, int32_t& index) {
  if (objectIds_.count(id)) return FailAt("object id " + std::to_string(id) + " is defined twice", offset);
  index = static_cast<int32_t>(graph_.objects.size());
  object.id = id;
  objectIds_.emplace(id, index);
  graph_.objects.push_back(std::move(object));
  return true;
}

bool Parser::ReadLibrary() {
  const size_t at = pos_;
  int32_t id = 0;
  std::string name;
  if (!ReadI32(id, "a BinaryLibrary record") || !ReadString(name, "a library name")) return false;
  if (!libraries_.emplace(id, std::move(name)).second)
    return FailAt("library id " + std::to_string(id) + " is defined twice", at);
  return true;
}

// Reads the id, names, types and library, then the member values that follow them. A ClassWithId
// record carries only two ids and the values; the rest is copied from a class read earlier.
bool Parser::ReadClass(uint8_t type, int depth, int32_t& index) {
  const auto record = static_cast<NrbfRecordType>(type);
  // The caller has already consumed the record type byte, so one step back points messages at the
  // start of the record.
  const size_t at = pos_ - 1;
  NrbfObject object;
  object.kind = NrbfObject::Kind::Class;
  int32_t id = 0;
  if (!ReadI32(id, RecordName(type))) return false;

  if (record == NrbfRecordType::ClassWithId) {
    int32_t metadataId = 0;
    const size_t metaAt = pos_;
    if (!ReadI32(metadataId, "a ClassWithId record")) return false;
    // The metadata object needs only to be registered; its own values may still be in progress, as
    // when a class contains another instance of itself.
    const auto found = objectIds_.find(metadataId);
    if (found == objectIds_.end())
      return FailAt("ClassWithId refers to metadata id " + std::to_string(metadataId) + " that has not been read", metaAt);
    const NrbfObject& meta = graph_.objects[static_cast<size_t>(found->second)];
    if (meta.kind != NrbfObject::Kind::Class)
      return FailAt("ClassWithId refers to object id " + std::to_string(metadataId) + ", which is not a class", metaAt);
    // Copied, because `meta` refers into graph_.objects and DefineObject below may reallocate that
    // vector.
    object.className = meta.className;
    object.libraryName = meta.libraryName;
    object.systemClass = meta.systemClass;
    object.memberNames = meta.memberNames;
    object.memberTypes = meta.memberTypes;
  } else {
    if (!ReadString(object.className, "a class name")) return false;
    int32_t count = 0;
    if (!ReadCount(count, "member count")) return false;
    // A name takes at least its one length byte, so a larger count cannot be met. Testing before
    // the resize keeps a short stream from demanding a huge allocation.
    if (static_cast<size_t>(count) > Left())
      return Fail("member count " + std::to_string(count) + " is more than the bytes left");
    object.memberNames.resize(static_cast<size_t>(count));
    // Holds views into memberNames. The vector got its full size above and does not grow in the
    // loop, so the strings behind the views stay in place.
    std::unordered_set<std::string_view> seen;
    for (auto& name : object.memberNames) {
      const size_t nameAt = pos_;
      if (!ReadString(name, "a member name")) return false;
      if (!seen.insert(name).second)
        return FailAt("member " + name + " appears twice in class " + object.className, nameAt);
    }
    const bool typed = record == NrbfRecordType::ClassWithMembersAndTypes ||
                       record == NrbfRecordType::SystemClassWithMembersAndTypes;
    object.memberTypes.resize(object.memberNames.size());
    if (typed) {
      if (static_cast<size_t>(count) > Left()) return Truncated("member types");
      std::vector<uint8_t> binaryTypes(static_cast<size_t>(count));
      // The type numbers of the members form one block and the extra type info follows in a second
      // one, in member order. That is why the numbers are buffered first and ReadTypeInfo runs in
      // a loop of its own.
      for (auto& b : binaryTypes) {
        if (!ReadU8(b, "member types")) return false;
        if (b > 7) return Fail("invalid binary type " + std::to_string(b) + " of a member");
      }
      for (size_t i = 0; i < binaryTypes.size(); ++i)
        if (!ReadTypeInfo(static_cast<NrbfBinaryType>(binaryTypes[i]), object.memberTypes[i])) return false;
    } else {
      for (size_t i = 0; i < object.memberNames.size(); ++i) {
        // A missing type has to be an error: without it the reader cannot tell a bare primitive
        // from a record, nor where the value ends. Library ids inside schema types are not added
        // to typeLibraries_, so Resolve does not check them.
        const NrbfTypeInfo* known = schema_ ? schema_->Find(object.className, object.memberNames[i]) : nullptr;
        if (!known)
          return FailAt("class " + object.className + " is sent without member types and its member " +
                            object.memberNames[i] + " is not known",
                        at);
        object.memberTypes[i] = *known;
      }
    }
    object.systemClass = record == NrbfRecordType::SystemClassWithMembers ||
                         record == NrbfRecordType::SystemClassWithMembersAndTypes;
    // System classes have no library id in the stream. For the others the library must already
    // have been read, unlike one that is only named in type info.
    if (!object.systemClass) {
      const size_t libAt = pos_;
      int32_t libraryId = 0;
      if (!ReadI32(libraryId, "a library id")) return false;
      const auto lib = libraries_.find(libraryId);
      if (lib == libraries_.end())
        return FailAt("class " + object.className + " names library id " + std::to_string(libraryId) +
                          ", which has not been defined",
                      libAt);
      object.libraryName = lib->second;
    }
  }
  if (!TakeValues(object.memberNames.size(), "a class")) return false;
  if (!DefineObject(id, std::move(object), at, index)) return false;
  return ReadMemberValues(index, depth);
}

// Collects the values in a local vector and stores them at the end, looking the object up by index
// again because nested records may have moved it.
bool Parser::ReadMemberValues(int32_t index, int depth) {
  // Types are copied because reading the values may grow graph_.objects.
  const std::vector<NrbfTypeInfo> types = graph_.objects[static_cast<size_t>(index)].memberTypes;
  std::vector<NrbfValue> values(types.size());
  for (size_t i = 0; i < types.size(); ++i) {
    // Primitive members are stored bare, while members of other types begin with a record byte and
    // go through ReadValue.
    if (types[i].binaryType == NrbfBinaryType::Primitive) {
      if (!ReadPrimitive(types[i].primitive, values[i])) return false;
      continue;
    }
    // Needed only for the call; ReadValue refuses null runs outside arrays, so it stays 1 here.
    uint64_t run = 1;
    if (!ReadValue(index, i, depth, false, values[i], run)) return false;
  }
  graph_.objects[static_cast<size_t>(index)].values = std::move(values);
  return true;
}

bool Parser::ReadStringRecord(int32_t& index) {
  const size_t at = pos_ - 1;
  NrbfObject object;
  object.kind = NrbfObject::Kind::String;
  int32_t id = 0;
  if (!ReadI32(id, "a BinaryObjectString record") || !ReadString(object.text, "a string value")) return false;
  return DefineObject(id, std::move(object), at, index);
}

// Brings the general and the three single-dimension forms down to lengths, an element type and one
// flat element count. A 2 by 3 array has lengths {2, 3} and a count of 6.
bool Parser::ReadArray(uint8_t type, int depth, int32_t& index) {
  const auto record = static_cast<NrbfRecordType>(type);
  const size_t at = pos_ - 1;
  NrbfObject object;
  object.kind = NrbfObject::Kind::Array;
  object.arrayRecord = record;
  int32_t id = 0;
  if (!ReadI32(id, RecordName(type))) return false;
  uint64_t count = 0;
  if (record == NrbfRecordType::BinaryArray) {
    uint8_t shape = 0;
    if (!ReadU8(shape, "a BinaryArray record")) return false;
    if (shape > 5) return Fail("invalid BinaryArray type " + std::to_string(shape));
    object.shape = static_cast<NrbfArrayShape>(shape);
    int32_t rank = 0;
    if (!ReadI32(rank, "a BinaryArray rank")) return false;
    if (rank <= 0 || rank > 32) return Fail("BinaryArray rank " + std::to_string(rank) + " is out of range");
    // Shapes from 3 up also store a lower bound for each dimension, so a dimension takes 8 bytes
    // instead of 4.
    const bool offsets = shape >= 3;
    if (static_cast<size_t>(rank) * (offsets ? 8u : 4u) > Left()) return Truncated("the BinaryArray lengths");
    count = 1;
    object.lengths.resize(static_cast<size_t>(rank));
    for (auto& length : object.lengths) {
      if (!ReadCount(length, "array length")) return false;
      count *= static_cast<uint64_t>(length);
      // Capping at each step keeps the product far from 64-bit overflow. Lengths 300 by 300 give
      // 90000, which is cut to 65537, one more than the budget can ever hold. A later length of 0
      // brings the count back to 0, and the array is accepted as empty.
      if (count > NrbfReader::kMaxValues) count = NrbfReader::kMaxValues + 1;  // capped; fails below
    }
    if (offsets) {
      object.lowerBounds.resize(static_cast<size_t>(rank));
      for (auto& bound : object.lowerBounds)
        if (!ReadI32(bound, "array lower bounds")) return false;
    }
    uint8_t elementType = 0;
    if (!ReadU8(elementType, "a BinaryArray element type")) return false;
    if (elementType > 7) return Fail("invalid binary type " + std::to_string(elementType) + " of array elements");
    if (!ReadTypeInfo(static_cast<NrbfBinaryType>(elementType), object.elementType)) return false;
  } else {
    int32_t length = 0;
    if (!ReadCount(length, "array length")) return false;
    object.lengths = {length};
    count = static_cast<uint64_t>(length);
    if (record == NrbfRecordType::ArraySinglePrimitive) {
      object.elementType.binaryType = NrbfBinaryType::Primitive;
      if (!ReadPrimitiveType(object.elementType.primitive, "an ArraySinglePrimitive record")) return false;
    } else {
      object.elementType.binaryType =
          record == NrbfRecordType::ArraySingleString ? NrbfBinaryType::String : NrbfBinaryType::Object;
    }
  }
  if (object.elementType.binaryType == NrbfBinaryType::Primitive) {
    const int size = PrimitiveSize(object.elementType.primitive);
    // Char and Decimal vary in size but take at least one byte. Ten Int32 elements with 39 bytes
    // left fail, since 39 / 4 is 9. Elements in record form are not tested this way because a
    // single null-run record can fill many slots; only the value budget limits those.
    const uint64_t minimum = size > 0 ? static_cast<uint64_t>(size) : 1;
    if (count > Left() / minimum)
      return Fail("array of " + std::to_string(count) + " elements is longer than the bytes left");
  }
  if (!TakeValues(count, "an array")) return false;
  if (!DefineObject(id, std::move(object), at, index)) return false;
  return ReadElements(index, count, depth);
}

// Fills the elements in stream order, as bare values for a primitive element type and as records
// otherwise. The element type is copied first because nested records can reallocate
// graph_.objects.
bool Parser::ReadElements(int32_t index, uint64_t count, int depth) {
  const NrbfTypeInfo elementType = graph_.objects[static_cast<size_t>(index)].elementType;
  std::vector<NrbfValue> values(static_cast<size_t>(count));
  if (elementType.binaryType == NrbfBinaryType::Primitive) {
    for (auto& value : values)
      if (!ReadPrimitive(elementType.primitive, value)) return false;
  } else {
    const bool stringsOnly = elementType.binaryType == NrbfBinaryType::String;
    size_t filled = 0;
    while (filled < values.size()) {
      const size_t at = pos_;
      // Admits strings, references and the three null records. The byte is only peeked at, since
      // ReadValue still has to consume it; at the end of the data the test is skipped and
      // ReadValue reports the truncation.
      if (stringsOnly && Left() > 0) {
        const uint8_t next = in_[pos_];
        if (next != 6 && next != 9 && next != 10 && next != 13 && next != 14)
          return Fail(std::string(RecordName(next)) + " record in an array of strings");
      }
      uint64_t run = 1;
      if (!ReadValue(index, filled, depth, true, values[filled], run)) return false;
      // Compared with the slots still open, which the loop condition keeps above 0. In an array of
      // 5 with 2 filled, a run of 3 fits and a run of 4 fails.
      if (run > values.size() - filled)
        return FailAt("a run of " + std::to_string(run) + " nulls overflows the array", at);
      filled += static_cast<size_t>(run);  // the skipped slots stay null
    }
  }
  graph_.objects[static_cast<size_t>(index)].values = std::move(values);
  return true;
}

// Reads one record and yields a null, a primitive, a reference to be resolved later, or the index
// of an object it has just defined. `out` lies in the caller's local vector, so it stays valid
// while graph_.objects grows.
bool Parser::ReadValue(int32_t owner, size_t slot, int depth, bool inArray, NrbfValue& out, uint64_t& nullRun) {
  out = NrbfValue{};
  nullRun = 1;
  // Top-level records have depth 0 and nested ones get depth + 1. An object at depth 16 can
  // therefore still hold bare primitives, but a record inside it fails here, even a null.
  if (depth + 1 > NrbfReader::kMaxDepth)
    return Fail("records are nested deeper than " + std::to_string(NrbfReader::kMaxDepth) + " levels");
  const size_t at = pos_;
  uint8_t type = 0;
  if (!ReadU8(type, "a record")) return false;
  bool sawLibrary = false;
  // Library records may stand in front of a nested class, several in a row. They are consumed here
  // because they fill no slot themselves.
  while (type == static_cast<uint8_t>(NrbfRecordType::BinaryLibrary)) {
    if (!ReadLibrary()) return false;
    sawLibrary = true;
    if (!ReadU8(type, "a record")) return false;
  }
  // Numbers 1 to 5 are the five class records.
  if (sawLibrary && !(type >= 1 && type <= 5))
    return Fail(std::string("a library record is followed by ") + RecordName(type) + ", not a class record");

  int32_t index = -1;
  switch (static_cast<NrbfRecordType>(type)) {
    case NrbfRecordType::ObjectNull:
      return true;
    case NrbfRecordType::ObjectNullMultiple256:
    case NrbfRecordType::ObjectNullMultiple: {
      if (!inArray) return FailAt(std::string(RecordName(type)) + " outside an array", at);
      if (type == static_cast<uint8_t>(NrbfRecordType::ObjectNullMultiple256)) {
        uint8_t n = 0;
        if (!ReadU8(n, "a null count")) return false;
        nullRun = n;
      } else {
        int32_t n = 0;
        if (!ReadCount(n, "null count")) return false;
        nullRun = static_cast<uint64_t>(n);
      }
      // The array loop advances by this number, so 0 would use up a record without filling a slot.
      if (nullRun == 0) return FailAt("a run of 0 nulls", at);
      return true;
    }
    case NrbfRecordType::MemberReference: {
      int32_t id = 0;
      if (!ReadI32(id, "a MemberReference record")) return false;
      if (id <= 0) return FailAt("reference to object id " + std::to_string(id) + ", which is not positive", at);
      // The target may not have been read yet, so only the slot and the id are kept; Resolve sets
      // the object index.
      references_.push_back({owner, slot, id, at});
      out.kind = NrbfValue::Kind::Object;  // resolved after the whole stream has been read
      return true;
    }
    case NrbfRecordType::MemberPrimitiveTyped: {
      NrbfPrimitiveType primitive = NrbfPrimitiveType::None;
      if (!ReadPrimitiveType(primitive, "a MemberPrimitiveTyped record")) return false;
      return ReadPrimitive(primitive, out);
    }
    case NrbfRecordType::BinaryObjectString:
      if (!ReadStringRecord(index)) return false;
      break;
    case NrbfRecordType::ClassWithId:
    case NrbfRecordType::SystemClassWithMembers:
    case NrbfRecordType::ClassWithMembers:
    case NrbfRecordType::SystemClassWithMembersAndTypes:
    case NrbfRecordType::ClassWithMembersAndTypes:
      if (!ReadClass(type, depth + 1, index)) return false;
      break;
    case NrbfRecordType::BinaryArray:
    case NrbfRecordType::ArraySinglePrimitive:
    case NrbfRecordType::ArraySingleObject:
    case NrbfRecordType::ArraySingleString:
      // Writers put arrays at top level and refer to them; an array in place is read the same.
      if (!ReadArray(type, depth + 1, index)) return false;
      break;
    default:
      // The serialization header and MessageEnd end up here; library records were consumed by the
      // loop above.
      if (type <= 17)
        return FailAt(std::string(RecordName(type)) + " record where a value is expected", at);
      return FailAt("unknown record type " + std::to_string(type), at);
  }
  out.kind = NrbfValue::Kind::Object;
  out.object = index;
  return true;
}

// The index that the readers return is dropped, because a top-level object is found through its
// id, by a reference or as the root.
bool Parser::ReadTopLevelRecord(uint8_t type, size_t offset) {
  int32_t index = 0;
  switch (static_cast<NrbfRecordType>(type)) {
    case NrbfRecordType::BinaryLibrary:
      return ReadLibrary();
    case NrbfRecordType::ClassWithId:
    case NrbfRecordType::SystemClassWithMembers:
    case NrbfRecordType::ClassWithMembers:
    case NrbfRecordType::SystemClassWithMembersAndTypes:
    case NrbfRecordType::ClassWithMembersAndTypes:
      return ReadClass(type, 0, index);
    case NrbfRecordType::BinaryObjectString:
      return ReadStringRecord(index);
    case NrbfRecordType::BinaryArray:
    case NrbfRecordType::ArraySinglePrimitive:
    case NrbfRecordType::ArraySingleObject:
    case NrbfRecordType::ArraySingleString:
      return ReadArray(type, 0, index);
    case NrbfRecordType::SerializationHeader:
      return FailAt("a second serialization header", offset);
    default:
      // Nulls, references and typed primitives are refused here, as they need an owner whose slot
      // they fill.
      if (type <= 17) return FailAt(std::string(RecordName(type)) + " record at top level", offset);
      if (type == 21 || type == 22) return FailAt("remoting method records are not supported", offset);
      return FailAt("unknown record type " + std::to_string(type), offset);
  }
}

bool Parser::Run() {
  if (in_.size() > NrbfReader::kMaxStreamBytes)
    return FailAt("the data is " + std::to_string(in_.size()) + " bytes, more than a save file can be", 0);
  uint8_t first = 0;
  if (!ReadU8(first, "the serialization header")) return false;
  if (first != 0) return FailAt("the stream does not start with a serialization header", 0);
  int32_t headerId = 0, major = 0, minor = 0;
  // Four 32-bit fields follow the type byte, so the root id is at byte 1 and the major version at
  // byte 9, the offsets used in messages. The header id is read only to step over it.
  if (!ReadI32(rootId_, "the serialization header") || !ReadI32(headerId, "the serialization header") ||
      !ReadI32(major, "the serialization header") || !ReadI32(minor, "the serialization header"))
    return false;
  if (major != 1 || minor != 0)
    return FailAt("unsupported format version " + std::to_string(major) + "." + std::to_string(minor), 9);
  for (;;) {
    const size_t at = pos_;
    uint8_t type = 0;
    if (!ReadU8(type, "the stream (no MessageEnd record)")) return false;
    // This is the one successful way out of the loop. Running out of bytes is an error, so a
    // stream cut off between two records is not accepted.
    if (type == static_cast<uint8_t>(NrbfRecordType::MessageEnd)) break;
    if (!ReadTopLevelRecord(type, at)) return false;
  }
  if (Left() > 0) return Fail(std::to_string(Left()) + " bytes follow the MessageEnd record");
  return Resolve();
}

// Needs the whole stream, because libraries and objects may be defined after they are named.
// References are patched before the cycle walk, which follows the patched indices.
bool Parser::Resolve() {
  for (const auto& [libraryId, offset] : typeLibraries_)
    if (!libraries_.count(libraryId))
      return FailAt("a member type names library id " + std::to_string(libraryId) + ", which is never defined",
                    offset);
  for (const auto& ref : references_) {
    const auto found = objectIds_.find(ref.id);
    if (found == objectIds_.end())
      return FailAt("reference to object id " + std::to_string(ref.id) + ", which is never defined", ref.offset);
    // The owner's values are in the graph by now, since Run gets here only after the records have
    // been read in full.
    graph_.objects[static_cast<size_t>(ref.owner)].values[ref.index].object = found->second;
  }
  const auto root = objectIds_.find(rootId_);
  if (rootId_ == 0 || root == objectIds_.end())
    return FailAt("the root object id " + std::to_string(rootId_) + " is not in the stream", 1);
  graph_.root = root->second;

  // Depth-first walk without recursion: a reference back to an object still on the path is
  // a cycle. Shared objects (two members referring to one array) are fine.
  enum : uint8_t { kNew, kOnPath, kDone };
  std::vector<uint8_t> state(graph_.objects.size(), kNew);
  std::vector<std::pair<int32_t, size_t>> stack;
  // Starts from each unvisited object and not just from the root, so a cycle among objects the
  // root does not reach is found too.
  for (size_t start = 0; start < graph_.objects.size(); ++start) {
    if (state[start] != kNew) continue;
    stack.emplace_back(static_cast<int32_t>(start), 0);
    state[start] = kOnPath;
    while (!stack.empty()) {
      // These names refer into the top entry of the stack and become stale when emplace_back
      // reallocates it. `next` is therefore advanced before the push, and neither name is used
      // after it.
      auto& [node, next] = stack.back();
      const auto& values = graph_.objects[static_cast<size_t>(node)].values;
      if (next == values.size()) {
        state[static_cast<size_t>(node)] = kDone;
        stack.pop_back();
        continue;
      }
      const NrbfValue& value = values[next++];
      if (!value.IsObject()) continue;
      const auto child = static_cast<size_t>(value.object);
      // If A refers to B and B back to A, A is still on the path and the walk fails. If A and B
      // both refer to X, X is done by the second visit and is skipped.
      if (state[child] == kOnPath)
        return FailAt("reference cycle through object id " + std::to_string(graph_.objects[child].id), 0);
      if (state[child] == kNew) {
        state[child] = kOnPath;
        stack.emplace_back(value.object, 0);
      }
    }
  }
  return true;
}

}  // namespace

// On failure the graph in the result stays empty, even if many objects had been read before the
// error.
NrbfReadResult NrbfReader::Read(std::span<const uint8_t> bytes, const NrbfSchema* schema) {
  Parser parser(bytes, schema);
  NrbfReadResult result;
  result.ok = parser.Run();
  if (result.ok)
    result.graph = std::move(parser.Graph());
  else
    result.error = parser.Error();
  return result;
}

}  // namespace engine
