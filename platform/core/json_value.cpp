/*
 * Converts between JSON text and the JsonValue tree, with the nlohmann library doing the lexing
 * and the output formatting. Reading is event driven: sax_parse calls a local Builder, which
 * stores each value in the innermost open container and stops the parse by returning false.
 * Writing first copies the tree into a library document with ToLibrary, then dumps that. Member
 * order survives both ways, since members sit in a vector here and in an ordered_json there.
 */
#include "platform/core/json_value.h"

#include <nlohmann/json.hpp>

namespace engine {
namespace {

using Json = nlohmann::ordered_json;

// Recurses once per nesting level, so stack use follows the depth of the tree.
Json ToLibrary(const JsonValue& in) {
  switch (in.type()) {
    case JsonValue::Type::Null: return nullptr;
    case JsonValue::Type::Bool: return in.AsBool();
    // Integers and reals stay separate kinds in the library too, so 1 prints as 1 and a real 1
    // prints as 1.0.
    case JsonValue::Type::Integer: return in.AsInteger();
    case JsonValue::Type::Real: return in.AsReal();
    case JsonValue::Type::String: return in.AsString();
    case JsonValue::Type::Array: {
      // Starting from an explicit array makes an empty one print as [] and not as null; the object
      // case does the same for {}.
      Json out = Json::array();
      for (const auto& item : in.Items()) out.push_back(ToLibrary(item));
      return out;
    }
    case JsonValue::Type::Object: {
      Json out = Json::object();
      for (const auto& [key, item] : in.Members()) out[key] = ToLibrary(item);
      return out;
    }
  }
  return nullptr;
}

}  // namespace

// Each factory fills only the field that goes with its type. The others keep their defaults, so
// AsInteger on a Bool gives 0.
JsonValue JsonValue::Bool(bool value) {
  JsonValue v;
  v.type_ = Type::Bool;
  v.bool_ = value;
  return v;
}
JsonValue JsonValue::Integer(int64_t value) {
  JsonValue v;
  v.type_ = Type::Integer;
  v.integer_ = value;
  return v;
}
JsonValue JsonValue::Real(double value) {
  JsonValue v;
  v.type_ = Type::Real;
  v.real_ = value;
  return v;
}
JsonValue JsonValue::String(std::string value) {
  JsonValue v;
  v.type_ = Type::String;
  v.string_ = std::move(value);
  return v;
}
JsonValue JsonValue::Array(std::vector<JsonValue> items) {
  JsonValue v;
  v.type_ = Type::Array;
  v.items_ = std::move(items);
  return v;
}
JsonValue JsonValue::Object() {
  JsonValue v;
  v.type_ = Type::Object;
  return v;
}

// A linear scan that does not look at the type: with no members it finds nothing. The pointer
// leads into members_, so adding another member may invalidate it.
const JsonValue* JsonValue::Find(std::string_view key) const {
  for (const auto& [name, value] : members_)
    if (name == key) return &value;
  return nullptr;
}

// Replacing in place keeps the key unique and in its first position. The type is left as it was,
// so start from Object(): on any other type, Size and Dump ignore the members.
void JsonValue::Set(std::string key, JsonValue value) {
  for (auto& [name, existing] : members_)
    if (name == key) {
      existing = std::move(value);
      return;
    }
  members_.emplace_back(std::move(key), std::move(value));
}

std::optional<JsonValue> JsonValue::Parse(std::string_view text, std::string& error) {
  ParseError failure;
  auto doc = Parse(text, kMaxDepth, failure);
  // On success the caller's `error` keeps whatever it held before.
  if (!doc) error = failure.message;
  return doc;
}

std::optional<JsonValue> JsonValue::Parse(std::string_view text, int maxDepth, ParseError& error) {
  // Builds the document straight from the library's events: no exceptions, no second tree,
  // and deep nesting is refused as it opens, before anything below it is read.
  struct Builder : nlohmann::json_sax<Json> {
    explicit Builder(int limit) : maxDepth(limit) {}
    int maxDepth;
    JsonValue root;
    // The containers still open, outermost first. Each is the last element of its parent,
    // which gains no element while it is open, so the pointers stay valid.
    std::vector<JsonValue*> open;
    // Set by key() and used up by the very next Add. In {"a":{"b":1}} the name "a" is consumed
    // when the inner object opens, before "b" overwrites it.
    std::string pendingKey;
    bool tooDeep = false;
    std::string error;

    JsonValue* Add(JsonValue value) {
      // With nothing open this is the top-level value, which a JSON text has just once.
      if (open.empty()) {
        root = std::move(value);
        return &root;
      }
      JsonValue& parent = *open.back();
      if (parent.type_ == Type::Array) {
        parent.items_.push_back(std::move(value));
        return &parent.items_.back();
      }
      // A repeated key keeps its first place and takes the later value.
      for (auto& [name, existing] : parent.members_)
        if (name == pendingKey) {
          existing = std::move(value);
          return &existing;
        }
      parent.members_.emplace_back(std::move(pendingKey), std::move(value));
      return &parent.members_.back().second;
    }
    bool Enter(JsonValue container) {
      // open.size() counts the containers around the new one, so with a limit of 2, [[1]] passes
      // and a third bracket is refused. A limit of 0 admits only plain values.
      if (static_cast<int>(open.size()) >= maxDepth) {
        tooDeep = true;
        error = "JSON nested deeper than " + std::to_string(maxDepth) + " levels";
        return false;
      }
      // Add returns the address of the stored copy inside the tree, and that is what later events
      // must fill; `container` itself has been moved from.
      open.push_back(Add(std::move(container)));
      return true;
    }

    // The comma drops Add's pointer and returns true, which tells the parser to go on.
    bool null() override { return Add(JsonValue()), true; }
    bool boolean(bool value) override { return Add(JsonValue::Bool(value)), true; }
    bool number_integer(number_integer_t value) override { return Add(JsonValue::Integer(value)), true; }
    bool number_unsigned(number_unsigned_t value) override {
      // Beyond int64 the number is kept as a real rather than wrapped.
      Add(value <= static_cast<uint64_t>(INT64_MAX) ? JsonValue::Integer(static_cast<int64_t>(value))
                                                    : JsonValue::Real(static_cast<double>(value)));
      return true;
    }
    bool number_float(number_float_t value, const string_t&) override { return Add(JsonValue::Real(value)), true; }
    bool string(string_t& value) override { return Add(JsonValue::String(std::move(value))), true; }
    // The library's interface demands this handler, though JSON text has no binary values.
    bool binary(binary_t&) override {
      error = "unsupported JSON value";
      return false;
    }
    bool key(string_t& name) override { return pendingKey = std::move(name), true; }
    bool start_object(std::size_t) override { return Enter(JsonValue::Object()); }
    // The container already lies in its parent, so closing it only forgets the pointer.
    bool end_object() override { return open.pop_back(), true; }
    bool start_array(std::size_t) override { return Enter(JsonValue::Array()); }
    bool end_array() override { return open.pop_back(), true; }
    // Also reached for a number too large for a double, such as 1e999.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
      error = e.what();
      return false;
    }
  } builder(maxDepth);
  // Clears what an earlier failed call may have left in the same object.
  error = ParseError{};
  // False comes from a syntax error or from a handler that refused. Parsing is strict by default,
  // so extra text after the document fails too.
  if (!Json::sax_parse(text.begin(), text.end(), &builder)) {
    error.tooDeep = builder.tooDeep;
    error.message = builder.error.empty() ? "not valid JSON" : builder.error;
    return std::nullopt;
  }
  // The root is a member, not a local, so without the move the whole tree would be copied.
  return std::move(builder.root);
}

std::string JsonValue::Dump() const {
  // Invalid UTF-8 in a string is shown replaced rather than aborting the whole output.
  return ToLibrary(*this).dump(2, ' ', false, Json::error_handler_t::replace);
}

std::string JsonValue::DumpCompact() const {
  return ToLibrary(*this).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace engine
