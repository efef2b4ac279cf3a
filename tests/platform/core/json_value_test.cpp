/*
 * Checks how JSON text is parsed into values, looked up and written back. Parse comes in two
 * forms: one takes the caller's depth limit and fills a ParseError that tells excessive nesting
 * from bad syntax, the other uses kMaxDepth and gives only a text. The tests on content assert
 * that parsing succeeded before they look into the document.
 */
#include "platform/core/json_value.h"

#include <gtest/gtest.h>

#include <string>

using engine::JsonValue;

namespace {

// Nested(3) is "[[[]]]": valid JSON, exactly that many levels deep.
std::string Nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

}  // namespace

TEST(JsonValue, NestingLimitIsTheCallersAndSaysWhichFailure) {
  JsonValue::ParseError error;
  EXPECT_TRUE(JsonValue::Parse(Nested(3), 3, error)) << error.message;
  // Three arrays with an object inside nest four deep, exactly the limit given.
  EXPECT_TRUE(JsonValue::Parse("[[[1, {}]]]", 4, error)) << error.message;

  EXPECT_FALSE(JsonValue::Parse(Nested(4), 3, error));
  EXPECT_TRUE(error.tooDeep);
  EXPECT_EQ(error.message, "JSON nested deeper than 3 levels");

  // Far past the limit the parse stops early rather than recursing through the whole text.
  EXPECT_FALSE(JsonValue::Parse(Nested(200000), 32, error));
  EXPECT_TRUE(error.tooDeep);

  std::string text;
  EXPECT_FALSE(JsonValue::Parse(Nested(JsonValue::kMaxDepth + 1), text));
  EXPECT_EQ(text, "JSON nested deeper than 64 levels");
  EXPECT_TRUE(JsonValue::Parse(Nested(JsonValue::kMaxDepth), text)) << text;
}

TEST(JsonValue, SyntaxErrorsNameTheirPosition) {
  // The cases cover an unclosed object, a trailing comma, a missing colon, text after the value, a
  // byte that is not valid UTF-8, and empty input.
  const char* cases[] = {"{", "[1,]", "{\"a\" 1}", "[1] 2", "\"\xff\"", ""};
  for (const char* text : cases) {
    JsonValue::ParseError error;
    // Set beforehand to prove that a failing parse resets the flag rather than leaving an earlier
    // result in it.
    error.tooDeep = true;
    EXPECT_FALSE(JsonValue::Parse(text, JsonValue::kMaxDepth, error)) << text;
    EXPECT_FALSE(error.tooDeep) << text;
    EXPECT_NE(error.message.find("line 1, column"), std::string::npos) << text << " -> " << error.message;
  }
  // A syntax error before the limit is reached is reported as such, and the other way round.
  JsonValue::ParseError error;
  // Whichever fault comes first in the text wins. Here the x stands at depth 2, before the limit
  // of 5; below, the sixth bracket breaks the limit long before the trailing x.
  EXPECT_FALSE(JsonValue::Parse("[[x" + Nested(10), 5, error));
  EXPECT_FALSE(error.tooDeep) << error.message;
  EXPECT_FALSE(JsonValue::Parse(Nested(10) + "x", 5, error));
  EXPECT_TRUE(error.tooDeep) << error.message;
}

TEST(JsonValue, NumbersKeepTheirKind) {
  std::string error;
  // The way a number is written decides its kind: 1e2 is whole but becomes a real because of its
  // exponent.
  const auto doc = JsonValue::Parse(R"({"i": -3, "r": 2.5, "e": 1e2, "big": 18446744073709551615, "s": "7"})", error);
  ASSERT_TRUE(doc) << error;
  struct Case {
    const char* key;
    JsonValue::Type type;
    double number;
  };
  const Case cases[] = {
      {"i", JsonValue::Type::Integer, -3},
      {"r", JsonValue::Type::Real, 2.5},
      {"e", JsonValue::Type::Real, 100},
      // Too large for a signed 64-bit integer: kept as a real rather than wrapped.
      {"big", JsonValue::Type::Real, 18446744073709551615.0},
  };
  for (const Case& c : cases) {
    const JsonValue* value = doc->Find(c.key);
    ASSERT_NE(value, nullptr) << c.key;
    EXPECT_EQ(value->type(), c.type) << c.key;
    EXPECT_TRUE(value->IsNumber()) << c.key;
    // Exact equality holds even for "big", since text and literal both round to the same double,
    // 2^64.
    EXPECT_EQ(value->AsNumber(), c.number) << c.key;
  }
  EXPECT_EQ(doc->Find("i")->AsInteger(), -3);
  EXPECT_FALSE(doc->Find("s")->IsNumber());
  // A string is not converted, even when it holds digits. The 0 looks like a real zero, so callers
  // need IsNumber() to tell them apart.
  EXPECT_EQ(doc->Find("s")->AsNumber(), 0);
}

TEST(JsonValue, MembersKeepDocumentOrderAndTheLastDuplicateWins) {
  std::string error;
  const auto doc = JsonValue::Parse(R"({"b": 1, "a": [true, null], "b": 2})", error);
  ASSERT_TRUE(doc) << error;
  ASSERT_EQ(doc->Size(), 2u);
  // A repeated key keeps its first position but takes the last value, so "b" stays ahead of "a"
  // and holds 2.
  EXPECT_EQ(doc->Members()[0].first, "b");
  EXPECT_EQ(doc->Find("b")->AsInteger(), 2);
  EXPECT_EQ(doc->Find("a")->Size(), 2u);
  // A number has no elements, so its size is 0.
  EXPECT_EQ(doc->Find("b")->Size(), 0u);
  EXPECT_EQ(doc->DumpCompact(), R"({"b":2,"a":[true,null]})");
  EXPECT_EQ(doc->Dump(), "{\n  \"b\": 2,\n  \"a\": [\n    true,\n    null\n  ]\n}");
}
