// A read-only file system for a program under test, preloaded (LD_PRELOAD) into it: every
// call that would open a file for writing, make, rename or remove one, or asks whether one
// may be written, fails with EROFS, as on a read-only mount, whoever the process runs as
// (root included, for whom permissions stop nothing). Paths under /dev/ are left alone, so
// that /dev/null and terminals behave as usual. Reading is untouched.
//
// Each refusal is counted in the file named by $VARNHOLT_READ_ONLY_LOG, when set (one line
// per refused call: the call and the path), so that a test can tell that a program that
// should only read never tried to write.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

bool exempt(const char* path) { return path && strncmp(path, "/dev/", 5) == 0; }

bool writes(int flags) { return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) != 0; }

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Refuses the call (EROFS), logging it; returns -1.
int refuse(const char* call, const char* path) {
  if (const char* log = getenv("VARNHOLT_READ_ONLY_LOG")) {
    using OpenFn = int (*)(const char*, int, ...);
    static OpenFn real_open = next<OpenFn>("open");
    const int fd = real_open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
      char line[4200];
      const int n = snprintf(line, sizeof line, "%s %s\n", call, path ? path : "");
      if (n > 0 && write(fd, line, static_cast<size_t>(n)) < 0) {
      }
      close(fd);
    }
  }
  errno = EROFS;
  return -1;
}

mode_t mode_of(int flags, va_list args) { return (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0; }

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  if (writes(flags) && !exempt(path)) return refuse("open", path);
  return next<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  if (writes(flags) && !exempt(path)) return refuse("open64", path);
  return next<int (*)(const char*, int, ...)>("open64")(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  if (writes(flags) && !exempt(path)) return refuse("openat", path);
  return next<int (*)(int, const char*, int, ...)>("openat")(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  if (writes(flags) && !exempt(path)) return refuse("openat64", path);
  return next<int (*)(int, const char*, int, ...)>("openat64")(dir, path, flags, mode);
}

int creat(const char* path, mode_t mode) {
  if (!exempt(path)) return refuse("creat", path);
  return next<int (*)(const char*, mode_t)>("creat")(path, mode);
}

FILE* fopen(const char* path, const char* mode) {
  if (mode && strpbrk(mode, "wa+") && !exempt(path)) {
    refuse("fopen", path);
    return nullptr;
  }
  return next<FILE* (*)(const char*, const char*)>("fopen")(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
  if (mode && strpbrk(mode, "wa+") && !exempt(path)) {
    refuse("fopen64", path);
    return nullptr;
  }
  return next<FILE* (*)(const char*, const char*)>("fopen64")(path, mode);
}

int rename(const char* from, const char* to) { return refuse("rename", from); }
int renameat(int, const char* from, int, const char*) { return refuse("renameat", from); }
int renameat2(int, const char* from, int, const char*, unsigned) { return refuse("renameat2", from); }
int unlink(const char* path) { return refuse("unlink", path); }
int unlinkat(int, const char* path, int) { return refuse("unlinkat", path); }
int remove(const char* path) { return refuse("remove", path); }
int rmdir(const char* path) { return refuse("rmdir", path); }
int mkdir(const char* path, mode_t) { return refuse("mkdir", path); }
int mkdirat(int, const char* path, mode_t) { return refuse("mkdirat", path); }
int mkfifo(const char* path, mode_t) { return refuse("mkfifo", path); }
int link(const char* from, const char*) { return refuse("link", from); }
int symlink(const char*, const char* to) { return refuse("symlink", to); }
int truncate(const char* path, off_t) { return refuse("truncate", path); }
int truncate64(const char* path, off64_t) { return refuse("truncate64", path); }
int chmod(const char* path, mode_t) { return refuse("chmod", path); }

int access(const char* path, int how) {
  if ((how & W_OK) && !exempt(path)) return refuse("access", path);
  return next<int (*)(const char*, int)>("access")(path, how);
}

int faccessat(int dir, const char* path, int how, int flags) {
  if ((how & W_OK) && !exempt(path)) return refuse("faccessat", path);
  return next<int (*)(int, const char*, int, int)>("faccessat")(dir, path, how, flags);
}

int euidaccess(const char* path, int how) {
  if ((how & W_OK) && !exempt(path)) return refuse("euidaccess", path);
  return next<int (*)(const char*, int)>("euidaccess")(path, how);
}

}  // extern "C"
