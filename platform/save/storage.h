// The per-user data folder and whole-file access to it. Writes replace a file atomically:
// a crash or a full disk mid-write leaves the previous file as it was, never a torn one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

class Storage {
 public:
  // Larger files are refused unread: nothing the game stores comes near this.
  static constexpr size_t kMaxFileBytes = 1 << 20;

  // The folder for the player's saves, without a trailing separator, created when missing:
  // $SIEGELINE_DATA_DIR if set (tests, the sim), else $XDG_DATA_HOME/siegeline, else
  // ~/.local/share/siegeline. Game file names are appended to it as written ("//profile0.dat").
  static std::string DataFolder();

  // True if `path` names a regular file.
  static bool Exists(const std::string& path);

  // The whole file, or nullopt after an error line (missing, unreadable, too large).
  static std::optional<std::vector<uint8_t>> ReadAll(const std::string& path);

  // Writes `bytes` to a temporary file beside `path`, flushes it to the disk and renames it
  // over `path`. A symbolic link is written through: its target is replaced (created, when the
  // link dangles) and the link stays. A replaced file keeps its permission bits; a new one
  // gets 0666 less the umask. Anything other than a regular file (a folder, a FIFO, a device)
  // is refused. On failure logs an error line, removes the temporary file and returns false;
  // the previous content of `path` is untouched.
  static bool WriteAll(const std::string& path, std::span<const uint8_t> bytes);

  // Told the path of every file WriteAll has replaced, after the replacement. A host whose
  // data folder lives in memory until copied out (the browser's store) flushes it from here.
  using WriteObserver = void (*)(const std::string& path);
  static void SetWriteObserver(WriteObserver observer);
};

}  // namespace engine
