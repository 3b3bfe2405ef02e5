// Waiting for a lock that another process holds.
//
// Every lock the library takes (the whole-file lock of a table, a record lock) is tried
// without blocking; while another process holds it, the library calls the installed wait
// handler between tries, so that its user can say on the screen what it waits for and let
// the user give up. The library knows nothing of screens or keys: core installs a handler
// that shows the waiting box and reads Esc; tools keep the default, which says once on
// standard error which file it waits for and then waits quietly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace dbase {

class File;

enum class LockWait {
  kStarted,  // the lock was found held: the first call of one wait
  kStill,    // tried again and still held
  kEnded,    // granted (or given up): the last call of one wait; its result is ignored
};

// Called with the file name as shown to the user ("CASHB1.DBF"). For kStarted and kStill the
// handler should let about a fifth of a second pass (reading keys, say) before it returns:
// the lock is tried again as soon as it returns. It returns true to go on waiting, false to
// give up, after which the operation that waited fails without reporting anything. It must
// not call back into the library.
using LockWaitHandler = std::function<bool(const std::string& file_name, LockWait state)>;

// Installs a handler; an empty function restores the default.
void set_lock_wait_handler(LockWaitHandler handler);

// Results of lock_waiting.
constexpr int kLockGranted = 0;
constexpr int kLockRefused = -1;  // refused for another reason than another holder; errno set
constexpr int kLockGaveUp = -2;   // the handler gave up; nothing reported

// An exclusive lock keeps every other locker out; a shared one (a copy that only reads) lets
// other shared lockers in and keeps exclusive ones out.
enum class LockKind { kExclusive, kShared };

// Takes the lock on `length` bytes at `offset` of f, calling the handler while another process
// holds them against it. Reports nothing.
[[nodiscard]] int lock_waiting(File& f, std::uint64_t offset, std::uint64_t length, const std::string& file_name,
                               LockKind kind = LockKind::kExclusive);

}  // namespace dbase
