// The allocation functions of this test program are replaced (allocation_faults.cpp) so that a
// test can make one chosen allocation fail, as if memory ran out at that moment. A failing
// allocation behaves as the standard one does when memory is short: it calls the installed
// new-handler (the program's out-of-memory handler, when a test installed it), or throws
// std::bad_alloc when there is none. Unarmed, every allocation is an ordinary malloc.
#pragma once

namespace varnholt_test {

// The nth allocation from now on fails (n >= 1), and only that one; 0 disarms.
void fail_allocation(long nth);
// Allocations made to fail since the program started.
long allocations_failed();

}  // namespace varnholt_test
