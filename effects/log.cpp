/*
 * Puts every message through one prefixing step and hands the result to the platform log at info,
 * warning or error level. The debug variants share the info level, and the overloads that take an
 * object pass it along as context. The prefix follows the static flags as they stand at each call.
 */
#include "effects/log.h"

#include "platform/core/log.h"

namespace {
// A tab and three spaces: what the prefixes end with.
constexpr std::string_view kSeparator = "\t   ";
}  // namespace

// With FrameCount 42, both flags on give " f42" and the separator, ShowFrameNumber alone gives
// "42" and the separator; with both off the message comes back unchanged.
std::string Log::ModifyMessage(std::string_view message) {
  std::string out;
  if (ShowFrameNumber) {
    if (ShowTimestamp) out += " f";
    out += std::to_string(FrameCount);
    out += kSeparator;
  } else if (ShowTimestamp) {
    out += kSeparator;
  }
  out += message;
  return out;
}

void Log::WriteDebug(std::string_view m) { engine::Log::Info(ModifyMessage(m)); }
void Log::WriteDebug(const engine::SceneObject* c, std::string_view m) { engine::Log::Info(ModifyMessage(m), c); }
void Log::WriteDebug2(std::string_view m) { engine::Log::Info(ModifyMessage(m)); }
void Log::WriteDebug2(const engine::SceneObject* c, std::string_view m) { engine::Log::Info(ModifyMessage(m), c); }
void Log::WriteDebug3(std::string_view m) { engine::Log::Info(ModifyMessage(m)); }
void Log::WriteDebug3(const engine::SceneObject* c, std::string_view m) { engine::Log::Info(ModifyMessage(m), c); }
void Log::WriteWarning(std::string_view m) { engine::Log::Warning(ModifyMessage(m)); }
void Log::WriteWarning(const engine::SceneObject* c, std::string_view m) { engine::Log::Warning(ModifyMessage(m), c); }
void Log::WriteWarningNonEditor(std::string_view m) { engine::Log::Warning(ModifyMessage(m)); }
void Log::WriteWarningNonEditor(const engine::SceneObject* c, std::string_view m) {
  engine::Log::Warning(ModifyMessage(m), c);
}
void Log::WriteError(std::string_view m) { engine::Log::Error(ModifyMessage(m)); }
void Log::WriteError(const engine::SceneObject* c, std::string_view m) { engine::Log::Error(ModifyMessage(m), c); }
