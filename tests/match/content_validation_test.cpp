// Broken content files, each rejected with its own message naming file, record and field.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "match/content_loader.h"
#include "platform/core/json_value.h"

namespace {

using engine::JsonValue;
using Files = std::map<std::string, JsonValue>;

// `Number` and `Whole` build different kinds of JSON number, and the cases depend on it:
// `Number(2.5)` has to reach the whole-number check with its fraction, while `Whole(0)` is quoted
// back in the message as plain "0".
JsonValue Number(double value) { return JsonValue::Real(value); }
JsonValue Whole(int64_t value) { return JsonValue::Integer(value); }
JsonValue Text(std::string value) { return JsonValue::String(std::move(value)); }
JsonValue List(std::vector<JsonValue> items) { return JsonValue::Array(std::move(items)); }
// Takes the bounds as given, without ordering them, because a case needs `MinMax(3, 1)` to come
// out inverted.
JsonValue MinMax(int64_t min, int64_t max) {
  JsonValue range = JsonValue::Object();
  range.Set("min", Whole(min));
  range.Set("max", Whole(max));
  return range;
}

// The document is read-only apart from Set and Push, so an edit rebuilds the path to the
// changed value: `edit` gets a copy and its result goes back in place.
JsonValue Edited(const JsonValue& object, const std::string& key, const std::function<JsonValue(JsonValue)>& edit) {
  // `object` is never touched. The value found under `key` is copied out of it, edited and stored
  // in `copy`, so a caller may assign the result over the very object it passed in, as `EditList`
  // does. A missing key hands `edit` a default-constructed value instead of failing.
  JsonValue copy = object;
  copy.Set(key, edit(object.Find(key) ? *object.Find(key) : JsonValue()));
  return copy;
}
// Builds the object anew member by member, leaving out `key`, since the document offers no
// removal. A key that isn't there gives an equal copy and no error, so a misspelt field name shows
// up only when the expected message fails to appear.
JsonValue Without(const JsonValue& object, const std::string& key) {
  JsonValue copy = JsonValue::Object();
  for (const auto& [name, value] : object.Members())
    if (name != key) copy.Set(name, value);
  return copy;
}
// Edits the items of the list `list` in `file`.
void EditList(Files& files, const char* file, const char* list, const std::function<void(std::vector<JsonValue>&)>& edit) {
  // Three copies are layered here: the items are pulled into a plain vector, `edit` changes that
  // vector, and the new list replaces the old one inside a rebuilt document. If `edit` throws, the
  // assignment never happens and `files` keeps the old document. The lambda may capture by
  // reference because `Edited` calls it before returning.
  files[file] = Edited(files[file], list, [&](JsonValue items) {
    std::vector<JsonValue> copy = items.Items();
    edit(copy);
    // Only the finished vector goes back into the document, so `edit` may freely grow, shrink or
    // reorder it.
    return List(std::move(copy));
  });
}

// The shipped files, parsed, as the starting point of every broken variant.
Files ShippedFiles() {
  // Called afresh by each test that edits files, so no edit leaks from one case into the next.
  // Problems are thrown because the gtest ASSERT macros can't be used in a function that returns a
  // value.
  Files files;
  for (const char* name : {ContentLoader::kCardsFile, ContentLoader::kMeleeAttacksFile,
                           ContentLoader::kRangedAttacksFile, ContentLoader::kProjectilesFile,
                           ContentLoader::kSpellsFile}) {
    // The stream isn't checked after opening. A file that can't be opened adds no characters to
    // `text`, so it reaches `Parse` as an empty string.
    std::ifstream stream(ContentLoader::ContentFolder() + "/" + name);
    std::stringstream text;
    text << stream.rdbuf();
    std::string error;
    auto document = JsonValue::Parse(text.str(), error);
    if (!document) throw std::runtime_error(std::string(name) + ": " + error);
    // The key is the bare file name, without the folder. The edit helpers look documents up under
    // the same constants, and `Texts` passes these keys on to the loader.
    files[name] = std::move(*document);
  }
  return files;
}

// Turns the edited documents back into text, so a broken variant enters the loader through
// `LoadTexts` and is parsed again like real file content.
std::map<std::string, std::string> Texts(const Files& files) {
  std::map<std::string, std::string> texts;
  for (const auto& [name, document] : files) texts[name] = document.Dump();
  return texts;
}

// Edits the record of `list` whose `key` is `name`.
void EditRecord(Files& files, const char* file, const char* list, const char* key, const std::string& name,
                const std::function<JsonValue(JsonValue)>& edit) {
  // `found` guards the tests themselves: if a shipped record were renamed, the edit would match
  // nothing and the case would run on unbroken files. The exception names the missing record
  // instead.
  bool found = false;
  EditList(files, file, list, [&](std::vector<JsonValue>& records) {
    for (JsonValue& record : records) {
      const JsonValue* id = record.Find(key);
      // A record without the key field is skipped, not treated as an error. There is no early
      // exit, so if several records share the name, each of them is edited.
      if (id && id->AsString() == name) {
        // The whole record is replaced by what `edit` returns, so an edit may drop fields or
        // change the key itself, as the unknown card id case does with `cardId`.
        record = edit(record);
        found = true;
      }
    }
  });
  if (!found) throw std::runtime_error("no record " + name);
}
// Sets one field of a record.
std::function<JsonValue(JsonValue)> Field(const std::string& field, JsonValue value) {
  // Captures by value because the returned function outlives the parameters of `Field`. `Set` adds
  // the field when the record lacks it, which is how the unknown field case gets its stray
  // "hitpoints".
  return [field, value](JsonValue record) {
    record.Set(field, value);
    return record;
  };
}
// Appends a second copy of a record.
void Duplicate(Files& files, const char* file, const char* list, const char* key, const std::string& name) {
  EditList(files, file, list, [&](std::vector<JsonValue>& records) {
    for (const JsonValue& record : records) {
      const JsonValue* id = record.Find(key);
      // `record` refers into the vector being grown. `push_back` copes with an argument from its
      // own vector, but the loop must not go on afterwards, since a reallocation leaves its
      // iterators dangling. Returning at once also limits the result to one extra copy.
      if (id && id->AsString() == name) return records.push_back(record);
    }
    // Reached only when no record matched, because a match returns from inside the loop.
    throw std::runtime_error("no record " + name);
  });
}
// Cards are identified by "cardId", while the three kinds of record handled by the helpers below
// go by "name". The wrappers tie file, list and key together so that a case can't mix them up.
void CardRecord(Files& files, const std::string& id, const std::function<JsonValue(JsonValue)>& edit) {
  EditRecord(files, ContentLoader::kCardsFile, "cards", "cardId", id, edit);
}
void Melee(Files& files, const std::string& name, const std::function<JsonValue(JsonValue)>& edit) {
  EditRecord(files, ContentLoader::kMeleeAttacksFile, "meleeAttacks", "name", name, edit);
}
void Ranged(Files& files, const std::string& name, const std::function<JsonValue(JsonValue)>& edit) {
  EditRecord(files, ContentLoader::kRangedAttacksFile, "rangedAttacks", "name", name, edit);
}
void Projectile(Files& files, const std::string& name, const std::function<JsonValue(JsonValue)>& edit) {
  EditRecord(files, ContentLoader::kProjectilesFile, "projectiles", "name", name, edit);
}

// Each line gets its newline and indent in front, so the list starts below the "got:" it is
// appended to. No errors give an empty string.
std::string Join(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) joined += "\n  " + line;
  return joined;
}

