// The game's prefixing log: writes to the platform log after an optional frame-number
// prefix. Callers set the three statics; nothing in the game changes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {
class SceneObject;
}

class Log {
 public:
  static inline bool ShowTimestamp = false;
  static inline bool ShowFrameNumber = false;
  static inline int32_t FrameCount = 0;

  static void WriteDebug(std::string_view message);
  static void WriteDebug(const engine::SceneObject* context, std::string_view message);
  static void WriteDebug2(std::string_view message);
  static void WriteDebug2(const engine::SceneObject* context, std::string_view message);
  static void WriteDebug3(std::string_view message);
  static void WriteDebug3(const engine::SceneObject* context, std::string_view message);
  static void WriteWarning(std::string_view message);
  static void WriteWarning(const engine::SceneObject* context, std::string_view message);
  // Same as WriteWarning: both always write.
  static void WriteWarningNonEditor(std::string_view message);
  static void WriteWarningNonEditor(const engine::SceneObject* context, std::string_view message);
  static void WriteError(std::string_view message);
  static void WriteError(const engine::SceneObject* context, std::string_view message);

 private:
  static std::string ModifyMessage(std::string_view message);
};
