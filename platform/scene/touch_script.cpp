/*
 * Turns JSON text into a checked list of finger events and queues them as input. Load reads the
 * file and hands its text to Parse, which first checks each record by itself through ReadEvent,
 * then sorts the good ones by frame and drops those that do not fit their finger's state. A fault
 * in the document as a whole gives an error and no script, while a bad record is only left out.
 * Queue later converts what was kept to pixels.
 */
#include "platform/scene/touch_script.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/core/json_value.h"
#include "platform/core/log.h"
#include "platform/scene/input.h"

namespace engine {
namespace {

// A list of flat records: anything nested deeper is not a touches file.
constexpr int kMaxDepth = 2;

// Counts every ignored event but logs only the first kMaxReportedProblems, so count can pass the
// number of warnings. It holds a view of the source name, which must outlive it.
struct Problems {
  std::string_view source;
  size_t count = 0;
  void Add(size_t index, const std::string& reason) {
    if (++count <= TouchScript::kMaxReportedProblems)
      Log::Warning(std::string(source) + ": event " + std::to_string(index) + ": " + reason + "; ignored");
  }
};

std::optional<ScriptedTouchPhase> PhaseNamed(const std::string& name) {
  if (name == "began") return ScriptedTouchPhase::Began;
  if (name == "moved") return ScriptedTouchPhase::Moved;
  if (name == "ended") return ScriptedTouchPhase::Ended;
  if (name == "cancelled") return ScriptedTouchPhase::Cancelled;
  return std::nullopt;
}

// A value as it was written, cut short so a hostile file cannot flood the log.
std::string Quoted(const JsonValue& value) {
  constexpr size_t kLongest = 40;
  std::string text = value.DumpCompact();
  if (text.size() > kLongest) text = text.substr(0, kLongest) + "...";
  return text;
}

// The reason `value` cannot be a whole number from `low` to `high`, or empty.
std::string WholeNumberProblem(const JsonValue* value, std::string_view field, int64_t low, int64_t high) {
  const std::string range = " from " + std::to_string(low) + " to " + std::to_string(high);
  if (!value) return "no \"" + std::string(field) + "\"";
  if (value->type() != JsonValue::Type::Integer || value->AsInteger() < low || value->AsInteger() > high)
    return "\"" + std::string(field) + "\" must be a whole number" + range + ", not " + Quoted(*value);
  return {};
}

std::string FractionProblem(const JsonValue* value, std::string_view field) {
  if (!value) return "no \"" + std::string(field) + "\"";
  const double v = value->AsNumber();
  if (!value->IsNumber() || !std::isfinite(v) || v < 0 || v > 1)
    return "\"" + std::string(field) + "\" must be a number from 0 to 1, not " + Quoted(*value);
  return {};
}

// One record as an event, or a reason to ignore it.
std::optional<ScriptedTouch> ReadEvent(const JsonValue& item, std::string& problem) {
  if (item.type() != JsonValue::Type::Object) {
    problem = "not an object: " + Quoted(item);
    return std::nullopt;
  }
  const JsonValue* frame = item.Find("frame");
  const JsonValue* finger = item.Find("finger");
  const JsonValue* phase = item.Find("phase");
  // All four checks run before the loop starts, so each must cope with a missing field; the first
  // failure in this order is the one reported.
  for (const std::string& p : {WholeNumberProblem(frame, "frame", 1, TouchScript::kMaxFrame),
                               WholeNumberProblem(finger, "finger", 0, TouchScript::kMaxFingerId),
                               FractionProblem(item.Find("x"), "x"), FractionProblem(item.Find("y"), "y")}) {
    if (!p.empty()) {
      problem = p;
      return std::nullopt;
    }
  }
  if (!phase) {
    problem = "no \"phase\"";
    return std::nullopt;
  }
  const std::optional<ScriptedTouchPhase> named =
      phase->type() == JsonValue::Type::String ? PhaseNamed(phase->AsString()) : std::nullopt;
  if (!named) {
    problem = "\"phase\" must be \"began\", \"moved\", \"ended\" or \"cancelled\", not " + Quoted(*phase);
    return std::nullopt;
  }
  ScriptedTouch e;
  // The checks above have returned for null pointers and out-of-range numbers, so a finger is at
  // most 1000 here and fits an int.
  e.frame = frame->AsInteger();
  e.finger = static_cast<int>(finger->AsInteger());
  e.phase = *named;
  e.x = static_cast<float>(item.Find("x")->AsNumber());
  e.y = static_cast<float>(item.Find("y")->AsNumber());
  return e;
}

}  // namespace

std::optional<TouchScript> TouchScript::Load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return std::nullopt;
  }
  std::string text;
  // One byte more than the limit is asked for, so a file of exactly 16 MiB passes, while a longer
  // one fills the extra byte and is refused without being read to its end.
  text.resize(kMaxFileBytes + 1);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer sets eofbit and failbit, which is the normal case, so only
  // badbit counts as a read error.
  if (in.bad()) {
    error = path + ": cannot be read";
    return std::nullopt;
  }
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > kMaxFileBytes) {
    error = path + ": larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB, too large for a touches file";
    return std::nullopt;
  }
  return Parse(text, path, error);
}

