// Files mapped for reading, and what happens when one is cut short under its mapping.
//
// A page of a shared file mapping that lies wholly past the file's end cannot be read: the
// access raises SIGBUS. A process that shortens a file while this one has it mapped must not
// end this one. Reads out of a table's mapping go through FileMapping::copy_out, which marks
// the bytes it is copying (per thread) before it copies them; an index's mapping, whose blocks
// are used in place, is watched whole (FileMapping::watch). The SIGBUS handler, installed with
// the first mapping, looks at the address that faulted: inside the marked bytes or a watched
// mapping, it puts a page of zeros in place of the lost one, notes the fault and returns, so
// that the reading runs on (over zeros) to where its caller asks whether a fault was caught;
// anywhere else, the signal goes on to whatever handled it before us (the terminal's restore,
// a sanitizer's report) or takes its default course. The mark costs a few stores a copy, and
// nothing is set up again per copy or per call (no sigsetjmp).
#include "dbase/file_mapping.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>

namespace dbase {
namespace {

struct CopyMark {
  const char* from = nullptr;  // the bytes being copied: [from, to)
  const char* to = nullptr;
  volatile std::sig_atomic_t faulted = 0;
  volatile std::sig_atomic_t passing = 0;  // the signal is being passed on from this thread
};
// initial-exec: read in the signal handler without a call into the dynamic loader.
thread_local CopyMark t_mark __attribute__((tls_model("initial-exec")));

// The watched mappings: [from, to), and whether a page of it was lost. A free place has no
// from. Set and cleared by the thread that maps and unmaps, read by the handler.
struct Watched {
  std::atomic<const char*> from{nullptr};
  std::atomic<const char*> to{nullptr};
  volatile std::sig_atomic_t lost = 0;
};
constexpr int kWatchedPlaces = 64;
Watched g_watched[kWatchedPlaces];

struct sigaction g_previous {};
std::uintptr_t g_page_size = 4096;

void on_bus_error(int sig, siginfo_t* info, void* context);

// The signal to the handler before ours, or to the default action: a fault returned from
// happens again with the default action in force, which ends the process as it would have.
void pass_on(int sig, siginfo_t* info, void* context) {
  if (!t_mark.passing) {
    t_mark.passing = 1;
    const struct sigaction previous = g_previous;
    if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction && previous.sa_sigaction != on_bus_error) {
      previous.sa_sigaction(sig, info, context);
      t_mark.passing = 0;
      return;
    }
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
      previous.sa_handler(sig);
      t_mark.passing = 0;
      return;
    }
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(sig, &fallback, nullptr);
  if (info->si_code <= 0) raise(sig);  // sent, not caused by an access: it would not recur
}

// Puts a page of zeros in place of the one at `at`, whose file bytes are gone.
bool replace_lost_page(const char* at) {
  void* page = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(at) & ~(g_page_size - 1));
  return mmap(page, g_page_size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED;
}

void on_bus_error(int sig, siginfo_t* info, void* context) {
  const char* at = static_cast<const char*>(info->si_addr);
  if (info->si_code > 0) {
    CopyMark& mark = t_mark;
    if (mark.to && at >= mark.from && at < mark.to) {
      if (replace_lost_page(at)) {
        mark.faulted = 1;
        return;
      }
    } else {
      for (Watched& w : g_watched) {
        const char* from = w.from.load(std::memory_order_acquire);
        if (from && at >= from && at < w.to.load(std::memory_order_relaxed)) {
          if (!replace_lost_page(at)) break;
          w.lost = 1;
          return;
        }
      }
    }
  }
  pass_on(sig, info, context);
}

// Ours is the handler of SIGBUS from the first mapping on. Checked again at each mapping: a
// handler installed after ours (and not passing the signal on to it) is then the one ours
// passes faults outside our copies on to.
void install_handler() {
  struct sigaction current {};
  if (sigaction(SIGBUS, nullptr, &current) != 0) return;
  if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == on_bus_error) return;
  const long page = sysconf(_SC_PAGESIZE);
  if (page > 0) g_page_size = static_cast<std::uintptr_t>(page);
  struct sigaction ours {};
  ours.sa_sigaction = on_bus_error;
  ours.sa_flags = SA_SIGINFO;
  sigemptyset(&ours.sa_mask);
  g_previous = current;
  sigaction(SIGBUS, &ours, nullptr);
}

}  // namespace

FileMapping::~FileMapping() {
  if (watched_ >= 0) g_watched[watched_].from.store(nullptr, std::memory_order_release);
  munmap(const_cast<char*>(data_), length_);
}

bool FileMapping::copy_out(std::uint64_t offset, void* out, std::size_t n) const {
  CopyMark& mark = t_mark;
  const char* from = data_ + offset;
  mark.from = from;
  mark.to = from + n;
  // The marks are in place before the copy reads, and the copy done before they go, as the
  // handler (on this thread) sees them.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(out, from, n);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  mark.to = nullptr;
  if (!mark.faulted) return true;
  mark.faulted = 0;
  return false;
}

bool FileMapping::watch() {
  if (watched_ >= 0) return true;
  for (int i = 0; i < kWatchedPlaces; ++i) {
    Watched& w = g_watched[i];
    if (w.from.load(std::memory_order_relaxed)) continue;
    w.lost = 0;
    w.to.store(data_ + length_, std::memory_order_relaxed);
    w.from.store(data_, std::memory_order_release);
    watched_ = i;
    lost_ = &w.lost;
    return true;
  }
  return false;
}

std::unique_ptr<FileMapping> map_for_reading(int fd, std::size_t length) {
  if (length == 0) return nullptr;
  void* data = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) return nullptr;
  install_handler();
  return std::make_unique<FileMapping>(static_cast<const char*>(data), length);
}

}  // namespace dbase
