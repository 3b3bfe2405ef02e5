// The bytes this program holds on the heap, counted by its own operator new and delete
// (heap_count.cpp replaces them for the benchmark program): what is live now, and the most
// that was live since the mark was last reset. Allocations of the C library's malloc made
// outside operator new (SQLite's own) are not counted.
#pragma once

#include <cstddef>

namespace bench {

std::size_t heap_live_bytes();
std::size_t heap_peak_bytes();
// Makes the peak what is live now.
void heap_reset_peak();

}  // namespace bench
