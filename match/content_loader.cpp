#include "match/content_loader.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "match/content_problems.h"
#include "match/content_validator.h"
#include "match/enum_names.h"
#include "platform/core/log.h"

#ifndef SIEGELINE_CONTENT_DIR
#define SIEGELINE_CONTENT_DIR ""
#endif

using nlohmann::json;

namespace {

const char* JsonKind(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: return "a number";
    default: return "an unsupported value";
  }
}

// A value as written, cut short for a message line.
std::string Shortened(const json& value) {
  std::string text = value.dump();
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return text;
}

// "Unit, Instant, Defender": every enumeration here is numbered densely from 0.
template <typename E>
std::string EnumChoices() {
  std::string choices;
  for (int i = 0; i < 64; ++i) {
    const std::string_view name = ToString(static_cast<E>(i));
    if (name == "Unknown") break;
    if (!choices.empty()) choices += ", ";
    choices += name;
  }
  return choices;
}

// Reads the fields of one record; a field it is not asked for is an unknown field.
class RecordReader {
 public:
  RecordReader(const json& object, ContentProblems& problems, std::string_view file, std::string record)
      : object_(object), problems_(problems), file_(file), record_(std::move(record)) {}

  const std::string& Record() const { return record_; }

  void Float(const char* key, float& out) {
    const json* value = Take(key);
    if (!value) return;
    if (!value->is_number()) return Wrong(key, "a number", *value);
    const double number = value->get<double>();
    if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max()) {
      return Problem(key, "number out of range");
    }
    out = static_cast<float>(number);
  }

  void Int(const char* key, int32_t& out) {
    const json* value = Take(key);
    if (!value) return;
    if (!value->is_number()) return Wrong(key, "a whole number", *value);
    const double number = value->get<double>();
    if (number != std::floor(number)) return Problem(key, "expected a whole number, got " + Shortened(*value));
    if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max()) {
      return Problem(key, "number out of range");
    }
    out = static_cast<int32_t>(number);
  }

  void Bool(const char* key, bool& out) {
    const json* value = Take(key);
    if (!value) return;
    if (!value->is_boolean()) return Wrong(key, "true or false", *value);
    out = value->get<bool>();
  }

  void String(const char* key, std::string& out) {
    const json* value = Take(key);
    if (!value) return;
    if (!value->is_string()) return Wrong(key, "a string", *value);
    out = value->get<std::string>();
  }

  void Vec3(const char* key, engine::Vec3& out) {
    const json* value = Take(key);
    if (!value) return;
    if (!value->is_array() || value->size() != 3) return Wrong(key, "an array of 3 numbers [x, y, z]", *value);
    float xyz[3];
    for (size_t i = 0; i < 3; ++i) {
      const json& element = (*value)[i];
      if (!element.is_number() || !std::isfinite(element.get<double>())) {
        return Problem(key, "expected an array of 3 numbers [x, y, z]");
      }
      xyz[i] = element.get<float>();
    }
    out = engine::Vec3(xyz[0], xyz[1], xyz[2]);
  }

  void Range(const char* key, MinMaxRange& out) {
    const json* value = Take(key);
    if (!value) return;
    if (!value->is_object() || value->size() != 2 || !value->contains("min") || !value->contains("max") ||
        !(*value)["min"].is_number() || !(*value)["max"].is_number() ||
        !std::isfinite((*value)["min"].get<float>()) || !std::isfinite((*value)["max"].get<float>())) {
      return Problem(key, "expected { \"min\": number, \"max\": number }");
    }
    out = MinMaxRange((*value)["min"].get<float>(), (*value)["max"].get<float>());
  }

  template <typename E>
  void Enum(const char* key, const char* enumName, E& out) {
    const json* value = Take(key);
    if (!value) return;
    if (!value->is_string()) return Wrong(key, std::string("a ") + enumName + " name", *value);
    const std::string name = value->get<std::string>();
    if (!FromString(name, out)) {
      Problem(key, "unknown " + std::string(enumName) + " '" + name + "' (expected one of " + EnumChoices<E>() + ")");
    }
  }

  // A reference by name; null or absent means no reference.
  void Ref(const char* key, std::string& name) {
    const json* value = Take(key);
    if (!value || value->is_null()) return;
    if (!value->is_string()) return Wrong(key, "a record name or null", *value);
    name = value->get<std::string>();
    if (name.empty()) Problem(key, "empty reference (use null for none)");
  }

  void RefList(const char* key, std::vector<std::string>& names) {
    const json* value = Take(key);
    if (!value || value->is_null()) return;
    if (!value->is_array()) return Wrong(key, "an array of record names", *value);
    for (const json& element : *value) {
      if (!element.is_string() || element.get<std::string>().empty()) {
        return Problem(key, "expected an array of record names");
      }
      names.push_back(element.get<std::string>());
    }
  }

  void ReportUnknownFields() {
    for (auto it = object_.begin(); it != object_.end(); ++it) {
      if (!used_.count(it.key())) problems_.Add(file_, record_, it.key(), "unknown field");
    }
  }

  void Problem(std::string_view key, const std::string& reason) { problems_.Add(file_, record_, key, reason); }

 private:
  const json* Take(const char* key) {
    used_.insert(key);
    auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
  }

  void Wrong(const char* key, const std::string& expected, const json& got) {
    Problem(key, "expected " + expected + ", got " + JsonKind(got));
  }

  const json& object_;
  ContentProblems& problems_;
  std::string_view file_;
  std::string record_;
  std::set<std::string> used_;
};

