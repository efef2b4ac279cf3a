/*
 * Writes the two save records as NRBF streams and reads them back. Encoding sends a header, the
 * library, the root class record with its member values, and then, for a profile, the arrays that
 * the root refers to by id. Decoding has the reader build an object graph, checks the root's class
 * and the declared types of its members, and then follows the members to their values. The first
 * step that fails ends the decoding, and its message is returned in the result's error.
 */
#include "profiles/profile_codec.h"

#include "platform/save/nrbf_reader.h"
#include "platform/save/nrbf_writer.h"

using engine::NrbfBinaryType;
using engine::NrbfGraph;
using engine::NrbfObject;
using engine::NrbfPrimitiveType;
using engine::NrbfTypeInfo;
using engine::NrbfValue;

namespace {

constexpr std::string_view kProfileClass = "Profile";
constexpr std::string_view kCampaignClass = "CampaignProfile";
constexpr std::string_view kCardIdClass = "Card+CardId";
constexpr std::string_view kCardIdArrayClass = "Card+CardId[]";
// The name .NET gives the single instance field of an enum; a boxed card id keeps its number under
// it.
constexpr std::string_view kEnumValueMember = "value__";
constexpr std::string_view kAttackerLoadout = "attackerLoadout";
constexpr std::string_view kDefenderLoadout = "defenderLoadout";
constexpr std::string_view kAttackerAmounts = "attackerAmounts";
constexpr std::string_view kPlayerName = "playerName";
constexpr std::string_view kMissionsCompleted = "missionsCompleted";

// Object ids as BinaryFormatter hands them out: the root 1, the library 2, the three arrays
// 3 to 5 in member order, the name 6; the boxed enum elements continue the count, negated.
constexpr int32_t kRootId = 1;
constexpr int32_t kLibraryId = 2;
constexpr int32_t kAttackerLoadoutId = 3;
constexpr int32_t kDefenderLoadoutId = 4;
constexpr int32_t kAttackerAmountsId = 5;
constexpr int32_t kPlayerNameId = 6;

NrbfTypeInfo ClassType(std::string_view name, int32_t libraryId) {
  NrbfTypeInfo type;
  type.binaryType = NrbfBinaryType::Class;
  type.className = std::string(name);
  type.libraryId = libraryId;
  return type;
}

// Serves both a single primitive and an array of primitives; `binaryType` tells which, and
// `primitive` is then the type of the value or of the elements.
NrbfTypeInfo PrimitiveType(NrbfBinaryType binaryType, NrbfPrimitiveType primitive) {
  NrbfTypeInfo type;
  type.binaryType = binaryType;
  type.primitive = primitive;
  return type;
}

NrbfTypeInfo StringType() {
  NrbfTypeInfo type;
  type.binaryType = NrbfBinaryType::String;
  return type;
}

// For class records sent without member types. The library id of a Class type is not
// known from a schema and is not checked when decoding.
const engine::NrbfSchema& Schema() {
  // Built on the first call and shared afterwards. The reader gets it by pointer, and CheckMembers
  // takes its expected types from it, so a member added to a record must be listed here too, or
  // decoding rejects it as unexpected.
  static const engine::NrbfSchema schema{{
      {std::string(kProfileClass),
       {{std::string(kAttackerLoadout), ClassType(kCardIdArrayClass, 0)},
        {std::string(kDefenderLoadout), ClassType(kCardIdArrayClass, 0)},
        {std::string(kAttackerAmounts), PrimitiveType(NrbfBinaryType::PrimitiveArray, NrbfPrimitiveType::Int32)},
        {std::string(kPlayerName), StringType()}}},
      {std::string(kCardIdClass),
       {{std::string(kEnumValueMember), PrimitiveType(NrbfBinaryType::Primitive, NrbfPrimitiveType::Byte)}}},
      {std::string(kCampaignClass),
       {{std::string(kMissionsCompleted), PrimitiveType(NrbfBinaryType::Primitive, NrbfPrimitiveType::Int32)}}},
  }};
  return schema;
}

std::string Malformed(const std::string& what) { return "Malformed save stream: " + what; }

std::string Describe(const NrbfObject& object) {
  switch (object.kind) {
    case NrbfObject::Kind::Class: return "an object of class " + object.className;
    case NrbfObject::Kind::String: return "a string";
    case NrbfObject::Kind::Array: return "an array";
  }
  return "an object";
}

// Same class and shape; a Class type's library id depends on the writer and is not compared.
bool SameType(const NrbfTypeInfo& actual, const NrbfTypeInfo& expected) {
  if (actual.binaryType != expected.binaryType) return false;
  // Primitives and classes carry a detail that has to match as well, the primitive's code or the
  // class name. The kinds under `default` match on the binary type alone.
  switch (expected.binaryType) {
    case NrbfBinaryType::Primitive:
    case NrbfBinaryType::PrimitiveArray: return actual.primitive == expected.primitive;
    case NrbfBinaryType::Class:
    case NrbfBinaryType::SystemClass: return actual.className == expected.className;
    default: return true;
  }
}

std::string TypeName(const NrbfTypeInfo& type) {
  switch (type.binaryType) {
    case NrbfBinaryType::Primitive: return "primitive " + std::to_string(static_cast<int>(type.primitive));
    case NrbfBinaryType::String: return "String";
    case NrbfBinaryType::Object: return "Object";
    case NrbfBinaryType::SystemClass: return "system class " + type.className;
    case NrbfBinaryType::Class: return "class " + type.className;
    case NrbfBinaryType::ObjectArray: return "Object[]";
    case NrbfBinaryType::StringArray: return "String[]";
    case NrbfBinaryType::PrimitiveArray: return "primitive array " + std::to_string(static_cast<int>(type.primitive));
  }
  return "?";
}

// Every member the root has must be one of the class's own, of its type. Missing members
// are allowed: they read as null (or 0), as .NET leaves a field the stream does not set.
bool CheckMembers(const NrbfObject& root, std::string_view className, std::string& error) {
  const auto* schema = &Schema();
  // Names and types run in parallel, so one index serves both. The order of the members is not
  // compared, so a stream that lists them differently still passes.
  for (size_t i = 0; i < root.memberNames.size(); ++i) {
    const NrbfTypeInfo* expected = schema->Find(className, root.memberNames[i]);
    if (!expected) {
      error = Malformed("class " + std::string(className) + " has an unexpected member " + root.memberNames[i]);
      return false;
    }
    if (!SameType(root.memberTypes[i], *expected)) {
      error = Malformed("member " + root.memberNames[i] + " of " + std::string(className) + " is declared as " +
                        TypeName(root.memberTypes[i]) + ", not " + TypeName(*expected));
      return false;
    }
  }
  return true;
}

// Runs before any member is looked up, so a campaign stream given to DecodeProfile fails with a
// message naming the class it holds, and not with a complaint about one of its members.
bool RootOfClass(const NrbfGraph& graph, std::string_view className, std::string& error) {
  const NrbfObject& root = graph.Root();
  if (!root.IsClass(className)) {
    error = Malformed("the stream holds " + Describe(root) + ", not a " + std::string(className));
    return false;
  }
  return true;
}

// A one-dimensional array record with no lower bounds, whose elements are `element`.
const NrbfObject* SingleArray(const NrbfGraph& graph, const NrbfValue& value, const NrbfTypeInfo& element,
                              std::string_view member, std::string& error) {
  const NrbfObject* array = graph.Target(value);
  // The null test has to come first, as the other tests read the array.
  if (!array || array->kind != NrbfObject::Kind::Array || array->lengths.size() != 1 ||
      array->shape != engine::NrbfArrayShape::Single || !SameType(array->elementType, element)) {
    // Names what was found, adding the element type when it was an array. A string stored in the
    // place of the attacker cards gives "attackerLoadout is a string, not a single-dimension array
    // of class Card+CardId".
    error = Malformed(std::string(member) + " is " + (array ? Describe(*array) : std::string("a primitive")) +
                      (array && array->kind == NrbfObject::Kind::Array ? " of " + TypeName(array->elementType) : "") +
                      ", not a single-dimension array of " + TypeName(element));
    return nullptr;
  }
  return array;
}

// Goes through three layers: the member refers to an array, each element of the array refers to a
// boxed enum object, and the box holds the id as one Byte. On failure `out` may already hold the
// elements before the bad one; DecodeProfile then discards the whole record.
bool DecodeLoadout(const NrbfGraph& graph, const NrbfObject& root, std::string_view member,
                   std::vector<Card::CardId>& out, std::string& error) {
  out.clear();
  const NrbfValue* value = root.Member(member);
  if (!value || value->IsNull()) return true;  // no array: the validity check rejects it
  const NrbfObject* array = SingleArray(graph, *value, ClassType(kCardIdClass, 0), member, error);
  if (!array) return false;
  out.reserve(array->values.size());
  for (const NrbfValue& element : array->values) {
    const NrbfObject* box = graph.Target(element);
    // An element without a target, a box of another class and a box with extra members all leave
    // `raw` null, so the one test below covers them together with a value of the wrong primitive
    // type.
    const NrbfValue* raw = box && box->IsClass(kCardIdClass) && box->memberNames.size() == 1
                               ? box->Member(kEnumValueMember)
                               : nullptr;
    if (!raw || !raw->IsPrimitive(NrbfPrimitiveType::Byte)) {
      error = Malformed("an element of " + std::string(member) + " is not a " + std::string(kCardIdClass) +
                        " with one Byte member " + std::string(kEnumValueMember));
      return false;
    }
    // The id can be anything from 0 to 255 here, whether or not a card has it; ProfileCheck
    // compares it with the catalogues later.
    out.push_back(static_cast<Card::CardId>(static_cast<uint8_t>(raw->bits)));
  }
  return true;
}

bool DecodeAmounts(const NrbfGraph& graph, const NrbfObject& root, std::vector<int32_t>& out, std::string& error) {
  out.clear();
  const NrbfValue* value = root.Member(kAttackerAmounts);
  if (!value || value->IsNull()) return true;
  const NrbfObject* array = SingleArray(graph, *value, PrimitiveType(NrbfBinaryType::Primitive, NrbfPrimitiveType::Int32),
                                        kAttackerAmounts, error);
  if (!array) return false;
  out.reserve(array->values.size());
  // The amounts lie in the array itself, without boxes. SingleArray has already matched the
  // element type to Int32, which AsInt32 relies on. Values outside the reserve limits are kept as
  // stored.
  for (const NrbfValue& element : array->values) out.push_back(element.AsInt32());
  return true;
}

// A missing or null name leaves `out` without a value, whereas a stored empty string gives a value
// with no characters. EncodeProfile keeps the two apart in the same way.
bool DecodeName(const NrbfGraph& graph, const NrbfObject& root, std::optional<std::string>& out, std::string& error) {
  out.reset();
  const NrbfValue* value = root.Member(kPlayerName);
  if (!value || value->IsNull()) return true;
  const NrbfObject* text = graph.Target(*value);
  if (!text || text->kind != NrbfObject::Kind::String) {
    error = Malformed("playerName is " + (text ? Describe(*text) : std::string("a primitive")) + ", not a string");
    return false;
  }
  out = text->text;
  return true;
}

// Writes the array record and then one boxed enum object per card. `nextId` and `enumMetadataId`
// belong to the caller and carry over from one loadout to the next, so ids stay unique within the
// stream and the enum's description is written just once.
void WriteLoadout(engine::NrbfWriter& writer, int32_t arrayId, const std::vector<Card::CardId>& loadout,
                  int32_t& nextId, int32_t& enumMetadataId) {
  writer.SingleBinaryArray(arrayId, static_cast<int32_t>(loadout.size()), ClassType(kCardIdClass, kLibraryId));
  static const engine::NrbfWriter::Member kEnumMembers[] = {
      {kEnumValueMember, PrimitiveType(NrbfBinaryType::Primitive, NrbfPrimitiveType::Byte)}};
  for (Card::CardId id : loadout) {
    const int32_t elementId = -(nextId++);
    // Element ids are negative, so 0 can mean that no element has been written yet. The first
    // element carries the full class description, and later ones point back to it by its id.
    if (enumMetadataId == 0) {
      writer.ClassWithMembersAndTypes(elementId, kCardIdClass, kEnumMembers, kLibraryId);
      enumMetadataId = elementId;
    } else {
      writer.ClassWithId(elementId, enumMetadataId);
    }
    // The value follows directly after either form of the class record, as the box's one member.
    writer.Byte(static_cast<uint8_t>(id));
  }
}

}  // namespace

