/*
 * Sends each log line to the newest live LogCapture, or to stderr when there is none. The level
 * helpers all go through Write, which looks at g_capture. Captures form a stack linked by
 * previous_, so they must be destroyed in the reverse order of their creation.
 */
#include "platform/core/log.h"

#include <cstdio>

namespace engine {
namespace {
// Not owned; null means stderr.
LogCapture* g_capture = nullptr;

const char* LevelTag(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}
}  // namespace

void Log::Info(std::string_view text, const SceneObject* context) { Write(LogLevel::Info, text, context); }
void Log::Warning(std::string_view text, const SceneObject* context) { Write(LogLevel::Warning, text, context); }
void Log::Error(std::string_view text, const SceneObject* context) { Write(LogLevel::Error, text, context); }

void Log::Write(LogLevel level, std::string_view text, const SceneObject* context) {
  if (g_capture) {
    // The text is copied, but `context` stays a bare pointer that may outlive its object.
    g_capture->lines_.push_back({level, std::string(text), context});
    return;
  }
  // The explicit length is needed because a string_view need not end in a zero byte.
  std::fprintf(stderr, "[%s] %.*s\n", LevelTag(level), static_cast<int>(text.size()), text.data());
}

// previous_ is initialised before the body replaces g_capture.
LogCapture::LogCapture() : previous_(g_capture) { g_capture = this; }
LogCapture::~LogCapture() { g_capture = previous_; }

bool LogCapture::Has(LogLevel level, std::string_view text) const {
  for (const auto& line : lines_)
    if (line.level == level && line.text == text) return true;
  return false;
}

bool LogCapture::Contains(std::string_view fragment) const {
  for (const auto& line : lines_)
    if (line.text.find(fragment) != std::string::npos) return true;
  return false;
}

int LogCapture::Count(LogLevel level) const {
  int n = 0;
  for (const auto& line : lines_) n += line.level == level;
  return n;
}

}  // namespace engine
