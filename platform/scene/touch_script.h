// Scripted touches: a JSON list of timed finger events, replayed through Input exactly as a
// device's touches arrive. The file is written by people and other tools alike:
//
//   [{"frame": 30, "finger": 0, "phase": "began", "x": 0.25, "y": 0.5}, ...]
//
// `frame` is the world frame the event happens in (the first frame is 1), `phase` one of
// "began", "moved", "ended", "cancelled", and x, y fractions of the screen from its top-left
// corner (0 to 1). Between its events a finger stays where it was, held down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class ScriptedTouchPhase { Began, Moved, Ended, Cancelled };

struct ScriptedTouch {
  int64_t frame = 1;
  int finger = 0;
  ScriptedTouchPhase phase = ScriptedTouchPhase::Began;
  float x = 0, y = 0;  // fractions of the screen from its top-left corner
};

class TouchScript {
 public:
  static constexpr int64_t kMaxFrame = 1000000000;
  static constexpr int kMaxFingerId = 1000;
  // More fingers than hands can put down at once: a began beyond this is ignored.
  static constexpr int kMaxFingersDown = 10;
  static constexpr size_t kMaxFileBytes = 16u << 20;
  // Lines about single ignored events; past this only their number is told.
  static constexpr size_t kMaxReportedProblems = 20;

  // The script of a file, or nullopt with `error` naming the file and what is wrong with it
  // as a whole (unreadable, not JSON, not a list). A bad event is ignored with a warning.
  static std::optional<TouchScript> Load(const std::string& path, std::string& error);
  // The same from text; `source` names it in the messages.
  static std::optional<TouchScript> Parse(std::string_view text, std::string_view source, std::string& error);

  // The events kept, by frame (a frame's events in the file's order), each finger's events
  // in a possible order: down, moves, then up or cancelled.
  const std::vector<ScriptedTouch>& Events() const { return events_; }
  size_t IgnoredCount() const { return ignored_; }

  // Queues every event into Input for its frame, at pixels of a width x height screen.
  void Queue(int width, int height) const;

 private:
  std::vector<ScriptedTouch> events_;
  size_t ignored_ = 0;
};

}  // namespace engine
