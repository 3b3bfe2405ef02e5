// The one interface through which the table library touches files.
//
// Tables and indexes never call the operating system directly: they ask the current
// FileSystem for a File and read and write through it. The default is the POSIX
// implementation; a test installs a wrapper that fails the nth call or stops at a crash
// point (tests/dbase/faulty_fs.h). Every call returns 0 (or a byte count) on success and a
// negative value on failure, with errno left as the system set it.
//
// What the POSIX file system opens is a regular file and nothing else: a FIFO, a directory, a
// socket or a device standing under a table's or an index's name is refused without waiting
// (a FIFO without a writer would block an opening for reading for ever), and a file the
// library holds never takes descriptor 0, 1 or 2, even when the process was started with
// them closed (what it writes to standard output or error must not land in a table).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace dbase {

// Which file an open file or a name stands for: its device and inode. known is false where
// the file system cannot tell (and, for a name, when there is no such file).
struct FileId {
  std::uint64_t device = 0, inode = 0;
  bool known = false;
};

class File {
 public:
  virtual ~File() = default;
  // Reads up to n bytes at offset; returns the count read (short at end of file) or < 0.
  virtual long read_at(std::uint64_t offset, void* buf, std::size_t n) = 0;
  // Writes all n bytes at offset; returns 0 or < 0.
  virtual int write_at(std::uint64_t offset, const void* buf, std::size_t n) = 0;
  // The file's size in bytes, or < 0.
  virtual long long size() = 0;
  virtual int truncate(std::uint64_t size) = 0;
  // Makes everything written so far reach the disk.
  virtual int sync() = 0;
  // fcntl-style byte-range lock: exclusive, waiting == false tries once.
  // Returns 0 granted, 1 held by another process, < 0 any other refusal (errno set).
  // A file system without locking grants every lock.
  virtual int lock(std::uint64_t offset, std::uint64_t length, bool waiting) = 0;
  virtual int unlock(std::uint64_t offset, std::uint64_t length) = 0;
  // A shared lock on the same bytes, tried once, for a file opened to be read only: it keeps
  // exclusive lockers out while it is held and is refused while one holds them. Returns 0
  // granted, 1 held by another process, < 0 any other refusal. The default takes the
  // exclusive lock instead.
  virtual int lock_shared(std::uint64_t offset, std::uint64_t length) { return lock(offset, length, false); }
  // The file this is; unknown unless the file system can tell.
  virtual FileId id() { return {}; }
  // The operating system's descriptor of the file, for a user that maps it into memory; -1
  // when there is none (then only the calls above reach it, as a test's wrapper needs).
  virtual int descriptor() { return -1; }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing file for reading and writing; nullptr on failure.
  virtual std::unique_ptr<File> open(const std::string& path) = 0;
  // Opens an existing file for reading only: every write through it fails. The default opens
  // it for reading and writing.
  virtual std::unique_ptr<File> open_read_only(const std::string& path) { return open(path); }
  // Creates a new file (fails if it exists); nullptr on failure.
  virtual std::unique_ptr<File> create(const std::string& path) = 0;
  virtual int rename(const std::string& from, const std::string& to) = 0;
  virtual int remove(const std::string& path) = 0;
  virtual bool exists(const std::string& path) = 0;
  // Makes a rename or create in the directory of path durable.
  virtual int sync_directory(const std::string& path) = 0;
  // The file that path names now; unknown unless the file system can tell.
  virtual FileId id(const std::string& path) { return {}; }
  // The time of day, as the library stamps it on a table's header (its date of last update)
  // and gives it to the key functions date() and time(). A test may fix it.
  virtual std::time_t now() { return std::time(nullptr); }
  // What path names when it is there but is not a regular file, which open() and
  // open_read_only() refuse: "a FIFO", "a directory", "a socket", "a device" (or "a special
  // file" for anything else); "" for a regular file, for nothing, or when the file system
  // cannot tell.
  virtual std::string not_a_file(const std::string& path) { return ""; }
};

// The extra lines of error 120 for a file that did not open: its name, and after it what
// stands under that name when it is not a regular file ("a FIFO, not a regular file").
std::vector<std::string> open_failure(const std::string& file_name, const std::string& path);

// True unless f is known not to be the file that path names now (path renamed over, or
// removed). A file system that cannot tell takes them to be the same.
bool names_same_file(File& f, const std::string& path);

// The file system the library uses; the POSIX one unless a test installed another.
FileSystem& file_system();
// Installs fs (not owned; must outlive its use), or the POSIX one again for nullptr.
void set_file_system(FileSystem* fs);

// Finds path in its directory without regard to case ("cashb1.dbf" finds CASHB1.DBF);
// returns the name as it is on disk, or path unchanged when there is no such file.
std::string find_file_nocase(const std::string& path);

}  // namespace dbase
