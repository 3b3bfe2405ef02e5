// Every operator new and delete of the benchmark program, counting the usable size of each
// block (malloc_usable_size), so that the peak of what is live can be read around a run.
// The program is single-threaded: plain counters do.
#include "bench/heap_count.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace bench {
namespace {

// Constant initial values, so blocks allocated by static constructors before main are counted
// correctly too.
std::size_t g_live = 0;
std::size_t g_peak = 0;

// Passes null through uncounted, which lets the nothrow forms return it and the others turn it
// into bad_alloc.
void* counted(void* p) {
  if (p) {
    g_live += malloc_usable_size(p);
    if (g_live > g_peak) g_peak = g_live;
  }
  return p;
}

void uncounted(void* p) {
  if (!p) return;
  // The size has to be read before the block is freed. Asking malloc again, rather than keeping
  // the requested size, takes off what counted added, even for a delete that is given no size.
  g_live -= malloc_usable_size(p);
  std::free(p);
}

void* allocate(std::size_t size) {
  // malloc(0) may return null, which would look like a failure, while new must give a real pointer
  // for zero bytes.
  void* p = counted(std::malloc(size ? size : 1));
  if (!p) throw std::bad_alloc();
  return p;
}

void* allocate_aligned(std::size_t size, std::align_val_t align) {
  const std::size_t a = static_cast<std::size_t>(align);
  // Rounds the size up to a multiple of the alignment, as aligned_alloc expects: 100 bytes at 64
  // become 128.
  void* p = counted(std::aligned_alloc(a, (size + a - 1) / a * a));
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

std::size_t heap_live_bytes() { return g_live; }
std::size_t heap_peak_bytes() { return g_peak; }
// The peak never falls by itself, so a run is measured by calling this just before it.
void heap_reset_peak() { g_peak = g_live; }

}  // namespace bench

void* operator new(std::size_t size) { return bench::allocate(size); }
void* operator new[](std::size_t size) { return bench::allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return bench::counted(std::malloc(size ? size : 1)); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return bench::counted(std::malloc(size ? size : 1)); }
void* operator new(std::size_t size, std::align_val_t align) { return bench::allocate_aligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return bench::allocate_aligned(size, align); }
void operator delete(void* p) noexcept { bench::uncounted(p); }
void operator delete[](void* p) noexcept { bench::uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { bench::uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { bench::uncounted(p); }
// Blocks from aligned_alloc are released by free like those from malloc, so the alignment is not
// needed.
void operator delete(void* p, std::align_val_t) noexcept { bench::uncounted(p); }
void operator delete[](void* p, std::align_val_t) noexcept { bench::uncounted(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { bench::uncounted(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { bench::uncounted(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { bench::uncounted(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { bench::uncounted(p); }
