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

class PosixFileSystem final : public FileSystem {
 public:
  std::unique_ptr<File> open(const std::string& path) override {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      errno = EISDIR;
      return nullptr;
    }
    return std::make_unique<PosixFile>(fd);
  }

  std::unique_ptr<File> open_read_only(const std::string& path) override {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      errno = EISDIR;
      return nullptr;
    }
    return std::make_unique<PosixFile>(fd);
  }

  std::unique_ptr<File> create(const std::string& path) override {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixFile>(fd);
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

  int sync_directory(const std::string& path) override {
    int fd = ::open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    int r = ::fsync(fd);
    ::close(fd);
    return r == 0 ? 0 : -1;
  }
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
