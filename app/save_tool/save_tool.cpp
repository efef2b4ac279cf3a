/*
 * Converts the game's binary save files to JSON and back. Run parses the arguments and hands them
 * to Show, which decodes bytes into a record and prints it, or to Write, which turns JSON into a
 * record, encodes it and stores it. Both have ProfileCheck judge the record, and its findings only
 * inform: they do not stop either command. Problems the tool finds go to `err` at once, while
 * lines the engine logs meanwhile are captured and printed after the command has finished.
 */
#include "app/save_tool/save_tool.h"

#include <cctype>
#include <climits>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>

#include "match/content_loader.h"
#include "match/enum_names.h"
#include "platform/core/json_value.h"
#include "platform/core/log.h"
#include "platform/save/storage.h"
#include "profiles/profile_check.h"
#include "profiles/profile_codec.h"
#include "profiles/save_file_names.h"

using engine::JsonValue;

namespace {

// Printed word for word by --help. The field names, card forms and exit codes it describes are set
// by Parse, the JSON helpers, Show and Write, so a change there needs one here.
constexpr char kUsage[] =
    "Usage: siegeline-save show FILE | --profile 0|1 | --campaign\n"
    "       siegeline-save write FILE | --profile 0|1 | --campaign < FILE.json\n"
    "\n"
    "Shows or writes one of the game's save files: a side's profile (profile0.dat,\n"
    "profile1.dat) or the campaign progress (campaignProfile.dat).\n"
    "\n"
    "  show FILE    print the file's content as JSON and exit 0; if the file cannot be\n"
    "               read, print why and exit 1. The file is only read. FILE - reads the\n"
    "               save from standard input.\n"
    "  write FILE   read JSON as printed by show from standard input and write FILE with\n"
    "               the game's writer. The old file is replaced only once the new one is\n"
    "               complete on disk, and keeps its permissions; a symbolic link is written\n"
    "               through to its target; a folder, FIFO or device is refused. On any error\n"
    "               nothing is written and the exit code is 1.\n"
    "\n"
    "FILE is a path, relative to the current folder. In its place:\n"
    "  --profile 0|1   the profile of side 0 or 1 in the game's data folder\n"
    "  --campaign      the campaign progress in the game's data folder\n"
    "The data folder is $SIEGELINE_DATA_DIR, else $XDG_DATA_HOME/siegeline, else\n"
    "~/.local/share/siegeline. Options may come anywhere; -- ends them, so\n"
    "write -- --help writes a file named --help. -h, --help: this text.\n"
    "\n"
    "A profile:  {\"type\": \"Profile\",\n"
    "             \"attackerLoadout\": [{\"id\": 3, \"name\": \"Card_Knight\"}, ...4 cards],\n"
    "             \"defenderLoadout\": [...4 cards], \"attackerAmounts\": [8, 4, 2, 1],\n"
    "             \"playerName\": \"Ann\" or null}\n"
    "  A card may also be given as its number (3) or its name (\"Card_Knight\").\n"
    "A campaign: {\"type\": \"CampaignProfile\", \"missionsCompleted\": 36}\n"
    "\n"
    "The file format holds values the game will not play with as stored (a card of the\n"
    "wrong kind, reserves outside 0-99, progress outside 0-36). write writes them and\n"
    "warns, one line each, what the game uses instead; show adds \"valid\" and the same\n"
    "\"warnings\". Cards are judged against the game's content ($SIEGELINE_CONTENT).\n";

constexpr char kTool[] = "siegeline-save: ";
constexpr char kTryHelp[] = "Try 'siegeline-save --help'.\n";
constexpr char kStandardStream[] = "-";
// 1 MiB (1,048,576 bytes), the cap on the JSON that write reads. Show caps a save from standard
// input by Storage::kMaxFileBytes instead.
constexpr size_t kMaxInputBytes = 1 << 20;

void Error(std::ostream& err, const std::string& text) { err << kTool << "error: " << text << "\n"; }
void Warning(std::ostream& err, const std::string& text) { err << kTool << "warning: " << text << "\n"; }

// The engine writes sentences; the tool's lines continue after "error: " in lower case.
std::string Continued(std::string text) {
  // The cast matters because tolower is undefined for a negative char, which a byte above 127 can
  // be. Empty text is returned as it is.
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

// When Parse returns this without `help`, `verb` is show or write and `file` is the path to use,
// or "-" for show from standard input. While Parse is still running, `file` may hold just the side
// digit of --profile.
struct Arguments {
  bool help = false;
  std::string verb;
  std::string file;
  enum class Target { Path, Profile, Campaign } target = Target::Path;
};

// Parses the command line; on a mistake writes it to `err` and returns nullopt.
std::optional<Arguments> Parse(const std::vector<std::string>& args, std::ostream& err) {
  Arguments parsed;
  std::vector<std::string> operands;
  // Counts --profile and --campaign together, so that giving both, repeating one, or adding a FILE
  // is refused below and the last one does not silently win.
  int addressings = 0;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty argument count as operands, as does everything after "--". The empty
    // one is kept so that it gets its own message below.
    if (optionsEnded || arg == kStandardStream || arg.empty() || arg[0] != '-') {
      operands.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      // Parsing goes on after --help, so a bad option later on the line is still reported as an
      // error.
      parsed.help = true;
    } else if (arg == "--campaign") {
      parsed.target = Arguments::Target::Campaign;
      ++addressings;
    } else if (arg == "--profile" || arg.starts_with("--profile=")) {
      std::string side;
      if (arg == "--profile") {
        // Error returns nothing, so the comma operator makes nullopt the value returned; the other
        // one-line failures here work the same way.
        if (i + 1 == args.size()) return Error(err, "--profile needs a side, 0 or 1"), std::nullopt;
        // Takes the next argument whatever it looks like: `--profile --campaign` is reported as a
        // bad side, not read as two options.
        side = args[++i];
      } else {
        side = arg.substr(std::string_view("--profile=").size());
      }
      if (side != "0" && side != "1") return Error(err, "--profile needs a side, 0 or 1, not '" + side + "'"), std::nullopt;
      parsed.target = Arguments::Target::Profile;
      // Only the digit for now; the path is built once the whole line has proved valid.
      parsed.file = side;
      ++addressings;
    } else {
      return Error(err, "unknown option '" + arg + "'"), std::nullopt;
    }
  }
  // Help is settled before the operands are checked, so `--help` works without a command or file.
  if (parsed.help) return parsed;
  if (operands.empty()) return Error(err, "no command given; the commands are show and write"), std::nullopt;
  parsed.verb = operands[0];
  if (parsed.verb == "help") return parsed.help = true, parsed;
  if (parsed.verb != "show" && parsed.verb != "write")
    return Error(err, "unknown command '" + parsed.verb + "'; the commands are show and write"), std::nullopt;
  // The first operand is the verb and the rest are files. Files and addressing options must add up
  // to exactly one: `show a.dat --campaign` gives 1 + 1 and is refused.
  const size_t files = operands.size() - 1;
  if (files + addressings == 0) return Error(err, parsed.verb + " needs a FILE, --profile 0|1 or --campaign"), std::nullopt;
  if (files + addressings > 1) return Error(err, parsed.verb + " takes one file"), std::nullopt;
  if (files == 1) {
    parsed.file = operands[1];
    if (parsed.file.empty()) return Error(err, "the file name is empty"), std::nullopt;
    if (parsed.verb == "write" && parsed.file == kStandardStream)
      return Error(err, "write needs a file: '-' would put the binary save on standard output (write ./- for a file named -)"),
             std::nullopt;
  } else if (parsed.target == Arguments::Target::Profile) {
    // The side was checked to be "0" or "1", so subtracting '0' yields 0 or 1.
    parsed.file = SaveFileNames::ProfilePath(engine::Storage::DataFolder(), parsed.file[0] - '0');
  } else {
    parsed.file = SaveFileNames::CampaignProfilePath(engine::Storage::DataFolder());
  }
  return parsed;
}

// An id that has no name is printed with a null name, which CardFrom accepts, so such a card
// survives a trip through show and write.
JsonValue CardJson(Card::CardId id) {
  JsonValue card = JsonValue::Object();
  card.Set("id", JsonValue::Integer(static_cast<uint8_t>(id)));
  const std::string_view name = ToString(id);
  card.Set("name", name == "Unknown" ? JsonValue() : JsonValue::String(std::string(name)));
  return card;
}

// Writes each list at the length it has and an absent player name as null, distinct from an empty
// one. ProfileFrom refuses keys it does not know, so a field added here must be added there too.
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
  return json;
}

