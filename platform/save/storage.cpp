#include "platform/save/storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/core/log.h"

namespace engine {
namespace {

std::string FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string ErrnoText(int error) { return std::strerror(error); }

// The folder part of `path` ("." when it has none); repeated separators are harmless.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool WriteFully(int fd, const uint8_t* data, size_t size, int& error) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string Storage::DataFolder() {
  std::string folder = FromEnvironment("SIEGELINE_DATA_DIR");
  if (folder.empty()) {
    // XDG asks that relative values be ignored.
    const std::string xdg = FromEnvironment("XDG_DATA_HOME");
    const std::string home = FromEnvironment("HOME");
    if (!xdg.empty() && xdg.front() == '/') {
      folder = WithoutTrailingSeparators(xdg) + "/siegeline";
    } else if (!home.empty()) {
      folder = WithoutTrailingSeparators(home) + "/.local/share/siegeline";
    } else {
      Log::Warning("No HOME or XDG_DATA_HOME is set; saving in the current folder");
      return ".";
    }
  }
  folder = WithoutTrailingSeparators(folder);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) Log::Error("Cannot create the data folder " + folder + ": " + error.message());
  return folder;
}

bool Storage::Exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::vector<uint8_t>> Storage::ReadAll(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Log::Error("Cannot open " + path + ": " + ErrnoText(errno));
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  uint8_t buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      Log::Error("Cannot read " + path + ": " + ErrnoText(errno));
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    if (bytes.size() + static_cast<size_t>(n) > kMaxFileBytes) {
      Log::Error("Cannot read " + path + ": the file is larger than " + std::to_string(kMaxFileBytes) + " bytes");
      ::close(fd);
      return std::nullopt;
    }
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  ::close(fd);
  return bytes;
}

bool Storage::WriteAll(const std::string& path, std::span<const uint8_t> bytes) {
  const std::string folder = FolderOf(path);
  std::string temp = path + ".tmp-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    Log::Error("Could not save " + path + ": cannot create a temporary file in " + folder + ": " +
               ErrnoText(errno) + "; the previous file is kept");
    return false;
  }
  int error = 0;
  const char* step = "write";
  bool ok = WriteFully(fd, bytes.data(), bytes.size(), error);
  if (ok && ::fsync(fd) != 0) {
    error = errno;
    step = "flush";
    ok = false;
  }
  // mkstemp makes the file private to its owner; a save is an ordinary user file.
  if (ok) ::fchmod(fd, 0644);
  if (::close(fd) != 0 && ok) {
    error = errno;
    step = "close";
    ok = false;
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    error = errno;
    step = "replace the old file with";
    ok = false;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    Log::Error("Could not save " + path + ": cannot " + step + " the temporary file: " + ErrnoText(error) +
               "; the previous file is kept");
    return false;
  }
  // Make the rename itself durable; a failure here leaves a complete file either way.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace engine
