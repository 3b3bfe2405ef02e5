// Free memory: the number of bytes the operating system says the process could still
// allocate. It is what the system has available (MemAvailable in /proc/meminfo), reduced to
// what the process's own limits still allow (RLIMIT_AS against its address space in use,
// RLIMIT_DATA against its data segment in use), so it shrinks as the program allocates.
#pragma once

namespace platform {

constexpr long long kNoLimit = -1;

long long memory_free_bytes();

// The rule alone (pure): `available` bytes, but no more than limit - used for each limit
// that is set (kNoLimit: none), never below 0.
long long memory_free_under_limits(long long available, long long as_limit, long long as_used,
                                   long long data_limit, long long data_used);

}  // namespace platform