// The names a record uses for other records, resolved once every file is read.
struct CardLinks {
  Card* card;
  std::string record;
  std::string castleAttack, meleeAttack, rangedAttack, spellData, deathAttack, riderCard, mountCard;
  std::vector<std::string> specialMeleeAttackArray, specialRangedAttackArray;
};

struct RangedLinks {
  AttackDataRanged* attack;
  std::string record;
  std::string projectileData;
};

// Parses one file and returns its record array under `topKey`, or null after reporting why.
// `extraKeys` are the other top-level keys the file may hold.
const json* OpenFile(const std::map<std::string, std::string>& files, const char* file, const char* topKey,
                     const std::set<std::string>& extraKeys, ContentProblems& problems, json& document) {
  auto text = files.find(file);
  if (text == files.end()) {
    problems.Add(file, "", "", "file is missing or cannot be read");
    return nullptr;
  }
  // Content is a few levels deep; a limit keeps absurd nesting from exhausting the stack in
  // the code that walks the document.
  constexpr int kMaxDepth = 32;
  struct TooDeep {};
  try {
    document = json::parse(text->second, [](int depth, json::parse_event_t, json&) {
      if (depth > kMaxDepth) throw TooDeep{};
      return true;
    });
  } catch (const json::parse_error& error) {
    problems.Add(file, "", "", std::string("not valid JSON: ") + error.what());
    return nullptr;
  } catch (const TooDeep&) {
    problems.Add(file, "", "", "nested more than " + std::to_string(kMaxDepth) + " levels deep");
    return nullptr;
  }
  if (!document.is_object()) {
    problems.Add(file, "", "", std::string("expected an object with \"") + topKey + "\", got " + JsonKind(document));
    return nullptr;
  }
  for (auto it = document.begin(); it != document.end(); ++it) {
    if (it.key() != topKey && !extraKeys.count(it.key())) problems.Add(file, "", it.key(), "unknown field");
  }
  auto records = document.find(topKey);
  if (records == document.end() || !records->is_array()) {
    problems.Add(file, "", topKey, "expected an array of records");
    return nullptr;
  }
  return &*records;
}

// Common part of named records: the name is required and unique within its file.
template <typename T>
bool ReadName(const json& record, size_t index, const char* file, ContentProblems& problems,
              std::map<std::string, const T*, std::less<>>& byName, std::string& name) {
  const std::string label = "record " + std::to_string(index);
  if (!record.is_object()) {
    problems.Add(file, label, "", std::string("expected an object, got ") + JsonKind(record));
    return false;
  }
  auto it = record.find("name");
  if (it == record.end() || !it->is_string() || it->get<std::string>().empty()) {
    problems.Add(file, label, "name", "required: a non-empty string");
    return false;
  }
  name = it->get<std::string>();
  if (byName.count(name)) {
    problems.Add(file, name, "name", "duplicate name");
    return false;
  }
  return true;
}

