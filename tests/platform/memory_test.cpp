// Free memory: the limit rule, and the number falling as the process takes memory.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/memory.h"
#include "tests/dbase/memory_limit.h"

namespace platform {
namespace {

TEST(FreeMemory, TheSmallestOfWhatTheSystemAndTheLimitsAllow) {
  struct Case {
    long long available, as_limit, as_used, data_limit, data_used, expected;
  };
  const Case cases[] = {
      {5000, kNoLimit, 0, kNoLimit, 0, 5000},
      {5000, 3000, 1000, kNoLimit, 0, 2000},
      {5000, kNoLimit, 0, 1500, 1000, 500},
      {5000, 9000, 1000, 6000, 1000, 5000},
      {5000, 3000, 4000, kNoLimit, 0, 0},  // over the limit already: nothing, not negative
      {5000, 3000, -1, kNoLimit, 0, 3000},  // usage unknown
  };
  for (const Case& c : cases)
    EXPECT_EQ(memory_free_under_limits(c.available, c.as_limit, c.as_used, c.data_limit,
                                       c.data_used),
              c.expected);
}

// Address space in use, from /proc/self/status.
long long vm_size_bytes() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long long kb = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmSize: %lld kB", &kb) == 1) break;
  std::fclose(f);
  return kb < 0 ? -1 : kb * 1024;
}

TEST(FreeMemory, ShrinksAsTheProcessAllocatesUnderItsAddressSpaceLimit) {
  const long long system_free = memory_free_bytes();
  ASSERT_GT(system_free, 0);
  const long long in_use = vm_size_bytes();
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  constexpr long long kHeadroom = 512LL << 20;
  if (in_use < 0 || system_free < 2 * kHeadroom || saved.rlim_cur != RLIM_INFINITY)
    GTEST_SKIP() << "needs /proc, 1 GB available and no address-space limit of its own";
  // Under a limit of 512 MB above what is in use, the figure is the limit minus the space in
  // use (the system has more available), so taking 64 MB takes 64 MB off it.
  struct rlimit limit = saved;
  limit.rlim_cur = static_cast<rlim_t>(in_use + kHeadroom);
  ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
  const long long before = memory_free_bytes();
  constexpr std::size_t kBlock = 64u << 20;
  auto block = std::make_unique<char[]>(kBlock);
  std::memset(block.get(), 1, kBlock);
  varnholt_test::keep_allocation(block.get());
  const long long after = memory_free_bytes();
  setrlimit(RLIMIT_AS, &saved);
  EXPECT_LE(before, kHeadroom);
  EXPECT_GT(before, kHeadroom - (16LL << 20));
  EXPECT_LE(after, before - static_cast<long long>(kBlock));
  EXPECT_GT(after, before - static_cast<long long>(kBlock) - (16LL << 20));
}

}  // namespace
}  // namespace platform
