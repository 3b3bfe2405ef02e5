#include "dbase/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace dbase {
namespace {

class PosixFile final : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }

  long read_at(std::uint64_t offset, void* buf, std::size_t n) override {
    std::size_t done = 0;
    while (done < n) {
      ssize_t r = ::pread(fd_, static_cast<char*>(buf) + done, n - done, offset + done);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return -1;
      if (r == 0) break;
      done += static_cast<std::size_t>(r);
    }
    return static_cast<long>(done);
  }

  int write_at(std::uint64_t offset, const void* buf, std::size_t n) override {
    std::size_t done = 0;
    while (done < n) {
      ssize_t r = ::pwrite(fd_, static_cast<const char*>(buf) + done, n - done, offset + done);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return -1;
      done += static_cast<std::size_t>(r);
    }
    return 0;
  }

  long long size() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return -1;
    return st.st_size;
  }

  int truncate(std::uint64_t size) override { return ::ftruncate(fd_, static_cast<off_t>(size)); }

  int sync() override { return ::fdatasync(fd_) == 0 ? 0 : -1; }

  int lock(std::uint64_t offset, std::uint64_t length, bool waiting) override {
    return set_lock(F_WRLCK, offset, length, waiting);
  }

  int lock_shared(std::uint64_t offset, std::uint64_t length) override {
    return set_lock(F_RDLCK, offset, length, false);
  }

  int unlock(std::uint64_t offset, std::uint64_t length) override {
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    if (::fcntl(fd_, F_SETLK, &fl) == 0) return 0;
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) return 0;
    return -1;
  }

  int descriptor() override { return fd_; }

  FileId id() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return {};
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), true};
  }

 private:
  int set_lock(short type, std::uint64_t offset, std::uint64_t length, bool waiting) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    for (;;) {
      if (::fcntl(fd_, F_SETLK, &fl) == 0) return 0;
      if (errno == EINTR) continue;
      if (errno == EACCES || errno == EAGAIN) {
        if (!waiting) return 1;
        ::sleep(1);  // another process holds it: try again once a second
        continue;
      }
      // File systems without locking grant every lock.
      if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) return 0;
      return -1;
    }
  }

  int fd_;
};

std::string directory_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// What a file of this mode is, when it is not a regular file; "" when it is one.
std::string kind_of(mode_t mode) {
  if (S_ISREG(mode)) return "";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "a special file";
}

// A descriptor of the library's above the standard ones: fd itself, or a copy of it from 3
// up (fd is closed then, so that the number it had is free again). -1 when no copy can be
// made.
int above_standard_descriptors(int fd) {
  if (fd > STDERR_FILENO) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  const int saved = errno;
  ::close(fd);
  errno = saved;
  return moved;
}

// Opens path with flags (O_RDWR or O_RDONLY, with O_CREAT | O_EXCL for a new file) when it is
// a regular file, and nothing else. A name that is known beforehand to stand for something
// else is not opened at all (opening a device may do something); otherwise the file is
// opened without blocking, so that a FIFO swapped in meanwhile does not hold the opening,
// and checked once it is open. The descriptor is blocking again when it is returned.
// -1 with errno set on failure: EISDIR for a directory, ENXIO for any other kind of file.
int open_regular(const std::string& path, int flags) {
  struct stat st;
  const auto refuse = [](mode_t mode) {
    errno = S_ISDIR(mode) ? EISDIR : ENXIO;
    return -1;
  };
  if (!(flags & O_CREAT) && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return refuse(st.st_mode);
  int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  const auto fail = [fd]() {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
  };
  if (::fstat(fd, &st) != 0) return fail();
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return refuse(st.st_mode);
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) return fail();
  return above_standard_descriptors(fd);
}

class PosixFileSystem final : public FileSystem {
 public:
  std::unique_ptr<File> open(const std::string& path) override { return file_of(open_regular(path, O_RDWR)); }

  std::unique_ptr<File> open_read_only(const std::string& path) override {
    return file_of(open_regular(path, O_RDONLY));
  }

  std::unique_ptr<File> create(const std::string& path) override {
    return file_of(open_regular(path, O_RDWR | O_CREAT | O_EXCL));
  }

  int rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : -1;
  }

  int remove(const std::string& path) override { return ::unlink(path.c_str()) == 0 ? 0 : -1; }

  bool exists(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
  }

  FileId id(const std::string& path) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return {};
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), true};
  }

  std::string not_a_file(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? kind_of(st.st_mode) : "";
  }

  int sync_directory(const std::string& path) override {
    int fd = ::open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    int r = ::fsync(fd);
    ::close(fd);
    return r == 0 ? 0 : -1;
  }

 private:
  static std::unique_ptr<File> file_of(int fd) { return fd < 0 ? nullptr : std::make_unique<PosixFile>(fd); }
};

PosixFileSystem& posix_instance() {
  static PosixFileSystem posix;
  return posix;
}

FileSystem*& current() {
  static FileSystem* fs = &posix_instance();
  return fs;
}

}  // namespace

FileSystem& file_system() { return *current(); }

bool names_same_file(File& f, const std::string& path) {
  const FileId mine = f.id();
  if (!mine.known) return true;
  const FileId named = file_system().id(path);
  return named.known && named.device == mine.device && named.inode == mine.inode;
}

std::vector<std::string> open_failure(const std::string& file_name, const std::string& path) {
  const std::string kind = file_system().not_a_file(path);
  if (kind.empty()) return {file_name};
  return {file_name, kind + ", not a regular file"};
}

void set_file_system(FileSystem* fs) { current() = fs ? fs : &posix_instance(); }

std::string find_file_nocase(const std::string& path) {
  if (file_system().exists(path)) return path;
  const auto slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return path;
  std::string found = path;
  while (dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, base.c_str()) == 0) {
      found = slash == std::string::npos ? std::string(e->d_name) : dir + "/" + e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace dbase
