#include "app/save_tool/save_tool.h"

#include <climits>
#include <iostream>
#include <iterator>
#include <optional>
#include <string_view>

#include "match/enum_names.h"
#include "platform/core/log.h"
#include "platform/core/json_value.h"
#include "platform/save/storage.h"
#include "profiles/profile_codec.h"

using engine::JsonValue;

namespace {

constexpr char kUsage[] =
    "Usage: siegeline-save show FILE\n"
    "       siegeline-save write FILE < FILE.json\n"
    "\n"
    "Shows or writes one of the game's save files: a side's profile (profile0.dat,\n"
    "profile1.dat) or the campaign progress (campaignProfile.dat). They live in\n"
    "$SIEGELINE_DATA_DIR, else $XDG_DATA_HOME/siegeline, else ~/.local/share/siegeline.\n"
    "\n"
    "  show FILE    print the file's content as JSON and exit 0; if the file cannot be\n"
    "               read, print why and exit 1. The file is only read.\n"
    "  write FILE   read JSON as printed by show from standard input and write FILE with\n"
    "               the game's writer. The old file is replaced only once the new one is\n"
    "               complete on disk; on any error nothing is written and the exit code is 1.\n"
    "\n"
    "A profile:  {\"type\": \"Profile\",\n"
    "             \"attackerLoadout\": [{\"id\": 3, \"name\": \"Card_Knight\"}, ...4 cards],\n"
    "             \"defenderLoadout\": [...4 cards], \"attackerAmounts\": [8, 4, 2, 1],\n"
    "             \"playerName\": \"Ann\" or null}\n"
    "  A card may also be given as its number (3) or its name (\"Card_Knight\"). show adds\n"
    "  \"valid\": whether the game accepts the profile (4 entries in each array); write\n"
    "  ignores it and warns when the game would fall back to the default profile.\n"
    "A campaign: {\"type\": \"CampaignProfile\", \"missionsCompleted\": 36}\n";

constexpr size_t kMaxInputBytes = 1 << 20;

JsonValue CardJson(Card::CardId id) {
  JsonValue card = JsonValue::Object();
  card.Set("id", JsonValue::Integer(static_cast<uint8_t>(id)));
  const std::string_view name = ToString(id);
  card.Set("name", name == "Unknown" ? JsonValue() : JsonValue::String(std::string(name)));
  return card;
}

JsonValue ProfileJson(const Profile& p) {
  JsonValue json = JsonValue::Object();
  json.Set("type", JsonValue::String("Profile"));
  JsonValue attackers = JsonValue::Array(), defenders = JsonValue::Array(), amounts = JsonValue::Array();
  for (Card::CardId id : p.attackerLoadout) attackers.Push(CardJson(id));
  for (Card::CardId id : p.defenderLoadout) defenders.Push(CardJson(id));
  for (int32_t amount : p.attackerAmounts) amounts.Push(JsonValue::Integer(amount));
  json.Set("attackerLoadout", std::move(attackers));
  json.Set("defenderLoadout", std::move(defenders));
  json.Set("attackerAmounts", std::move(amounts));
  json.Set("playerName", p.playerName ? JsonValue::String(*p.playerName) : JsonValue());
  json.Set("valid", JsonValue::Bool(p.IsValid()));
  return json;
}

JsonValue CampaignJson(const CampaignProfile& c) {
  JsonValue json = JsonValue::Object();
  json.Set("type", JsonValue::String("CampaignProfile"));
  json.Set("missionsCompleted", JsonValue::Integer(c.missionsCompleted));
  return json;
}

bool Int32From(const JsonValue& value, int32_t& out) {
  if (value.type() != JsonValue::Type::Integer || value.AsInteger() < INT32_MIN || value.AsInteger() > INT32_MAX)
    return false;
  out = static_cast<int32_t>(value.AsInteger());
  return true;
}

bool CardFrom(const JsonValue& value, Card::CardId& out, std::string& error) {
  const JsonValue* number = &value;
  const JsonValue* name = &value;
  if (value.type() == JsonValue::Type::Object) {
    for (const auto& [key, item] : value.Members())
      if (key != "id" && key != "name") return error = "a card has an unknown key \"" + key + "\"", false;
    number = value.Find("id");
    name = value.Find("name");
    if (name && name->IsNull()) name = nullptr;  // as show prints an id without a name
    if (!number && !name) return error = "a card needs an \"id\" or a \"name\"", false;
  } else if (value.type() == JsonValue::Type::Integer) {
    name = nullptr;
  } else {
    number = nullptr;
  }
  std::optional<Card::CardId> fromNumber, fromName;
  if (number) {
    if (number->type() != JsonValue::Type::Integer || number->AsInteger() < 0 || number->AsInteger() > 255)
      return error = "a card id must be a whole number from 0 to 255", false;
    fromNumber = static_cast<Card::CardId>(number->AsInteger());
  }
  if (name) {
    Card::CardId id{};
    if (name->type() != JsonValue::Type::String || !FromString(name->AsString(), id))
      return error = "unknown card name " + (name->type() == JsonValue::Type::String ? "\"" + name->AsString() + "\"" : name->Dump()),
             false;
    fromName = id;
  }
  if (fromNumber && fromName && *fromNumber != *fromName)
    return error = "card id " + std::to_string(static_cast<int>(*fromNumber)) + " is not " + name->AsString(), false;
  out = fromNumber ? *fromNumber : *fromName;
  return true;
}

bool LoadoutFrom(const JsonValue& json, const char* key, std::vector<Card::CardId>& out, std::string& error) {
  const JsonValue* list = json.Find(key);
  if (!list || list->type() != JsonValue::Type::Array) return error = std::string(key) + " must be a list of cards", false;
  for (const JsonValue& item : list->Items()) {
    Card::CardId id{};
    if (!CardFrom(item, id, error)) return error = std::string(key) + ": " + error, false;
    out.push_back(id);
  }
  return true;
}

bool ProfileFrom(const JsonValue& json, Profile& p, std::string& error) {
  for (const auto& [key, item] : json.Members())
    if (key != "type" && key != "attackerLoadout" && key != "defenderLoadout" && key != "attackerAmounts" &&
        key != "playerName" && key != "valid")
      return error = "a profile has no field \"" + key + "\"", false;
  p = Profile{};
  if (!LoadoutFrom(json, "attackerLoadout", p.attackerLoadout, error) ||
      !LoadoutFrom(json, "defenderLoadout", p.defenderLoadout, error))
    return false;
  const JsonValue* amounts = json.Find("attackerAmounts");
  if (!amounts || amounts->type() != JsonValue::Type::Array)
    return error = "attackerAmounts must be a list of whole numbers", false;
  for (const JsonValue& item : amounts->Items()) {
    int32_t amount = 0;
    if (!Int32From(item, amount)) return error = "attackerAmounts must hold 32-bit whole numbers", false;
    p.attackerAmounts.push_back(amount);
  }
  const JsonValue* name = json.Find("playerName");
  if (!name) {
    p.playerName = std::string();
  } else if (name->IsNull()) {
    p.playerName.reset();
  } else if (name->type() == JsonValue::Type::String) {
    p.playerName = name->AsString();
  } else {
    return error = "playerName must be a string or null", false;
  }
  return true;
}

bool CampaignFrom(const JsonValue& json, CampaignProfile& c, std::string& error) {
  for (const auto& [key, item] : json.Members())
    if (key != "type" && key != "missionsCompleted") return error = "a campaign profile has no field \"" + key + "\"", false;
  const JsonValue* missions = json.Find("missionsCompleted");
  if (!missions || !Int32From(*missions, c.missionsCompleted))
    return error = "missionsCompleted must be a 32-bit whole number", false;
  return true;
}

int Show(const std::string& file, std::ostream& out, std::ostream& err) {
  const auto bytes = engine::Storage::ReadAll(file);
  if (!bytes) return 1;  // the reason is on the log
  const auto profile = ProfileCodec::DecodeProfile(*bytes);
  if (profile.ok) {
    out << ProfileJson(profile.record).Dump() << "\n";
    return 0;
  }
  const auto campaign = ProfileCodec::DecodeCampaignProfile(*bytes);
  if (campaign.ok) {
    out << CampaignJson(campaign.record).Dump() << "\n";
    return 0;
  }
  // A campaign file that fails its own checks explains itself better than "not a Profile".
  const bool campaignClass = campaign.error.find("not a CampaignProfile") == std::string::npos &&
                             profile.error.find("not a Profile") != std::string::npos;
  err << file << ": " << (campaignClass ? campaign.error : profile.error) << "\n";
  return 1;
}

int Write(const std::string& file, std::istream& in, std::ostream& out, std::ostream& err) {
  std::string text;
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxInputBytes) {
      err << "the input is larger than " << kMaxInputBytes << " bytes; nothing written\n";
      return 1;
    }
  }
  std::string error;
  const auto json = JsonValue::Parse(text, error);
  if (!json) {
    err << "the input is not valid JSON: " << error << "; nothing written\n";
    return 1;
  }
  if (json->type() != JsonValue::Type::Object) {
    err << "the input must be a JSON object; nothing written\n";
    return 1;
  }
  std::string type;
  if (const JsonValue* t = json->Find("type")) {
    if (t->type() != JsonValue::Type::String || (t->AsString() != "Profile" && t->AsString() != "CampaignProfile")) {
      err << "\"type\" must be \"Profile\" or \"CampaignProfile\"; nothing written\n";
      return 1;
    }
    type = t->AsString();
  } else {
    type = json->Find("missionsCompleted") ? "CampaignProfile" : "Profile";
  }
  std::vector<uint8_t> bytes;
  if (type == "Profile") {
    Profile profile;
    if (!ProfileFrom(*json, profile, error)) {
      err << error << "; nothing written\n";
      return 1;
    }
    if (!profile.IsValid())
      err << "warning: the game will not accept this profile and will use the default one: "
             "attackerLoadout, defenderLoadout and attackerAmounts need 4 entries each\n";
    bytes = ProfileCodec::EncodeProfile(profile);
  } else {
    CampaignProfile campaign;
    if (!CampaignFrom(*json, campaign, error)) {
      err << error << "; nothing written\n";
      return 1;
    }
    bytes = ProfileCodec::EncodeCampaignProfile(campaign);
  }
  if (!engine::Storage::WriteAll(file, bytes)) return 1;  // the reason is on the log
  out << "wrote " << type << " to " << file << " (" << bytes.size() << " bytes)\n";
  return 0;
}

}  // namespace

int SaveTool::Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
    out << kUsage;
    return 0;
  }
  if (args.size() != 2 || (args[0] != "show" && args[0] != "write")) {
    err << kUsage;
    return 2;
  }
  // Storage and the reader report on the engine log; here that is the tool's own stderr.
  int code;
  std::vector<engine::LogLine> lines;
  {
    engine::LogCapture log;
    code = args[0] == "show" ? Show(args[1], out, err) : Write(args[1], in, out, err);
    lines = log.Lines();
  }
  for (const auto& line : lines) err << line.text << "\n";
  return code;
}