// The baseline for the broken cases: unedited files must survive parsing, dumping and loading
// without a single error. If this fails, the cases below can fail for reasons that have nothing to
// do with their edits.
TEST(ContentValidationTest, ShippedFilesPassThroughTheTextPath) {
  ContentLoadResult result = ContentLoader::LoadTexts(Texts(ShippedFiles()), "content");
  EXPECT_TRUE(result.Ok()) << Join(result.errors);
}

// One row of the table. `what` also becomes the test's name once punctuation and spaces are
// replaced, so it has to stay unique after that replacement. `expected` is compared as a complete
// line, so a change of wording in the loader means changing it here too.
struct BrokenCase {
  const char* what;
  std::function<void(Files&)> breakIt;
  std::string expected;  // one of the reported lines
  bool onlyProblem;      // and the only one
};

// Holds no state; it exists to bind the table rows to the test body as parameters.
class BrokenContentTest : public ::testing::TestWithParam<BrokenCase> {};

// Runs one row: fresh shipped files, one deliberate break, then a load from text. Besides the
// message, it demands that a failed load hands out no content at all, so callers can't end up with
// half-validated data.
TEST_P(BrokenContentTest, IsRejectedWithItsOwnMessage) {
  const BrokenCase& c = GetParam();
  Files files = ShippedFiles();
  c.breakIt(files);
  ContentLoadResult result = ContentLoader::LoadTexts(Texts(files), "content");
  EXPECT_FALSE(result.Ok());
  EXPECT_EQ(result.content, nullptr);
  // Whole-line equality, at any position in the list, so the order in which the loader reports
  // problems doesn't matter here.
  const bool found = std::find(result.errors.begin(), result.errors.end(), c.expected) != result.errors.end();
  EXPECT_TRUE(found) << "expected: " << c.expected << "\ngot:" << Join(result.errors);
  // Exactly one error shows that a single mistake doesn't set off follow-up messages. Rows whose
  // edit also disturbs other records pass false and check only that their own line is among those
  // reported.
  if (c.onlyProblem) {
    EXPECT_EQ(result.errors.size(), 1u) << Join(result.errors);
  }
}