void ReadAttackBase(RecordReader& reader, AttackDataBase& attack) {
  reader.Enum("specialAttackId", "Card.SpecialAttackId", attack.specialAttackId);
  reader.Enum("attackType", "Card.AttackType", attack.attackType);
  reader.Float("attackRange", attack.attackRange);
  reader.Float("attackCooldown", attack.attackCooldown);
  reader.Float("attackWindup", attack.attackWindup);
  reader.Bool("alwaysCheckForNewTarget", attack.alwaysCheckForNewTarget);
  reader.Bool("friendlyFire", attack.friendlyFire);
}

}  // namespace

class GameContentBuilder {
 public:
  GameContentBuilder(GameContent& content, ContentProblems& problems) : content_(content), problems_(problems) {}

  void Projectiles(const json& records) {
    const char* file = ContentLoader::kProjectilesFile;
    for (size_t i = 0; i < records.size(); ++i) {
      std::string name;
      if (!ReadName(records[i], i, file, problems_, content_.projectilesByName_, name)) continue;
      ProjectileData& data = content_.projectiles_.emplace_back();
      RecordReader reader(records[i], problems_, file, name);
      reader.String("name", name);
      reader.Enum("projectileId", "Projectile.Id", data.projectileId);
      reader.Range("damageToUnitsRange", data.damageToUnitsRange);
      reader.Range("damageToCastleRange", data.damageToCastleRange);
      reader.Float("doubleDamageChance", data.doubleDamageChance);
      reader.Bool("isParryable", data.isParryable);
      reader.Float("damageAreaRadius", data.damageAreaRadius);
      reader.Bool("hasShadow", data.hasShadow);
      reader.ReportUnknownFields();
      Register(content_.projectilesByName_, name, &data);
    }
  }

  void Spells(const json& records) {
    const char* file = ContentLoader::kSpellsFile;
    for (size_t i = 0; i < records.size(); ++i) {
      std::string name;
      if (!ReadName(records[i], i, file, problems_, content_.spellsByName_, name)) continue;
      SpellData& data = content_.spells_.emplace_back();
      RecordReader reader(records[i], problems_, file, name);
      reader.String("name", name);
      reader.Enum("id", "Spell.Id", data.id);
      reader.String("template", data.template_);
      reader.Float("castingTime", data.castingTime);
      reader.Float("cooldownTime", data.cooldownTime);
      reader.Float("spellDuration", data.spellDuration);
      reader.ReportUnknownFields();
      Register(content_.spellsByName_, name, &data);
    }
  }

  void MeleeAttacks(const json& records) {
    const char* file = ContentLoader::kMeleeAttacksFile;
    for (size_t i = 0; i < records.size(); ++i) {
      std::string name;
      if (!ReadName(records[i], i, file, problems_, content_.meleeByName_, name)) continue;
      AttackDataMelee& data = content_.meleeAttacks_.emplace_back();
      RecordReader reader(records[i], problems_, file, name);
      reader.String("name", name);
      ReadAttackBase(reader, data);
      reader.Range("damageToUnitsRange", data.damageToUnitsRange);
      reader.Vec3("areaSize", data.areaSize);
      reader.Bool("areaCenterAtUnit", data.areaCenterAtUnit);
      reader.ReportUnknownFields();
      Register(content_.meleeByName_, name, &data);
    }
  }