std::vector<uint8_t> ProfileCodec::EncodeProfile(const Profile& profile) {
  engine::NrbfWriter writer;
  writer.Header(kRootId);
  writer.Library(kLibraryId, kLibraryName);
  const engine::NrbfWriter::Member members[] = {
      {kAttackerLoadout, ClassType(kCardIdArrayClass, kLibraryId)},
      {kDefenderLoadout, ClassType(kCardIdArrayClass, kLibraryId)},
      {kAttackerAmounts, PrimitiveType(NrbfBinaryType::PrimitiveArray, NrbfPrimitiveType::Int32)},
      {kPlayerName, StringType()},
  };
  writer.ClassWithMembersAndTypes(kRootId, kProfileClass, members, kLibraryId);
  // Values must follow in the order of `members`. The three arrays are sent as references and
  // written as records of their own below, while the name is written in place.
  writer.MemberReference(kAttackerLoadoutId);
  writer.MemberReference(kDefenderLoadoutId);
  writer.MemberReference(kAttackerAmountsId);
  // With a name the count moves on to 7, so two loadouts of four cards take the ids -7 to -10 and
  // -11 to -14. Without one, id 6 is still free and the elements take -6 to -13.
  int32_t nextId = kPlayerNameId;
  if (profile.playerName) {
    writer.ObjectString(kPlayerNameId, *profile.playerName);
    ++nextId;
  } else {
    writer.ObjectNull();
  }
  int32_t enumMetadataId = 0;
  WriteLoadout(writer, kAttackerLoadoutId, profile.attackerLoadout, nextId, enumMetadataId);
  WriteLoadout(writer, kDefenderLoadoutId, profile.defenderLoadout, nextId, enumMetadataId);
  // The length announced here must equal the number of values that follow, so both come from the
  // same vector.
  writer.ArraySinglePrimitive(kAttackerAmountsId, static_cast<int32_t>(profile.attackerAmounts.size()),
                              NrbfPrimitiveType::Int32);
  for (int32_t amount : profile.attackerAmounts) writer.Int32(amount);
  writer.MessageEnd();
  return writer.Take();
}

