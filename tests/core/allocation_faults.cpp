#include "tests/core/allocation_faults.h"

#include <cstdlib>
#include <new>

namespace {

long g_countdown = 0;  // the allocation that fails, counted down; 0 when unarmed
long g_failed = 0;

bool this_one_fails() {
  if (g_countdown <= 0 || --g_countdown > 0) return false;
  ++g_failed;
  return true;
}

}  // namespace

namespace varnholt_test {

void fail_allocation(long nth) { g_countdown = nth > 0 ? nth : 0; }
long allocations_failed() { return g_failed; }

}  // namespace varnholt_test

// Every other form of new (arrays, nothrow) comes through this one in the standard library.
void* operator new(std::size_t n) {
  for (bool fail = this_one_fails();; fail = false) {
    if (!fail)
      if (void* p = std::malloc(n ? n : 1)) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