  void RangedAttacks(const json& records) {
    const char* file = ContentLoader::kRangedAttacksFile;
    for (size_t i = 0; i < records.size(); ++i) {
      std::string name;
      if (!ReadName(records[i], i, file, problems_, content_.rangedByName_, name)) continue;
      AttackDataRanged& data = content_.rangedAttacks_.emplace_back();
      RangedLinks& links = rangedLinks_.emplace_back(RangedLinks{&data, name, {}});
      RecordReader reader(records[i], problems_, file, name);
      reader.String("name", name);
      ReadAttackBase(reader, data);
      reader.Ref("projectileData", links.projectileData);
      reader.Int("projectileAmount", data.projectileAmount);
      reader.Vec3("shootPositionOffset", data.shootPositionOffset);
      reader.Float("projectileVelocity", data.projectileVelocity);
      reader.Float("projectileSpread", data.projectileSpread);
      reader.Bool("useLowTrajectory", data.useLowTrajectory);
      reader.Float("minAngle", data.minAngle);
      reader.Float("maxAngle", data.maxAngle);
      reader.ReportUnknownFields();
      Register(content_.rangedByName_, name, &data);
    }
  }

  void Cards(const json& records) {
    const char* file = ContentLoader::kCardsFile;
    std::set<Card::CardId> seen;
    for (size_t i = 0; i < records.size(); ++i) {
      const json& record = records[i];
      const std::string label = "record " + std::to_string(i);
      if (!record.is_object()) {
        problems_.Add(file, label, "", std::string("expected an object, got ") + JsonKind(record));
        continue;
      }
      auto idField = record.find("cardId");
      Card::CardId id{};
      if (idField == record.end() || !idField->is_string()) {
        problems_.Add(file, label, "cardId", "required: a Card.CardId name");
        continue;
      }
      if (!FromString(idField->get<std::string>(), id)) {
        problems_.Add(file, label, "cardId",
                      "unknown Card.CardId '" + idField->get<std::string>() + "' (expected one of " +
                          EnumChoices<Card::CardId>() + ")");
        continue;
      }
      const std::string name = ToString(id);
      if (!seen.insert(id).second) {
        problems_.Add(file, name, "cardId", "duplicate card id");
        continue;
      }
      Card& card = content_.cards_.emplace_back();
      card.cardId = id;
      CardLinks& links = cardLinks_.emplace_back();
      links.card = &card;
      links.record = name;
      RecordReader reader(record, problems_, file, name);
      reader.Enum("cardId", "Card.CardId", card.cardId);
      reader.Enum("type", "Card.Type", card.type);
      reader.String("sprite", card.sprite);
      reader.Enum("rarity", "Card.Rarity", card.rarity);
      reader.Int("manaCost", card.manaCost);
      reader.Enum("unitId", "Unit.Id", card.unitId);
      reader.String("template", card.template_);
      reader.Enum("size", "Unit.Size", card.size);
      reader.Int("goldCost", card.goldCost);
      reader.Float("hitPoints", card.hitPoints);
      reader.Float("armorPoints", card.armorPoints);
      reader.Bool("showHealthBar", card.showHealthBar);
      reader.Enum("firingMode", "Player.FiringMode", card.firingMode);
      reader.Enum("cooldownMode", "Card.CooldownMode", card.cooldownMode);
      reader.Ref("castleAttack", links.castleAttack);
      reader.Float("castleSpawnRate", card.castleSpawnRate);
      reader.Int("squadRows", card.squadRows);
      reader.Int("squadColumns", card.squadColumns);
      reader.Float("groundSummonCooldown", card.groundSummonCooldown);
      reader.Enum("targetingMode", "Card.TargetingMode", card.targetingMode);
      reader.Float("attackHitChance", card.attackHitChance);
      reader.Float("parryHitChance", card.parryHitChance);
      reader.Float("targetCheckRange", card.targetCheckRange);
      reader.Float("castleDamage", card.castleDamage);
      reader.Float("movementSpeed", card.movementSpeed);
      reader.Bool("flying", card.flying);
      reader.Ref("meleeAttack", links.meleeAttack);
      reader.Ref("rangedAttack", links.rangedAttack);
      reader.RefList("specialMeleeAttackArray", links.specialMeleeAttackArray);
      reader.RefList("specialRangedAttackArray", links.specialRangedAttackArray);
      reader.Ref("spellData", links.spellData);
      reader.Bool("zAxisDeath", card.zAxisDeath);
      reader.Bool("dummyAnimations", card.dummyAnimations);
      reader.Bool("useDeathMesh", card.useDeathMesh);
      reader.Ref("deathAttack", links.deathAttack);
      reader.Ref("riderCard", links.riderCard);
      reader.Vec3("riderPosition", card.riderPosition);
      reader.Ref("mountCard", links.mountCard);
      reader.Int("handIndex", card.handIndex);
      reader.ReportUnknownFields();
      content_.cardList_.push_back(&card);
      content_.names_[&card] = name;
    }
  }