std::vector<uint8_t> ProfileCodec::EncodeCampaignProfile(const CampaignProfile& campaign) {
  engine::NrbfWriter writer;
  writer.Header(kRootId);
  writer.Library(kLibraryId, kLibraryName);
  const engine::NrbfWriter::Member members[] = {
      {kMissionsCompleted, PrimitiveType(NrbfBinaryType::Primitive, NrbfPrimitiveType::Int32)}};
  writer.ClassWithMembersAndTypes(kRootId, kCampaignClass, members, kLibraryId);
  // The number is a primitive and is stored inside the root record, so this stream needs no ids
  // beyond those of the root and the library.
  writer.Int32(campaign.missionsCompleted);
  writer.MessageEnd();
  return writer.Take();
}

SaveDecodeResult<Profile> ProfileCodec::DecodeProfile(std::span<const uint8_t> bytes) {
  SaveDecodeResult<Profile> result;
  engine::NrbfReadResult read = engine::NrbfReader::Read(bytes, &Schema());
  if (!read.ok) {
    result.error = std::move(read.error);
    return result;
  }
  const NrbfGraph& graph = read.graph;
  if (!RootOfClass(graph, kProfileClass, result.error)) return result;
  const NrbfObject& root = graph.Root();
  Profile& profile = result.record;
  // The chain stops at the first step that fails, which leaves that step's message in `error`.
  // CheckMembers goes first, so the decoders work on members whose declared types already fit.
  if (!CheckMembers(root, kProfileClass, result.error) ||
      !DecodeLoadout(graph, root, kAttackerLoadout, profile.attackerLoadout, result.error) ||
      !DecodeLoadout(graph, root, kDefenderLoadout, profile.defenderLoadout, result.error) ||
      !DecodeAmounts(graph, root, profile.attackerAmounts, result.error) ||
      !DecodeName(graph, root, profile.playerName, result.error)) {
    // Drops the fields filled before the failure: with a good attackerLoadout and a bad
    // defenderLoadout the caller gets an empty profile, not half of one.
    result.record = Profile{};
    return result;
  }
  result.ok = true;
  return result;
}

SaveDecodeResult<CampaignProfile> ProfileCodec::DecodeCampaignProfile(std::span<const uint8_t> bytes) {
  SaveDecodeResult<CampaignProfile> result;
  engine::NrbfReadResult read = engine::NrbfReader::Read(bytes, &Schema());
  if (!read.ok) {
    result.error = std::move(read.error);
    return result;
  }
  const NrbfGraph& graph = read.graph;
  if (!RootOfClass(graph, kCampaignClass, result.error)) return result;
  const NrbfObject& root = graph.Root();
  // Confirms that missionsCompleted, if present, is declared as Int32, which the AsInt32 below
  // relies on. Its range is not looked at: -1 or 40 decodes with `ok` set, and ProfileCheck brings
  // it into range.
  if (!CheckMembers(root, kCampaignClass, result.error)) return result;
  // A missing member reads as 0, as a fresh CampaignProfile would hold.
  if (const NrbfValue* value = root.Member(kMissionsCompleted)) result.record.missionsCompleted = value->AsInt32();
  result.ok = true;
  return result;
}
