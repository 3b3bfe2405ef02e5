/*
 * Turns signals into flags that ordinary code polls. The handler sets a flag and writes to a pipe,
 * so a reader waiting on signal_wake_fd wakes up. It can then drain the pipe, collect a size
 * change with take_resize, or see leave_requested and call leave_now.
 */
#include "platform/signal_flags.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/leave.h"
#include "platform/terminal.h"

namespace platform {
namespace {

volatile std::sig_atomic_t g_leave = 0;
volatile std::sig_atomic_t g_resized = 0;
int g_wake[2] = {-1, -1};
LeaveHandler g_handler = nullptr;

// Async-signal-safe only: flags and one write.
void on_signal(int sig) {
  const int saved = errno;
  if (sig == SIGWINCH) {
    g_resized = 1;
  } else {
    g_leave = 1;
  }
  if (g_wake[1] >= 0) (void)!write(g_wake[1], "", 1);  // a full pipe wakes the reader anyway
  errno = saved;
}

}  // namespace

void set_leave_handler(LeaveHandler handler) { g_handler = handler; }

bool leave_requested() { return g_leave != 0; }

namespace detail {

void signal_flags_install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // Non-blocking at both ends: the handler cannot stall on a full pipe, and the drain loop ends
  // once the pipe is empty. If the pipe fails, both ends stay -1 and only the flags work.
  if (pipe2(g_wake, O_NONBLOCK | O_CLOEXEC) != 0) g_wake[0] = g_wake[1] = -1;
  for (int sig : {SIGTERM, SIGHUP, SIGWINCH}) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;  // file operations in progress go on as if nothing came
    sigaction(sig, &sa, nullptr);
  }
}

int signal_wake_fd() { return g_wake[0]; }

void signal_wake_drain() {
  if (g_wake[0] < 0) return;
  char buffer[64];
  while (read(g_wake[0], buffer, sizeof buffer) > 0) {
  }
}

void note_leave_request() { g_leave = 1; }

// Several size changes before a call count as one.
bool take_resize() {
  if (!g_resized) return false;
  g_resized = 0;
  return true;
}

void leave_now() {
  if (g_handler) {
    g_handler();
    return;
  }
  terminal_shutdown();
  std::exit(0);
}

}  // namespace detail
}  // namespace platform