std::optional<TouchScript> TouchScript::Parse(std::string_view text, std::string_view source, std::string& error) {
  JsonValue::ParseError parseError;
  const std::optional<JsonValue> doc = JsonValue::Parse(text, kMaxDepth, parseError);
  if (!doc) {
    error = std::string(source) + ": " +
            (parseError.tooDeep ? "not a list of touch events (values nested in an event)" : parseError.message);
    return std::nullopt;
  }
  if (doc->type() != JsonValue::Type::Array) {
    error = std::string(source) + ": not a list of touch events";
    return std::nullopt;
  }

  struct Indexed {
    ScriptedTouch event;
    size_t index;
  };
  Problems problems{source};
  std::vector<Indexed> read;
  read.reserve(doc->Items().size());
  for (size_t i = 0; i < doc->Items().size(); ++i) {
    std::string problem;
    if (std::optional<ScriptedTouch> e = ReadEvent(doc->Items()[i], problem))
      read.push_back({*e, i});
    else
      problems.Add(i, problem);
  }
  // The sort is stable so that a began and an ended of one finger in the same frame keep the
  // file's order, which the pass below relies on. The index travels along because warnings name
  // the record's place in the file.
  std::stable_sort(read.begin(), read.end(), [](const Indexed& a, const Indexed& b) { return a.event.frame < b.event.frame; });

  // Each finger must come down before it moves or lifts, and not come down twice.
  TouchScript script;
  std::map<int, bool> down;
  int fingersDown = 0;
  for (const Indexed& r : read) {
    const ScriptedTouch& e = r.event;
    bool& isDown = down[e.finger];
    const std::string finger = "finger " + std::to_string(e.finger);
    if (e.phase == ScriptedTouchPhase::Began) {
      if (isDown) {
        problems.Add(r.index, finger + " is already down");
        continue;
      }
      // A refused began leaves the finger up, so its later moves and its end are ignored and
      // counted too, until a began is accepted.
      if (fingersDown >= kMaxFingersDown) {
        problems.Add(r.index, finger + " would be more than " + std::to_string(kMaxFingersDown) + " fingers down at once");
        continue;
      }
      isDown = true;
      ++fingersDown;
    } else if (!isDown) {
      problems.Add(r.index, finger + " is not down");
      continue;
    } else if (e.phase != ScriptedTouchPhase::Moved) {
      isDown = false;
      --fingersDown;
    }
    script.events_.push_back(e);
  }
  // With 25 ignored events, 20 have had their own line and this one reports 5 more.
  if (problems.count > kMaxReportedProblems)
    Log::Warning(std::string(source) + ": " + std::to_string(problems.count - kMaxReportedProblems) +
                 " more events ignored");
  // Each record is reported at most once over both passes, so this plus the events kept equals the
  // length of the list.
  script.ignored_ = problems.count;
  return script;
}

// On a 400 x 800 screen, x 0.25 and y 0.25 become pixel (100, 600), as y is flipped. All events
// are queued in one call, each carrying its own frame, and the script stays unchanged.
void TouchScript::Queue(int width, int height) const {
  for (const ScriptedTouch& e : events_) {
    InputEvent event;
    switch (e.phase) {
      case ScriptedTouchPhase::Began: event.type = InputEvent::Type::TouchDown; break;
      case ScriptedTouchPhase::Moved: event.type = InputEvent::Type::TouchMove; break;
      case ScriptedTouchPhase::Ended: event.type = InputEvent::Type::TouchUp; break;
      case ScriptedTouchPhase::Cancelled: event.type = InputEvent::Type::TouchCancel; break;
    }
    event.frame = e.frame;
    event.id = e.finger;
    // Input counts pixels from the bottom-left corner.
    event.position = {e.x * static_cast<float>(width), (1 - e.y) * static_cast<float>(height)};
    Input::Queue(event);
  }
}

}  // namespace engine
