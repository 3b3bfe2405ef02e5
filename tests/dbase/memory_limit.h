// Running code short of memory: a child process whose address space may grow only a little
// beyond what it has when it starts (RLIMIT_AS), so that the allocations the code makes from
// then on meet a real limit of the operating system.
#pragma once

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <string>

namespace varnholt_test {

// Built with AddressSanitizer (make test-sanitize), the allocator reports an allocation it
// cannot make and ends the process itself, instead of throwing std::bad_alloc: code that must
// meet a real shortage of memory cannot be tried that way.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAllocatorEndsTheProcess = true;
#else
inline constexpr bool kAllocatorEndsTheProcess = false;
#endif

// Makes the memory at p look used to the optimiser, so that an allocation a test makes only to
// take memory is really made (clang removes a new whose block never escapes, and with it the
// shortage the test is about).
inline void keep_allocation(const void* p) { asm volatile("" : : "r"(p) : "memory"); }

struct ChildEnd {
  int status = -1;     // the exit status, or -1 when a signal ended the child
  int signal = 0;      // the signal that ended it, or 0
  std::string output;  // what the body wrote to its log
};

// The address space of this process in bytes (VmSize), or -1.
inline long long address_space_in_use() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long long kb = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmSize:", 7) == 0 && std::sscanf(line + 7, "%lld", &kb) == 1) break;
  std::fclose(f);
  return kb < 0 ? -1 : kb * 1024;
}

// Runs body in a child process that may map at most `room` bytes more than it has at its
// start (no limit when room < 0). body returns the child's exit status and may write to log;
// output holds what the child wrote to standard error, then log. An exception that escapes
// body ends the child with status 99, named in output. The child ends with _exit (or with
// whatever exit the code under test calls): nothing of the parent's is cleaned up by it.
inline ChildEnd run_in_child(long long room, const std::function<int(std::string& log)>& body) {
  int out[2];
  ChildEnd end;
  if (pipe(out) != 0) return end;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    dup2(out[1], STDERR_FILENO);
    std::string log;
    int status = 99;
    malloc_trim(0);  // free memory at the heap's top goes back first, so the room is real
    const long long used = address_space_in_use();
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(used + room);
    if (room >= 0 && (used <= 0 || setrlimit(RLIMIT_AS, &limit) != 0)) {
      log = "cannot set the memory limit";
    } else {
      try {  // nothing may go back into the test framework's own handling in the child
        status = body(log);
      } catch (const std::exception& e) {
        log += std::string("an exception escaped: ") + e.what();
      } catch (...) {
        log += "an exception escaped";
      }
    }
    std::fflush(stderr);
    for (std::size_t done = 0; done < log.size();) {
      const ssize_t n = write(out[1], log.data() + done, log.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    _exit(status);
  }
  close(out[1]);
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) end.output.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return end;
  if (WIFEXITED(status)) end.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}

}  // namespace varnholt_test