JsonValue CampaignJson(const CampaignProfile& c) {
  JsonValue json = JsonValue::Object();
  json.Set("type", JsonValue::String("CampaignProfile"));
  json.Set("missionsCompleted", JsonValue::Integer(c.missionsCompleted));
  return json;
}

// The range is checked on the wide integer before narrowing: 3000000000 is refused instead of
// wrapping to a negative number. On failure `out` is left untouched.
bool Int32From(const JsonValue& value, int32_t& out) {
  if (value.type() != JsonValue::Type::Integer || value.AsInteger() < INT32_MIN || value.AsInteger() > INT32_MAX)
    return false;
  out = static_cast<int32_t>(value.AsInteger());
  return true;
}

// Both pointers start at the value and each form clears what it lacks: 3 keeps only the number,
// "Card_Knight" only the name, and an object keeps whichever keys it has. What remains is resolved
// separately, and two answers must agree.
bool CardFrom(const JsonValue& value, Card::CardId& out, std::string& error) {
  const JsonValue* number = &value;
  const JsonValue* name = &value;
  if (value.type() == JsonValue::Type::Object) {
    for (const auto& [key, item] : value.Members())
      if (key != "id" && key != "name") return error = "a card has an unknown key \"" + key + "\"", false;
    number = value.Find("id");
    name = value.Find("name");
    if (name && name->IsNull()) name = nullptr;  // as show prints an id without a name
    // Runs after a null name has been dropped, so {"name": null} without an id is refused here.
    if (!number && !name) return error = "a card needs an \"id\" or a \"name\"", false;
  } else if (value.type() == JsonValue::Type::Integer) {
    name = nullptr;
  } else {
    // Strings come this way, but so do booleans, nulls and lists; those fail the name check below,
    // which prints the value in its message.
    number = nullptr;
  }
  std::optional<Card::CardId> fromNumber, fromName;
  if (number) {
    // CardJson prints an id as one unsigned byte, hence the limit of 255. An id in range passes
    // even if no card has it; the judging comes later.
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
  // One of the two is set by now: every form above leaves a number or a name, and each of those
  // either filled its optional or returned.
  out = fromNumber ? *fromNumber : *fromName;
  return true;
}

// Appends to `out`, so the caller must pass an empty list; on failure it may already hold the
// earlier cards. The number of cards is not checked here. The key is put before a card's error to
// show which list it came from.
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

// Refuses unknown keys, so a misspelt one is reported instead of being dropped. "valid" and
// "warnings" are let through and ignored, which allows the output of show to be fed straight back
// to write.
bool ProfileFrom(const JsonValue& json, Profile& p, std::string& error) {
  for (const auto& [key, item] : json.Members())
    if (key != "type" && key != "attackerLoadout" && key != "defenderLoadout" && key != "attackerAmounts" &&
        key != "playerName" && key != "valid" && key != "warnings")
      return error = "a profile has no field \"" + key + "\"", false;
  // Clears whatever the caller had, because the lists below are appended to.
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
  // A missing key and a null differ: without the key the name is an empty string, with null the
  // record has no name.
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

// Follows the rules of ProfileFrom for keys. Any 32-bit number is accepted; whether the game would
// use it is left to ProfileCheck::Judge.
bool CampaignFrom(const JsonValue& json, CampaignProfile& c, std::string& error) {
  for (const auto& [key, item] : json.Members())
    if (key != "type" && key != "missionsCompleted" && key != "valid" && key != "warnings") return error = "a campaign profile has no field \"" + key + "\"", false;
  const JsonValue* missions = json.Find("missionsCompleted");
  if (!missions || !Int32From(*missions, c.missionsCompleted))
    return error = "missionsCompleted must be a 32-bit whole number", false;
  return true;
}

std::string StreamName(const std::string& file) { return file == kStandardStream ? "standard input" : file; }

// The game's content, which the cards of a profile are judged against.
std::shared_ptr<const GameContent> LoadContent(std::ostream& err) {
  const std::string folder = ContentLoader::ContentFolder();
  ContentLoadResult result = ContentLoader::LoadFolder(folder);
  if (result.Ok()) return result.content;
  // Names only the first problem, and relies on a failed load having listed at least one. Callers
  // can return 1 without a message of their own, since it is printed here.
  Error(err, "the game's content in " + folder + " did not load, so the profile cannot be judged (set "
             "SIEGELINE_CONTENT to the content folder): " + result.errors.front());
  return nullptr;
}

// The record as stored, then whether the game takes it as it is and, if not, what it does.
void PrintJudged(JsonValue json, const std::vector<ProfileFinding>& findings, std::ostream& out) {
  JsonValue warnings = JsonValue::Array();
  for (const ProfileFinding& finding : findings) warnings.Push(JsonValue::String(finding.text));
  // True exactly when the list of warnings is empty, so the two fields cannot disagree.
  json.Set("valid", JsonValue::Bool(findings.empty()));
  json.Set("warnings", std::move(warnings));
  out << json.Dump() << "\n";
}

void PrintWarnings(const std::vector<ProfileFinding>& findings, std::ostream& err) {
  for (const ProfileFinding& finding : findings) Warning(err, finding.text);
}

// Reads in blocks and returns false once the text exceeds `limit`; exactly `limit` bytes still
// pass. The gcount test keeps the last short block: with 5000 bytes the second read fails but has
// delivered 904.
bool ReadInput(std::istream& in, size_t limit, std::string& text) {
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(in.gcount()));
    if (text.size() > limit) return false;
  }
  return true;
}