  void Catalogue(const json& document, const char* key, std::vector<const Card*>& out) {
    const char* file = ContentLoader::kCardsFile;
    auto list = document.find(key);
    if (list == document.end()) {
      problems_.Add(file, "", key, "required: an array of card ids");
      return;
    }
    if (!list->is_array()) {
      problems_.Add(file, "", key, std::string("expected an array of card ids, got ") + JsonKind(*list));
      return;
    }
    for (size_t i = 0; i < list->size(); ++i) {
      const json& entry = (*list)[i];
      const std::string field = std::string(key) + "[" + std::to_string(i) + "]";
      Card::CardId id{};
      if (!entry.is_string() || !FromString(entry.get<std::string>(), id)) {
        problems_.Add(file, "", field, "unknown Card.CardId " + Shortened(entry));
        continue;
      }
      const Card* card = content_.GetCard(id);
      if (!card) {
        problems_.Add(file, "", field, "no card '" + entry.get<std::string>() + "' in " + file);
        continue;
      }
      out.push_back(card);
    }
  }

  void ResolveLinks() {
    for (RangedLinks& links : rangedLinks_) {
      links.attack->projectileData = Resolve(content_.projectilesByName_, ContentLoader::kRangedAttacksFile,
                                             links.record, "projectileData", links.projectileData,
                                             "projectile", ContentLoader::kProjectilesFile);
    }
    const char* file = ContentLoader::kCardsFile;
    for (CardLinks& links : cardLinks_) {
      Card& card = *links.card;
      card.castleAttack = Resolve(content_.rangedByName_, file, links.record, "castleAttack", links.castleAttack,
                                  "ranged attack", ContentLoader::kRangedAttacksFile);
      card.meleeAttack = Resolve(content_.meleeByName_, file, links.record, "meleeAttack", links.meleeAttack,
                                 "melee attack", ContentLoader::kMeleeAttacksFile);
      card.rangedAttack = Resolve(content_.rangedByName_, file, links.record, "rangedAttack", links.rangedAttack,
                                  "ranged attack", ContentLoader::kRangedAttacksFile);
      card.spellData = Resolve(content_.spellsByName_, file, links.record, "spellData", links.spellData, "spell",
                               ContentLoader::kSpellsFile);
      card.deathAttack = Resolve(content_.rangedByName_, file, links.record, "deathAttack", links.deathAttack,
                                 "ranged attack", ContentLoader::kRangedAttacksFile);
      for (const std::string& name : links.specialMeleeAttackArray) {
        const AttackDataMelee* attack = Resolve(content_.meleeByName_, file, links.record, "specialMeleeAttackArray",
                                                name, "melee attack", ContentLoader::kMeleeAttacksFile);
        if (attack) card.specialMeleeAttackArray.push_back(attack);
      }
      for (const std::string& name : links.specialRangedAttackArray) {
        const AttackDataRanged* attack =
            Resolve(content_.rangedByName_, file, links.record, "specialRangedAttackArray", name, "ranged attack",
                    ContentLoader::kRangedAttacksFile);
        if (attack) card.specialRangedAttackArray.push_back(attack);
      }
      card.riderCard = ResolveCard(links.record, "riderCard", links.riderCard);
      card.mountCard = ResolveCard(links.record, "mountCard", links.mountCard);
    }
  }

 private:
  template <typename T>
  void Register(std::map<std::string, const T*, std::less<>>& byName, const std::string& name, const T* record) {
    byName.emplace(name, record);
    content_.names_[record] = name;
  }