// The edits run inside the test body, not while this table is built, so a failing edit fails its
// own case only. Each row should break one rule and keep the others: the windup of 3 is a valid
// positive number but exceeds the cooldown of 2.2, and `minAngle` 45 equals `maxAngle`, which
// shows that the two must differ. A record whose own id or name is unusable is reported by its
// position, as in "record 9".
const BrokenCase kBrokenCases[] = {
    {"unknown field",
     [](Files& f) { CardRecord(f, "Card_Grunt", Field("hitpoints", Whole(5))); },
     "content/cards.json: Card_Grunt: hitpoints: unknown field", true},
    {"unknown top-level field",
     [](Files& f) { f[ContentLoader::kSpellsFile].Set("spell", List({})); },
     "content/spells.json: spell: unknown field", true},
    {"unknown enum name",
     [](Files& f) { CardRecord(f, "Card_Grunt", Field("size", Text("Huge"))); },
     "content/cards.json: Card_Grunt: size: unknown Unit.Size 'Huge' (expected one of Small, Medium, Large, "
     "VeryLarge)",
     true},
    {"unknown card id",
     [](Files& f) { CardRecord(f, "Card_Ogre", Field("cardId", Text("Card_Troll"))); },
     "content/cards.json: record 5: cardId: unknown Card.CardId 'Card_Troll' (expected one of Card_Grunt, "
     "Card_Archer, Card_Giant, Card_Knight, Card_Dragon, Card_Ogre, Card_Horse, Card_C_Archer, Card_C_Ballista, "
     "Card_C_Trebuchet, Card_C_Mage, Card_Mage)",
     false},
    {"dangling attack reference",
     [](Files& f) { CardRecord(f, "Card_Grunt", Field("meleeAttack", Text("GruntAxe"))); },
     "content/cards.json: Card_Grunt: meleeAttack: no melee attack named 'GruntAxe' in melee_attacks.json", true},
    {"dangling projectile reference",
     [](Files& f) { Ranged(f, "ArcherShot", Field("projectileData", Text("FireArrow"))); },
     "content/ranged_attacks.json: ArcherShot: projectileData: no projectile named 'FireArrow' in projectiles.json",
     true},
    {"dangling card reference",
     [](Files& f) {
       // Changes the attacker catalogue as well as the knight. The row passes false for
       // `onlyProblem`, so any lines this first edit causes are tolerated and only the `mountCard`
       // line is required.
       EditList(f, ContentLoader::kCardsFile, "allAttackerCards", [](auto& cards) { cards[0] = Text("Card_Horse"); });
       // "Card_Pony" matches no record in the file, so the knight's mount can't be resolved.
       CardRecord(f, "Card_Knight", Field("mountCard", Text("Card_Pony"))); },
     "content/cards.json: Card_Knight: mountCard: no card 'Card_Pony' in cards.json", false},
    {"duplicate card id",
     [](Files& f) { Duplicate(f, ContentLoader::kCardsFile, "cards", "cardId", "Card_Grunt"); },
     "content/cards.json: Card_Grunt: cardId: duplicate card id", true},
    {"duplicate record name",
     [](Files& f) { Duplicate(f, ContentLoader::kMeleeAttacksFile, "meleeAttacks", "name", "GruntSword"); },
     "content/melee_attacks.json: GruntSword: name: duplicate name", true},
    {"defender without its volley",
     [](Files& f) { CardRecord(f, "Card_C_Ballista", Field("castleAttack", JsonValue())); },
     "content/cards.json: Card_C_Ballista: castleAttack: required: a defender card needs the attack its floor fires",
     true},
    {"card without primary attack",
     [](Files& f) { CardRecord(f, "Card_Ogre", [](JsonValue r) { return Without(r, "meleeAttack"); }); },
     "content/cards.json: Card_Ogre: meleeAttack: required: every card needs a primary melee attack", true},
    {"archer without ranged attack",
     [](Files& f) { CardRecord(f, "Card_Archer", [](JsonValue r) { return Without(r, "rangedAttack"); }); },
     "content/cards.json: Card_Archer: rangedAttack: required: archers shoot", true},
    {"mage without spell",
     [](Files& f) { CardRecord(f, "Card_Mage", [](JsonValue r) { return Without(r, "spellData"); }); },
     "content/cards.json: Card_Mage: spellData: required: mages cast a spell", true},
    {"knight without ride attack",
     [](Files& f) { CardRecord(f, "Card_Knight", Field("specialMeleeAttackArray", List({}))); },
     "content/cards.json: Card_Knight: specialMeleeAttackArray: a Knight card needs a KnightRide entry", true},
    {"giant without stomp",
     [](Files& f) { CardRecord(f, "Card_Giant", [](JsonValue r) { return Without(r, "specialMeleeAttackArray"); }); },
     "content/cards.json: Card_Giant: specialMeleeAttackArray: a Giant card needs a GiantStomp entry", true},
    {"horse without trample",
     [](Files& f) { CardRecord(f, "Card_Horse", Field("specialMeleeAttackArray", List({Text("GiantStomp")}))); },
     "content/cards.json: Card_Horse: specialMeleeAttackArray: a Horse card needs a HorseTrample entry", true},
    {"mount without rider position",
     [](Files& f) { CardRecord(f, "Card_Horse", [](JsonValue r) { return Without(r, "riderPosition"); }); },
     "content/cards.json: Card_Horse: riderPosition: required for a mount: the rider would sit inside it", true},
    {"rider and mount disagree",
     [](Files& f) { CardRecord(f, "Card_Horse", Field("riderCard", Text("Card_Grunt"))); },
     "content/cards.json: Card_Knight: mountCard: Card_Horse does not name this card as its riderCard", false},
    {"flying grunt",
     [](Files& f) { CardRecord(f, "Card_Grunt", Field("flying", JsonValue::Bool(true))); },
     "content/cards.json: Card_Grunt: flying: only Dragon cards fly", true},
    {"dragon that walks",
     [](Files& f) { CardRecord(f, "Card_Dragon", Field("flying", JsonValue::Bool(false))); },
     "content/cards.json: Card_Dragon: flying: a Dragon card must fly", true},
    {"zero hit points",
     [](Files& f) { CardRecord(f, "Card_Grunt", Field("hitPoints", Whole(0))); },
     "content/cards.json: Card_Grunt: hitPoints: must be greater than 0, got 0", true},
    {"negative cooldown",
     [](Files& f) { Melee(f, "GruntSword", Field("attackCooldown", Whole(-1))); },
     "content/melee_attacks.json: GruntSword: attackCooldown: must be greater than 0, got -1", true},
    {"windup longer than cooldown",
     [](Files& f) { Melee(f, "OgreClub", Field("attackWindup", Whole(3))); },
     "content/melee_attacks.json: OgreClub: attackWindup: must not exceed attackCooldown (2.2), got 3", true},
    {"zero summon cooldown",
     [](Files& f) { CardRecord(f, "Card_Archer", Field("groundSummonCooldown", Whole(0))); },
     "content/cards.json: Card_Archer: groundSummonCooldown: must be greater than 0, got 0", true},
    {"min angle not below max angle",
     [](Files& f) { Ranged(f, "BallistaVolley", Field("minAngle", Whole(45))); },
     "content/ranged_attacks.json: BallistaVolley: minAngle: must be below maxAngle, got 45 and 45", true},
    {"squad without rows",
     [](Files& f) { CardRecord(f, "Card_Grunt", Field("squadRows", Whole(0))); },
     "content/cards.json: Card_Grunt: squadRows: must be at least 1, got 0", true},
    {"squad without columns",
     [](Files& f) { CardRecord(f, "Card_Ogre", Field("squadColumns", Whole(-2))); },
     "content/cards.json: Card_Ogre: squadColumns: must be at least 1, got -2", true},
    {"chance above one",
     [](Files& f) { CardRecord(f, "Card_Knight", Field("parryHitChance", Number(1.5))); },
     "content/cards.json: Card_Knight: parryHitChance: is a chance and must lie in [0, 1], got 1.5", true},
    {"chance below zero",
     [](Files& f) { Projectile(f, "CastleBolt", Field("doubleDamageChance", Number(-0.1))); },
     "content/projectiles.json: CastleBolt: doubleDamageChance: is a chance and must lie in [0, 1], got -0.1", true},
    {"range with min above max",
     [](Files& f) { Projectile(f, "CastleArrow", Field("damageToUnitsRange", MinMax(3, 1))); },
     "content/projectiles.json: CastleArrow: damageToUnitsRange: min 3 is above max 1", true},
    {"range written as a list",
     [](Files& f) { Melee(f, "GiantSmash", Field("damageToUnitsRange", List({Whole(8), Whole(14)}))); },
     "content/melee_attacks.json: GiantSmash: damageToUnitsRange: expected { \"min\": number, \"max\": number }",
     true},
    {"number given as text",
     [](Files& f) { CardRecord(f, "Card_Dragon", Field("hitPoints", Text("forty"))); },
     "content/cards.json: Card_Dragon: hitPoints: expected a number, got a string", true},
    {"fractional whole number",
     [](Files& f) { CardRecord(f, "Card_Grunt", Field("squadColumns", Number(2.5))); },
     "content/cards.json: Card_Grunt: squadColumns: expected a whole number, got 2.5", true},
    {"vector of two numbers",
     [](Files& f) { CardRecord(f, "Card_Horse", Field("riderPosition", List({Whole(0), Whole(1)}))); },
     "content/cards.json: Card_Horse: riderPosition: expected an array of 3 numbers [x, y, z], got an array", true},
    {"mana above the cap",
     [](Files& f) { CardRecord(f, "Card_Dragon", Field("manaCost", Whole(11))); },
     "content/cards.json: Card_Dragon: manaCost: must lie in [0, 10] (the mana cap), got 11", true},
    {"shadow on a projectile without one",
     [](Files& f) { Projectile(f, "ArcherArrow", Field("hasShadow", JsonValue::Bool(true))); },
     "content/projectiles.json: ArcherArrow: hasShadow: only CastleRock projectiles have a shadow", true},
    {"melee record typed as ranged",
     [](Files& f) { Melee(f, "MageStaff", Field("attackType", Text("ProjectileRanged"))); },
     "content/melee_attacks.json: MageStaff: attackType: a melee attack must be SingleMelee or AreaMelee", true},
    {"castle mage off floor 3",
     [](Files& f) {
       // Swapping keeps the same defenders in the list, so only their order is wrong. Indices
       // count from 0: the card from position 2 lands on position 3, the floor that needs the
       // spell caster, and the message names it there.
       EditList(f, ContentLoader::kCardsFile, "allDefenderCards", [](auto& cards) { std::swap(cards[2], cards[3]); });
     },
     "content/cards.json: allDefenderCards[3]: Card_C_Trebuchet is not a spell caster; floor 3 must hold the castle "
     "mage (an InstantSpell card)",
     true},
    {"default hand over budget",
     [](Files& f) { CardRecord(f, "Card_Giant", Field("goldCost", Whole(400))); },
     "content/cards.json: allAttackerCards: the default hand (entries 3, 4, 2, 1 with 8, 4, 2, 1 reserves) costs "
     "1200 gold, more than the 1000 gold budget",
     true},
    {"defender in the attacker catalogue",
     [](Files& f) {
       // Appending leaves entries 1 to 4, which make up the default hand, where they were, so the
       // gold budget check stays satisfied. The new entry is reported at index 7, which means
       // seven cards stand before it.
       EditList(f, ContentLoader::kCardsFile, "allAttackerCards", [](auto& cards) { cards.push_back(Text("Card_C_Archer")); });
     },
     "content/cards.json: allAttackerCards[7]: Card_C_Archer is not a Unit card", true},
    {"catalogue too short",
     [](Files& f) {
       // Takes out the entry at index 3 and leaves three cards. The row expects a single error, so
       // the short list must not also be reported as lacking its caster on floor 3.
       EditList(f, ContentLoader::kCardsFile, "allDefenderCards", [](auto& cards) { cards.erase(cards.begin() + 3); });
     },
     "content/cards.json: allDefenderCards: needs at least 4 cards for the default profile, got 3", true},
    {"record without a name",
     [](Files& f) { Melee(f, "DragonClaw", [](JsonValue r) { return Without(r, "name"); }); },
     "content/melee_attacks.json: record 9: name: required: a non-empty string", false},
};