int Show(const std::string& file, std::istream& in, std::ostream& out, std::ostream& err) {
  std::vector<uint8_t> bytes;
  if (file == kStandardStream) {
    std::string text;
    if (!ReadInput(in, engine::Storage::kMaxFileBytes, text)) {
      Error(err, "standard input is larger than " + std::to_string(engine::Storage::kMaxFileBytes) + " bytes");
      return 1;
    }
    bytes.assign(text.begin(), text.end());
  } else {
    auto read = engine::Storage::ReadAll(file);
    if (!read) return 1;  // the reason is on the log
    bytes = std::move(*read);
  }
  const std::string name = StreamName(file);
  // Checked before decoding, so an empty file gets a plain message and not a decoder's complaint.
  if (bytes.empty()) {
    Error(err, name + ": the file is empty");
    return 1;
  }
  // The content decides the kind of save, not the file name: Profile is tried first, then
  // CampaignProfile.
  const auto profile = ProfileCodec::DecodeProfile(bytes);
  if (profile.ok) {
    // Loaded only once the bytes have proved to be a profile, so a campaign save can be shown
    // without the game's content.
    const auto content = LoadContent(err);
    if (!content) return 1;
    PrintJudged(ProfileJson(profile.record), ProfileCheck::Judge(profile.record, *content).findings, out);
    return 0;
  }
  const auto campaign = ProfileCodec::DecodeCampaignProfile(bytes);
  if (campaign.ok) {
    PrintJudged(CampaignJson(campaign.record), ProfileCheck::Judge(campaign.record).findings, out);
    return 0;
  }
  // A campaign file that fails its own checks explains itself better than "not a Profile".
  const bool campaignClass = campaign.error.find("not a CampaignProfile") == std::string::npos &&
                             profile.error.find("not a Profile") != std::string::npos;
  // The choice rests on the phrases "not a CampaignProfile" and "not a Profile" in the decoders'
  // errors, so rewording them in ProfileCodec changes which message is shown. When both decoders
  // disown the file, the profile's error is used.
  Error(err, name + ": " + Continued(campaignClass ? campaign.error : profile.error));
  return 1;
}

