#include <gtest/gtest.h>

#include <memory>

#include "core/error_box.h"
#include "tests/dbase/memory_limit.h"

namespace {

// Running out of memory is fatal error 900: its lines are shown (here, without a terminal,
// on standard error) and the program ends with status 1.
TEST(MemoryHandlerDeathTest, OutOfMemoryIsError900AndExitStatus1) {
  if (varnholt_test::kAllocatorEndsTheProcess) GTEST_SKIP() << "the sanitizer's allocator ends the process";
  EXPECT_EXIT(
      {
        core::install_memory_handler();
        volatile std::size_t huge = std::size_t{1} << 50;
        auto p = std::make_unique<char[]>(huge);
        p[0] = 1;
        varnholt_test::keep_allocation(p.get());
      },
      ::testing::ExitedWithCode(1), "Error Number:    900\nOut of Memory");
}

}  // namespace
