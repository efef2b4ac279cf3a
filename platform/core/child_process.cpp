/*
 * Runs child processes in parallel from a single thread and gathers their output through pipes.
 * RunChildren fills free places with Start, sleeps in poll until a pipe has data or closes, lets
 * Drain read it, and reaps a child once both of its pipes are closed. Results are stored by
 * command index, so the order in which children finish does not matter.
 */
#include "platform/core/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace engine {

namespace {

// A child in progress. The index leads to its result, since positions in the running list shift as
// children end.
struct Running {
  size_t index = 0;
  pid_t pid = -1;
  int out = -1;  // read ends of the child's stdout and stderr; -1 once at end of file
  int err = -1;
};

void CloseIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

bool Start(const ChildCommand& command, size_t index, Running& child, ChildResult& result) {
  int out[2], err[2];
  // Close-on-exec keeps the other children from inheriting these ends. A sibling holding a write
  // end would hold back end of file here until it exited too.
  if (pipe2(out, O_CLOEXEC) != 0) {
    result.errors = std::string("no pipe for the child: ") + std::strerror(errno);
    return false;
  }
  if (pipe2(err, O_CLOEXEC) != 0) {
    result.errors = std::string("no pipe for the child: ") + std::strerror(errno);
    close(out[0]);
    close(out[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made by dup2 do not carry close-on-exec, so the child keeps them as its stdout and
  // stderr.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(command.program.c_str()));
  for (const std::string& arg : command.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, command.program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its write ends, or its reads would never see end of file.
  close(out[1]);
  close(err[1]);
  // posix_spawn returns the error number itself, so the message is built from that and not from
  // errno.
  if (failed != 0) {
    result.errors = command.program + " could not be started: " + std::strerror(failed);
    close(out[0]);
    close(err[0]);
    return false;
  }
  child = Running{index, pid, out[0], err[0]};
  return true;
}

// Reads what is there; closes the end at end of file or on an error.
void Drain(int& fd, std::string& into) {
  char buffer[65536];
  // Called after poll reported the descriptor, so one read does not block. Data beyond the buffer
  // waits for the next round, and an interrupted read leaves the end open to be polled again.
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) {
    into.append(buffer, static_cast<size_t>(n));
  } else if (n == 0 || errno != EINTR) {
    CloseIfOpen(fd);
  }
}

}  // namespace

std::vector<ChildResult> RunChildren(const std::vector<ChildCommand>& commands, int jobs) {
  std::vector<ChildResult> results(commands.size());
  std::vector<Running> running;
  // At least one place, or the loop below would spin without starting anything.
  const size_t most = static_cast<size_t>(std::max(jobs, 1));
  size_t next = 0;
  while (next < commands.size() || !running.empty()) {
    while (next < commands.size() && running.size() < most) {
      Running child;
      // A failed start takes no place; its result keeps exit code -1 and the reason.
      if (Start(commands[next], next, child, results[next])) running.push_back(child);
      ++next;
    }
    if (running.empty()) continue;
    // Both pipes of each child are watched together. Reading one to its end first could hang on a
    // child that is blocked writing to the other, full one.
    std::vector<pollfd> watched;
    for (const Running& child : running)
      for (int fd : {child.out, child.err})
        if (fd >= 0) watched.push_back({fd, POLLIN, 0});
    if (!watched.empty() && poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR) break;
    for (size_t i = 0; i < running.size();) {
      Running& child = running[i];
      ChildResult& result = results[child.index];
      for (const pollfd& p : watched) {
        if (p.revents == 0) continue;
        if (p.fd == child.out) Drain(child.out, result.output);
        if (p.fd == child.err) Drain(child.err, result.errors);
      }
      // Waiting before both ends are closed could hang on a child that still has output to write.
      if (child.out >= 0 || child.err >= 0) {
        ++i;
        continue;
      }
      int status = 0;
      while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
      }
      result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      // The next child slides into this position, so the index stays as it is.
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  // Only when poll itself failed: nothing more can be read, but no child is left unreaped.
  for (Running& child : running) {
    // Closed before the wait, so that a child blocked on a full pipe gets a write failure and is
    // not waited for forever.
    CloseIfOpen(child.out);
    CloseIfOpen(child.err);
    int status = 0;
    waitpid(child.pid, &status, 0);
    results[child.index].exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return results;
}

std::string ThisExecutable() {
  std::error_code code;
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", code);
  return code ? std::string() : path.string();
}

}  // namespace engine
