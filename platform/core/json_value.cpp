#include "platform/core/json_value.h"

#include <nlohmann/json.hpp>

namespace engine {
namespace {

using Json = nlohmann::ordered_json;

bool FromLibrary(const Json& in, int depth, int maxDepth, JsonValue& out, std::string& error) {
  if (depth > maxDepth) {
    error = "JSON nested deeper than " + std::to_string(maxDepth) + " levels";
    return false;
  }
  switch (in.type()) {
    case Json::value_t::null: out = JsonValue(); return true;
    case Json::value_t::boolean: out = JsonValue::Bool(in.get<bool>()); return true;
    case Json::value_t::number_integer: out = JsonValue::Integer(in.get<int64_t>()); return true;
    case Json::value_t::number_unsigned: {
      const auto v = in.get<uint64_t>();
      out = v <= static_cast<uint64_t>(INT64_MAX) ? JsonValue::Integer(static_cast<int64_t>(v))
                                                 : JsonValue::Real(static_cast<double>(v));
      return true;
    }
    case Json::value_t::number_float: out = JsonValue::Real(in.get<double>()); return true;
    case Json::value_t::string: out = JsonValue::String(in.get<std::string>()); return true;
    case Json::value_t::array: {
      out = JsonValue::Array();
      for (const auto& item : in) {
        JsonValue converted;
        if (!FromLibrary(item, depth + 1, maxDepth, converted, error)) return false;
        out.Push(std::move(converted));
      }
      return true;
    }
    case Json::value_t::object: {
      out = JsonValue::Object();
      for (const auto& [key, item] : in.items()) {
        JsonValue converted;
        if (!FromLibrary(item, depth + 1, maxDepth, converted, error)) return false;
        out.Set(key, std::move(converted));
      }
      return true;
    }
    default:
      error = "unsupported JSON value";
      return false;
  }
}

Json ToLibrary(const JsonValue& in) {
  switch (in.type()) {
    case JsonValue::Type::Null: return nullptr;
    case JsonValue::Type::Bool: return in.AsBool();
    case JsonValue::Type::Integer: return in.AsInteger();
    case JsonValue::Type::Real: return in.AsReal();
    case JsonValue::Type::String: return in.AsString();
    case JsonValue::Type::Array: {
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

const JsonValue* JsonValue::Find(std::string_view key) const {
  for (const auto& [name, value] : members_)
    if (name == key) return &value;
  return nullptr;
}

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
  if (!doc) error = failure.message;
  return doc;
}

std::optional<JsonValue> JsonValue::Parse(std::string_view text, int maxDepth, ParseError& error) {
  // A first pass with no tree: finds the library's error message without exceptions and
  // stops deep nesting before a tree is built (its teardown recurses).
  struct Check : nlohmann::json_sax<Json> {
    explicit Check(int limit) : maxDepth(limit) {}
    int maxDepth;
    int depth = 0;
    bool tooDeep = false;
    std::string error;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool key(string_t&) override { return true; }
    bool start_object(std::size_t) override { return Enter(); }
    bool end_object() override { return --depth, true; }
    bool start_array(std::size_t) override { return Enter(); }
    bool end_array() override { return --depth, true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
      error = e.what();
      return false;
    }
    bool Enter() {
      if (++depth <= maxDepth) return true;
      tooDeep = true;
      error = "JSON nested deeper than " + std::to_string(maxDepth) + " levels";
      return false;
    }
  } check(maxDepth);
  error = ParseError{};
  if (!Json::sax_parse(text.begin(), text.end(), &check)) {
    error.tooDeep = check.tooDeep;
    error.message = check.error.empty() ? "not valid JSON" : check.error;
    return std::nullopt;
  }
  Json doc = Json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded()) {
    error.message = "not valid JSON";
    return std::nullopt;
  }
  JsonValue out;
  if (!FromLibrary(doc, 0, maxDepth, out, error.message)) return std::nullopt;
  return out;
}

std::string JsonValue::Dump() const {
  // Invalid UTF-8 in a string is shown replaced rather than aborting the whole output.
  return ToLibrary(*this).dump(2, ' ', false, Json::error_handler_t::replace);
}

std::string JsonValue::DumpCompact() const {
  return ToLibrary(*this).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace engine
