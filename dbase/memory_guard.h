// Allocations whose size grows with a table (the records and keys of a pack, the keys and the
// new tree of a rebuild) are made under a MemoryGuard. While one lives, an allocation that
// fails throws std::bad_alloc at once, to the library's own catch, which reports the failure
// (1000) and leaves every file as it was. Without it the program's out-of-memory handler would
// be called first, and that one ends the run part way through. Internal to the library.
#pragma once

#include <new>

namespace dbase {

class MemoryGuard {
 public:
  MemoryGuard() : saved_(std::set_new_handler(nullptr)) {}
  ~MemoryGuard() { std::set_new_handler(saved_); }
  MemoryGuard(const MemoryGuard&) = delete;
  MemoryGuard& operator=(const MemoryGuard&) = delete;

 private:
  std::new_handler saved_;
};

// Records read and written at a time by pack, reindex and the consistency check: as many as
// fit in kBatchBytes, and at least one, whatever the record length.
constexpr std::size_t kBatchBytes = std::size_t{1} << 20;
inline long records_per_batch(std::size_t record_length) {
  const std::size_t n = kBatchBytes / (record_length ? record_length : 1);
  return n > 0 ? static_cast<long>(n) : 1;
}

}  // namespace dbase
