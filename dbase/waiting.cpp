/*
 * Polls for a lock without blocking, running a replaceable handler between tries; the handler does
 * the pausing, so one that returns at once makes the loop spin.
 */
#include "dbase/waiting.h"

#include <cerrno>
#include <cstdio>
#include <thread>
#include <utility>

#include "dbase/file_io.h"

namespace dbase {
namespace {

constexpr auto kRetry = std::chrono::milliseconds(200);

bool default_handler(const std::string& file_name, LockWait state) {
  if (state == LockWait::kEnded) return true;
  if (state == LockWait::kStarted)
    std::fprintf(stderr, "%s is held by another process: waiting for it\n", file_name.c_str());
  std::this_thread::sleep_for(kRetry);
  return true;
}

// Built on first use, so a handler can be installed even during static initialization.
LockWaitHandler& handler() {
  static LockWaitHandler h = default_handler;
  return h;
}

}  // namespace

void set_lock_wait_handler(LockWaitHandler h) {
  // Calling an empty std::function would throw, so the default takes its place.
  handler() = h ? std::move(h) : LockWaitHandler(default_handler);
}

int lock_waiting(File& f, std::uint64_t offset, std::uint64_t length, const std::string& file_name,
                 LockKind kind) {
  bool waited = false;
  for (;;) {
    const int r = kind == LockKind::kShared ? f.lock_shared(offset, length) : f.lock(offset, length, false);
    // Only 1 means held elsewhere and worth retrying.
    if (r != 1) {
      // The handler may overwrite errno, which callers report after a refusal.
      const int saved = errno;
      if (waited) handler()(file_name, LockWait::kEnded);
      errno = saved;
      return r == 0 ? kLockGranted : kLockRefused;
    }
    if (!handler()(file_name, waited ? LockWait::kStill : LockWait::kStarted)) {
      handler()(file_name, LockWait::kEnded);
      return kLockGaveUp;
    }
    waited = true;
  }
}

}  // namespace dbase
