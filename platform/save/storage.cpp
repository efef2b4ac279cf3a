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


// What a save to `path` replaces: the file at the end of any symbolic links, and what of the
// old file the new one keeps.
struct SaveTarget {
  std::string file;
  bool existing = false;
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  std::string refusal;  // why nothing may be written, when not empty
};

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "of an unknown kind";
}

// Follows links one at a time rather than with realpath so that a dangling link still names
// the file to create: saving through it writes its target, as writing through it would.
SaveTarget ResolveTarget(const std::string& path) {
  constexpr int kMaxLinks = 40;  // the kernel's own limit for one lookup
  SaveTarget target;
  target.file = path;
  for (int links = 0;; ++links) {
    struct stat info;
    if (::lstat(target.file.c_str(), &info) != 0) {
      // Missing (a new save) or unreachable: creating the temporary file reports the reason.
      return target;
    }
    if (S_ISREG(info.st_mode)) {
      target.existing = true;
      target.mode = info.st_mode & 07777;
      target.owner = info.st_uid;
      target.group = info.st_gid;
      return target;
    }
    if (!S_ISLNK(info.st_mode)) {
      target.refusal = (target.file == path ? std::string("it") : target.file) + " is " + KindOf(info.st_mode) +
                       ", not a regular file";
      return target;
    }
    if (links == kMaxLinks) {
      target.refusal = "too many levels of symbolic links";
      return target;
    }
    std::string link(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(target.file.c_str(), link.data(), link.size());
    if (n < 0 || static_cast<size_t>(n) >= link.size()) {
      target.refusal = "cannot read the symbolic link " + target.file;
      return target;
    }
    link.resize(static_cast<size_t>(n));
    target.file = link.front() == '/' ? link : FolderOf(target.file) + "/" + link;
  }
}

// A new file beside `file`, created with the default permissions (0666 less the umask), so a
// save that replaces nothing gets what any new file of the user gets.
int CreateTemporaryBeside(const std::string& file, std::string& temp, int& error) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = file + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  error = errno;
  return -1;
}

Storage::WriteObserver writeObserver = nullptr;

}  // namespace

void Storage::SetWriteObserver(WriteObserver observer) { writeObserver = observer; }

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
  const SaveTarget target = ResolveTarget(path);
  if (!target.refusal.empty()) {
    Log::Error("Could not save " + path + ": " + target.refusal + "; nothing was changed");
    return false;
  }
  const std::string& file = target.file;
  const std::string folder = FolderOf(file);
  int error = 0;
  std::string temp;
  const int fd = CreateTemporaryBeside(file, temp, error);
  if (fd < 0) {
    Log::Error("Could not save " + path + ": cannot create a temporary file in " + folder + ": " +
               ErrnoText(error) + "; the previous file is kept");
    return false;
  }
  const char* step = "write";
  bool ok = WriteFully(fd, bytes.data(), bytes.size(), error);
  if (ok && target.existing) {
    // The replacement takes over the old file's permissions, and its owner where we may
    // (a save written by root for a player stays the player's).
    if (::fchmod(fd, target.mode) != 0) {
      error = errno;
      step = "set the permissions of";
      ok = false;
    } else if (::geteuid() == 0) {
      (void)::fchown(fd, target.owner, target.group);
    }
  }
  if (ok && ::fsync(fd) != 0) {
    error = errno;
    step = "flush";
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    error = errno;
    step = "close";
    ok = false;
  }
  if (ok && ::rename(temp.c_str(), file.c_str()) != 0) {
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
  if (writeObserver) writeObserver(file);
  return true;
}

}  // namespace engine