  template <typename T>
  const T* Resolve(const std::map<std::string, const T*, std::less<>>& byName, const char* file,
                   const std::string& record, const char* field, const std::string& name, const char* kind,
                   const char* targetFile) {
    if (name.empty()) return nullptr;
    auto it = byName.find(name);
    if (it != byName.end()) return it->second;
    problems_.Add(file, record, field, std::string("no ") + kind + " named '" + name + "' in " + targetFile);
    return nullptr;
  }

  const Card* ResolveCard(const std::string& record, const char* field, const std::string& name) {
    if (name.empty()) return nullptr;
    Card::CardId id{};
    const Card* card = FromString(name, id) ? content_.GetCard(id) : nullptr;
    if (!card) problems_.Add(ContentLoader::kCardsFile, record, field, "no card '" + name + "' in cards.json");
    return card;
  }

  GameContent& content_;
  ContentProblems& problems_;
  std::deque<CardLinks> cardLinks_;
  std::deque<RangedLinks> rangedLinks_;
};

namespace {

bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) return false;
  std::ostringstream buffer;
  buffer << stream.rdbuf();
  text = buffer.str();
  return !stream.bad();
}

}  // namespace

std::string ContentLoader::ContentFolder() {
  const char* fromEnvironment = std::getenv("SIEGELINE_CONTENT");
  if (fromEnvironment && *fromEnvironment) return fromEnvironment;
  // The build's own source tree, unless the binary has been moved away from it.
  std::error_code error;
  if (*SIEGELINE_CONTENT_DIR && std::filesystem::is_directory(SIEGELINE_CONTENT_DIR, error)) {
    return SIEGELINE_CONTENT_DIR;
  }
  return "./content";
}

ContentLoadResult ContentLoader::LoadFolder(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const char* file : {kCardsFile, kMeleeAttacksFile, kRangedAttacksFile, kProjectilesFile, kSpellsFile}) {
    std::string text;
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += file;
    if (ReadFile(path, text)) files.emplace(file, std::move(text));
  }
  return LoadTexts(files, folder);
}

ContentLoadResult ContentLoader::LoadTexts(const std::map<std::string, std::string>& files,
                                           const std::string& folder) {
  ContentProblems problems(folder);
  auto content = std::make_shared<GameContent>();
  content->folder_ = folder;
  GameContentBuilder builder(*content, problems);

  // Referenced kinds first, so that names resolve whatever order the files came in.
  json projectiles, spells, melee, ranged, cards;
  if (const json* records = OpenFile(files, kProjectilesFile, "projectiles", {}, problems, projectiles)) {
    builder.Projectiles(*records);
  }
  if (const json* records = OpenFile(files, kSpellsFile, "spells", {}, problems, spells)) builder.Spells(*records);
  if (const json* records = OpenFile(files, kMeleeAttacksFile, "meleeAttacks", {}, problems, melee)) {
    builder.MeleeAttacks(*records);
  }
  if (const json* records = OpenFile(files, kRangedAttacksFile, "rangedAttacks", {}, problems, ranged)) {
    builder.RangedAttacks(*records);
  }
  if (const json* records =
          OpenFile(files, kCardsFile, "cards", {"allAttackerCards", "allDefenderCards"}, problems, cards)) {
    builder.Cards(*records);
    builder.Catalogue(cards, "allAttackerCards", content->allAttackerCards_);
    builder.Catalogue(cards, "allDefenderCards", content->allDefenderCards_);
  }
  builder.ResolveLinks();
  ContentValidator::Validate(*content, problems);

  ContentLoadResult result;
  if (problems.Empty()) {
    result.content = std::move(content);
  } else {
    result.errors = problems.TakeLines();
  }
  return result;
}

std::shared_ptr<const GameContent> ContentLoader::Shared() {
  static std::once_flag once;
  static std::shared_ptr<const GameContent> shared;
  std::call_once(once, [] {
    const std::string folder = ContentFolder();
    ContentLoadResult result = LoadFolder(folder);
    if (result.Ok()) {
      shared = std::move(result.content);
      return;
    }
    for (const std::string& line : result.errors) engine::Log::Error(line);
    engine::Log::Error("Content is not valid, the game cannot start");
  });
  return shared;
}
