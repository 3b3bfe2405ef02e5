/*
 * Carries the bytes of one report to a file or into the standard input of a shell command. open,
 * write and close share fd_, child_ and the failure state; fail records the first failure, after
 * which write does nothing until the next open. With a command, a failure may only come to light
 * in close, so its result matters as much as those of the writes.
 */
#include "platform/printer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace platform {
namespace {

constexpr const char* kDefaultDestination = "PRN.TXT";

std::string system_text(int error) { return std::strerror(error); }

// Starts /bin/sh -c command with the read end of a new pipe as its standard input and its
// output thrown away. *fd is the write end (close-on-exec). False with errno set on failure.
bool start_command(const std::string& command, int* fd, pid_t* child) {
  int ends[2];
  // Both ends are close-on-exec. A command that inherited the write end would hold its own input
  // open and never see the end of it.
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // The command gets the ordinary SIGPIPE, whatever this program does with it.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  // open has set SIGPIPE to ignored by now, and an ignored signal stays ignored across exec unless
  // reset here.
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  char sh[] = "/bin/sh", dash_c[] = "-c";
  std::string text = command;
  char* argv[] = {sh, dash_c, text.data(), nullptr};
  const int spawned = posix_spawn(child, "/bin/sh", &actions, &attr, argv, environ);
  // The read end is closed below because, with a reader left in this process, writing to a command
  // that has gone would fill the pipe and block instead of failing with EPIPE.
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(ends[0]);
  if (spawned != 0) {
    ::close(ends[1]);
    // posix_spawn returns its error instead of setting errno, and the caller reads errno.
    errno = spawned;
    return false;
  }
  *fd = ends[1];
  return true;
}

}  // namespace

PrinterStream::~PrinterStream() { close(); }

std::string PrinterStream::configured_destination() {
  const char* setting = std::getenv("VARNHOLT_PRINTER");
  return setting && *setting ? setting : kDefaultDestination;
}

bool PrinterStream::fail(const std::string& reason) {
  if (!failed_) reason_ = reason;
  failed_ = true;
  return false;
}

bool PrinterStream::open(const std::string& destination) {
  close();
  destination_ = destination;
  reason_.clear();
  failed_ = false;
  broken_pipe_ = false;
  if (destination.empty()) return fail("no destination");
  if (destination[0] != '|') {
    fd_ = ::open(destination.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    return fd_ >= 0 || fail(system_text(errno));
  }
  const std::string command = destination.substr(1);
  if (command.find_first_not_of(" \t") == std::string::npos) return fail("no command after the |");
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigpipe_saved_ = sigaction(SIGPIPE, &ignore, &old_sigpipe_) == 0;
  if (!start_command(command, &fd_, &child_)) {
    // Kept before sigaction can change errno.
    const int error = errno;
    fd_ = -1;
    child_ = -1;
    if (sigpipe_saved_) sigaction(SIGPIPE, &old_sigpipe_, nullptr);
    sigpipe_saved_ = false;
    return fail(system_text(error));
  }
  // Only the shell is known to have started: a command it cannot find shows up in close as status
  // 127.
  return true;
}

bool PrinterStream::write(const char* data, std::size_t size) {
  if (failed_) return false;
  if (fd_ < 0) return fail("not open");
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    // Counting a result of 0 as EIO keeps the loop from turning forever without progress.
    if (n <= 0) {
      broken_pipe_ = n < 0 && errno == EPIPE;
      return fail(system_text(n < 0 ? errno : EIO));
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool PrinterStream::close() {
  // After a close or a failed open this only repeats the outcome, so the destructor may follow an
  // explicit close.
  if (fd_ < 0 && child_ < 0) return !failed_;
  // The write end goes before the wait: a command that reads to the end of its input would
  // otherwise never finish, and waitpid would never return.
  if (fd_ >= 0 && ::close(fd_) != 0) fail(system_text(errno));
  fd_ = -1;
  if (child_ > 0) {
    int status = 0;
    pid_t done;
    do {
      done = waitpid(child_, &status, 0);
    } while (done < 0 && errno == EINTR);
    child_ = -1;
    std::string ended;  // how the command ended, when not well
    if (done < 0) ended = system_text(errno);
    else if (WIFSIGNALED(status)) ended = "the command ended by signal " + std::to_string(WTERMSIG(status));
    else if (WEXITSTATUS(status) != 0) ended = "the command ended with status " + std::to_string(WEXITSTATUS(status));
    if (!ended.empty()) {
      // A command that failed closed its input early: how it ended says more than the broken
      // pipe that our writes then met.
      if (broken_pipe_) reason_ = ended;
      fail(ended);
    }
  }
  if (sigpipe_saved_) sigaction(SIGPIPE, &old_sigpipe_, nullptr);
  sigpipe_saved_ = false;
  return !failed_;
}

}  // namespace platform