// All parsing, checking and encoding comes before the one WriteAll at the end, so each earlier
// return leaves the target as it was.
int Write(const Arguments& args, std::istream& in, std::ostream& out, std::ostream& err) {
  const std::string& file = args.file;
  std::string text;
  if (!ReadInput(in, kMaxInputBytes, text)) {
    Error(err, "the input is larger than " + std::to_string(kMaxInputBytes) + " bytes; nothing written");
    return 1;
  }
  std::string error;
  const auto json = JsonValue::Parse(text, error);
  if (!json) {
    Error(err, "the input is not valid JSON: " + error + "; nothing written");
    return 1;
  }
  if (json->type() != JsonValue::Type::Object) {
    Error(err, "the input must be a JSON object; nothing written");
    return 1;
  }
  std::string type;
  if (const JsonValue* t = json->Find("type")) {
    if (t->type() != JsonValue::Type::String || (t->AsString() != "Profile" && t->AsString() != "CampaignProfile")) {
      Error(err, "\"type\" must be \"Profile\" or \"CampaignProfile\"; nothing written");
      return 1;
    }
    type = t->AsString();
  } else {
    // Without a "type" the key missionsCompleted decides: {"missionsCompleted": 5} is a campaign,
    // and anything else is taken for a profile.
    type = json->Find("missionsCompleted") ? "CampaignProfile" : "Profile";
  }
  // The game would read the wrong record from its own file as a broken save.
  const bool campaignFile = args.target == Arguments::Target::Campaign;
  // Applies only to the data folder's own files; a FILE given by path may take either kind. The
  // comparison is true when exactly one of input and target is a campaign.
  if (args.target != Arguments::Target::Path && (type == "CampaignProfile") != campaignFile) {
    Error(err, std::string("the input is a ") + type + ", but " + file + " holds a " +
                   (campaignFile ? "CampaignProfile" : "Profile") + "; nothing written");
    return 1;
  }
  std::vector<uint8_t> bytes;
  if (type == "Profile") {
    Profile profile;
    if (!ProfileFrom(*json, profile, error)) {
      Error(err, error + "; nothing written");
      return 1;
    }
    // The content serves only to produce the warnings, yet a failed load stops the write, so no
    // profile is stored unjudged.
    const auto content = LoadContent(err);
    if (!content) return 1;
    // The findings do not change the record: it is encoded with the values given. They are printed
    // before the write, so they appear even if that then fails.
    PrintWarnings(ProfileCheck::Judge(profile, *content).findings, err);
    bytes = ProfileCodec::EncodeProfile(profile);
  } else {
    CampaignProfile campaign;
    if (!CampaignFrom(*json, campaign, error)) {
      Error(err, error + "; nothing written");
      return 1;
    }
    PrintWarnings(ProfileCheck::Judge(campaign).findings, err);
    bytes = ProfileCodec::EncodeCampaignProfile(campaign);
  }
  if (!engine::Storage::WriteAll(file, bytes)) return 1;  // the reason is on the log
  out << "wrote " << type << " to " << file << " (" << bytes.size() << " bytes)\n";
  return 0;
}

}  // namespace

int SaveTool::Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  // Storage and the content loader report on the engine log; here that is the tool's stderr.
  int code = 0;
  // Declared outside the block because the lines must outlive the LogCapture, which ends before
  // they are printed.
  std::vector<engine::LogLine> lines;
  {
    engine::LogCapture log;
    const std::optional<Arguments> parsed = Parse(args, err);
    if (!parsed) {
      err << kTryHelp;
      code = 2;
    } else if (parsed->help) {
      out << kUsage;
    } else {
      code = parsed->verb == "show" ? Show(parsed->file, in, out, err) : Write(*parsed, in, out, err);
    }
    lines = log.Lines();
  }
  // Engine lines therefore follow the tool's own messages, even where they were logged first. They
  // all go to `err`, which leaves `out` with nothing but the JSON, the help or the line confirming
  // a write.
  for (const auto& line : lines) {
    if (line.level == engine::LogLevel::Error)
      Error(err, Continued(line.text));
    else if (line.level == engine::LogLevel::Warning)
      Warning(err, Continued(line.text));
    else
      err << kTool << line.text << "\n";
  }
  return code;
}