// gtest needs parameterised test names to be non-empty, unique and free of spaces and punctuation.
// "unknown top-level field" becomes "unknown_top_level_field".
INSTANTIATE_TEST_SUITE_P(Cases, BrokenContentTest, ::testing::ValuesIn(kBrokenCases),
                         [](const ::testing::TestParamInfo<BrokenCase>& info) {
                           std::string name = info.param.what;
                           for (char& ch : name) {
                             // The cast matters because `isalnum` is undefined for negative
                             // values, which a plain `char` can hold.
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// Cutting the text in half leaves the outer object unclosed, so the parse must fail wherever the
// cut falls.
TEST(ContentValidationTest, MalformedJsonNamesTheFile) {
  auto texts = Texts(ShippedFiles());
  texts[ContentLoader::kCardsFile].resize(texts[ContentLoader::kCardsFile].size() / 2);
  ContentLoadResult result = ContentLoader::LoadTexts(texts, "content");
  ASSERT_FALSE(result.Ok());
  ASSERT_FALSE(result.errors.empty());
  // `rfind` with position 0 can match only at the start, so this is a prefix check. The parser's
  // own wording after the prefix is left open. Looking at `errors[0]` also requires the parse
  // failure to be reported first.
  EXPECT_EQ(result.errors[0].rfind("content/cards.json: not valid JSON: ", 0), 0u) << result.errors[0];
}

// Numbers beyond a double's range are a parse failure of their own kind in the JSON library;
// they must come out as a problem line like any other malformed text, not end the process.
TEST(ContentValidationTest, NumberTooLargeForADoubleIsMalformedJson) {
  auto texts = Texts(ShippedFiles());
  std::string& melee = texts[ContentLoader::kMeleeAttacksFile];
  // Relies on `Dump` writing the colon directly after the key. Should that formatting change, the
  // assertion below stops the test before the insertion uses a bad position.
  const size_t at = melee.find("\"attackRange\":");
  ASSERT_NE(at, std::string::npos);
  // Inserts right after the colon, so `"attackRange":5` would become `"attackRange": 1e400,
  // "x":5`. The old value moves to a new key and the text stays well formed, which leaves the
  // number, far above a double's limit of about 1.8e308, as the only reason to fail.
  melee.insert(melee.find(':', at) + 1, " 1e400, \"x\":");
  ContentLoadResult result = ContentLoader::LoadTexts(texts, "content");
  ASSERT_FALSE(result.Ok());
  ASSERT_FALSE(result.errors.empty());
  EXPECT_EQ(result.errors[0].rfind("content/melee_attacks.json: not valid JSON: ", 0), 0u) << result.errors[0];
  // The message has to quote the offending number, so that an author can search for it in the
  // file.
  EXPECT_NE(result.errors[0].find("1e400"), std::string::npos) << result.errors[0];
}

TEST(ContentValidationTest, AbsurdNestingIsRejectedNotRecursedInto) {
  auto texts = Texts(ShippedFiles());
  // The brackets balance, so the depth is the only thing wrong with the syntax. A parser that
  // recursed once per level would need 100000 nested calls and could exhaust the stack before
  // reporting anything.
  texts[ContentLoader::kSpellsFile] = std::string(100000, '[') + std::string(100000, ']');
  ContentLoadResult result = ContentLoader::LoadTexts(texts, "content");
  ASSERT_FALSE(result.Ok());
  EXPECT_NE(std::find(result.errors.begin(), result.errors.end(),
                      "content/spells.json: nested more than 32 levels deep"),
            result.errors.end())
      << Join(result.errors);
}

// Each file must get its own line, so the loader may not give up after the first one it can't
// read. The messages carry the folder exactly as it was passed in, followed by a slash and the
// file name.
TEST(ContentValidationTest, MissingFolderReportsEveryFile) {
  ContentLoadResult result = ContentLoader::LoadFolder("/nonexistent/siegeline/content");
  ASSERT_FALSE(result.Ok());
  for (const char* file : {"cards.json", "melee_attacks.json", "ranged_attacks.json", "projectiles.json",
                           "spells.json"}) {
    const std::string line = std::string("/nonexistent/siegeline/content/") + file + ": file is missing or cannot be read";
    EXPECT_NE(std::find(result.errors.begin(), result.errors.end(), line), result.errors.end()) << Join(result.errors);
  }
}

// Three independent mistakes in three different files, each breaking one rule. A count of exactly
// 3 fails both when loading stops at the first bad file, which would give 1, and when a mistake is
// reported twice.
TEST(ContentValidationTest, EveryProblemIsReportedNotOnlyTheFirst) {
  Files files = ShippedFiles();
  CardRecord(files, "Card_Grunt", Field("hitPoints", Whole(-3)));
  Melee(files, "GruntSword", Field("attackRange", Whole(0)));
  Projectile(files, "CastleRock", Field("damageAreaRadius", Whole(-1)));
  ContentLoadResult result = ContentLoader::LoadTexts(Texts(files), "content");
  EXPECT_EQ(result.errors.size(), 3u) << Join(result.errors);
}

}  // namespace
