// A small JSON document: content files, curves and the save tool's text form of a save all
// go through it. The parser behind it is a library kept out of this header; nesting is
// capped so hostile input cannot exhaust the stack.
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

  struct ParseError {
    bool tooDeep = false;  // false: the text is not JSON at all
    std::string message;   // one line; a syntax error names its line and column
  };

  // The document, or nullopt with a one-line `error`.
  static std::optional<JsonValue> Parse(std::string_view text, std::string& error);
  // The same with the caller's nesting limit: more than `maxDepth` arrays and objects
  // inside each other is refused ("JSON nested deeper than <maxDepth> levels").
  static std::optional<JsonValue> Parse(std::string_view text, int maxDepth, ParseError& error);
  // Pretty-printed with two-space indents; strings are UTF-8.
  std::string Dump() const;
  // On one line with no spaces, for quoting a value in a message.
  std::string DumpCompact() const;

  Type type() const { return type_; }
  bool IsNull() const { return type_ == Type::Null; }
  bool IsNumber() const { return type_ == Type::Integer || type_ == Type::Real; }
  bool AsBool() const { return bool_; }
  int64_t AsInteger() const { return integer_; }
  double AsReal() const { return real_; }
  // Either kind of number as a double (0 for anything else).
  double AsNumber() const {
    return type_ == Type::Integer ? static_cast<double>(integer_) : type_ == Type::Real ? real_ : 0;
  }
  const std::string& AsString() const { return string_; }
  const std::vector<JsonValue>& Items() const { return items_; }
  // Object members in document order.
  const std::vector<std::pair<std::string, JsonValue>>& Members() const { return members_; }
  const JsonValue* Find(std::string_view key) const;
  // Items of an array or members of an object; 0 for anything else.
  size_t Size() const { return type_ == Type::Array ? items_.size() : type_ == Type::Object ? members_.size() : 0; }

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
