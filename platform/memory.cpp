#include "platform/memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace platform {
namespace {

// The value in kB of a "Name:   1234 kB" line of a /proc file, in bytes; -1 if absent.
long long proc_kb_field(const char* path, const char* name) {
  FILE* f = std::fopen(path, "r");
  if (!f) return -1;
  char line[256];
  long long bytes = -1;
  const std::size_t len = std::strlen(name);
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, name, len) == 0 && line[len] == ':') {
      long long kb = 0;
      if (std::sscanf(line + len + 1, "%lld", &kb) == 1) bytes = kb * 1024;
      break;
    }
  }
  std::fclose(f);
  return bytes;
}

long long limit_of(int resource) {
  struct rlimit rl;
  if (getrlimit(resource, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return kNoLimit;
  return static_cast<long long>(rl.rlim_cur);
}

}  // namespace

long long memory_free_under_limits(long long available, long long as_limit, long long as_used,
                                   long long data_limit, long long data_used) {
  long long free = available;
  if (as_limit != kNoLimit) free = std::min(free, as_limit - std::max(as_used, 0LL));
  if (data_limit != kNoLimit) free = std::min(free, data_limit - std::max(data_used, 0LL));
  return std::max(free, 0LL);
}

long long memory_free_bytes() {
  long long available = proc_kb_field("/proc/meminfo", "MemAvailable");
  if (available < 0) {
    const long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    available = pages > 0 && size > 0 ? static_cast<long long>(pages) * size : 0;
  }
  return memory_free_under_limits(available, limit_of(RLIMIT_AS),
                                  proc_kb_field("/proc/self/status", "VmSize"),
                                  limit_of(RLIMIT_DATA),
                                  proc_kb_field("/proc/self/status", "VmData"));
}

}  // namespace platform
