// A small JSON document for tools that show and edit save files as text. The parser behind
// it is a library kept out of this header; nesting is capped so hostile input cannot
// exhaust the stack.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class JsonValue {
 public:
  enum class Type { Null, Bool, Integer, Real, String, Array, Object };
  static constexpr int kMaxDepth = 64;

  JsonValue() = default;
  static JsonValue Bool(bool value);
  static JsonValue Integer(int64_t value);
  static JsonValue Real(double value);
  static JsonValue String(std::string value);
  static JsonValue Array(std::vector<JsonValue> items = {});
  static JsonValue Object();

  // The document, or nullopt with a one-line `error`.
  static std::optional<JsonValue> Parse(std::string_view text, std::string& error);
  // Pretty-printed with two-space indents; strings are UTF-8.
  std::string Dump() const;

  Type type() const { return type_; }
  bool IsNull() const { return type_ == Type::Null; }
  bool AsBool() const { return bool_; }
  int64_t AsInteger() const { return integer_; }
  double AsReal() const { return real_; }
  const std::string& AsString() const { return string_; }
  const std::vector<JsonValue>& Items() const { return items_; }
  // Object members in document order.
  const std::vector<std::pair<std::string, JsonValue>>& Members() const { return members_; }
  const JsonValue* Find(std::string_view key) const;

  void Push(JsonValue item) { items_.push_back(std::move(item)); }
  void Set(std::string key, JsonValue value);

 private:
  Type type_ = Type::Null;
  bool bool_ = false;
  int64_t integer_ = 0;
  double real_ = 0;
  std::string string_;
  std::vector<JsonValue> items_;
  std::vector<std::pair<std::string, JsonValue>> members_;
};

}  // namespace engine
