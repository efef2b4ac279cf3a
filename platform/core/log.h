// The platform log: plain text lines at three levels, to stderr by default.
// Tests install a LogCapture to read what was written instead.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SceneObject;

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
  const SceneObject* context = nullptr;  // the object the line is about, if any
};

class Log {
 public:
  static void Info(std::string_view text, const SceneObject* context = nullptr);
  static void Warning(std::string_view text, const SceneObject* context = nullptr);
  static void Error(std::string_view text, const SceneObject* context = nullptr);
  static void Write(LogLevel level, std::string_view text, const SceneObject* context = nullptr);
};

// While alive, every log line goes to this capture (and not to stderr). Captures nest:
// the newest one receives the lines, and the previous one is restored when it goes.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogLine>& Lines() const { return lines_; }
  // True if some line of `level` equals `text` exactly.
  bool Has(LogLevel level, std::string_view text) const;
  // True if some line of any level contains `fragment`.
  bool Contains(std::string_view fragment) const;
  int Count(LogLevel level) const;
  void Clear() { lines_.clear(); }

 private:
  friend class Log;
  std::vector<LogLine> lines_;
  LogCapture* previous_;
};

}  // namespace engine
