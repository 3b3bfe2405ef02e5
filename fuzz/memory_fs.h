// A file system held in memory, so that a fuzz input can stand for a file without touching
// the disk.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "dbase/file_io.h"

namespace fuzzing {

// Maps each path to a shared byte string and hands out handles that read and write that string
// directly. What one handle writes shows at once in files and in the other handles on the same
// string. Locks and syncs succeed without doing anything.
class MemoryFileSystem final : public dbase::FileSystem {
 public:
  std::map<std::string, std::shared_ptr<std::string>> files;

  std::unique_ptr<dbase::File> open(const std::string& path) override {
    auto it = files.find(path);
    if (it == files.end()) return nullptr;
    return std::make_unique<MemoryFile>(it->second);
  }
  std::unique_ptr<dbase::File> create(const std::string& path) override {
    // An existing file is refused, not emptied.
    if (files.count(path)) return nullptr;
    auto bytes = std::make_shared<std::string>();
    files[path] = bytes;
    return std::make_unique<MemoryFile>(bytes);
  }
  int rename(const std::string& from, const std::string& to) override {
    auto it = files.find(from);
    if (it == files.end()) return -1;
    // Both names briefly share one string, so handles open on the old name go on working. A
    // different file already at to is replaced.
    files[to] = it->second;
    files.erase(from);
    return 0;
  }
  int remove(const std::string& path) override { return files.erase(path) ? 0 : -1; }
  bool exists(const std::string& path) override { return files.count(path) != 0; }
  int sync_directory(const std::string&) override { return 0; }

 private:
  class MemoryFile final : public dbase::File {
   public:
    explicit MemoryFile(std::shared_ptr<std::string> bytes) : bytes_(std::move(bytes)) {}
    long read_at(std::uint64_t offset, void* buf, std::size_t n) override {
      // Keeps the subtraction below from wrapping. With 10 bytes held, 8 asked for at offset 6
      // give 4.
      if (offset >= bytes_->size()) return 0;
      const std::size_t got = std::min<std::size_t>(n, bytes_->size() - offset);
      std::memcpy(buf, bytes_->data() + offset, got);
      return static_cast<long>(got);
    }
    int write_at(std::uint64_t offset, const void* buf, std::size_t n) override {
      if (offset + n > (1u << 26)) return -1;  // a fuzz input never needs more than 64 MiB
      // Only grows; a gap is filled with zeros: 4 bytes at offset 10 of a 6-byte file make it 14
      // long.
      if (bytes_->size() < offset + n) bytes_->resize(offset + n);
      std::memcpy(bytes_->data() + offset, buf, n);
      return 0;
    }
    long long size() override { return static_cast<long long>(bytes_->size()); }
    int truncate(std::uint64_t size) override {
      bytes_->resize(size);
      return 0;
    }
    int sync() override { return 0; }
    int lock(std::uint64_t, std::uint64_t, bool) override { return 0; }
    int unlock(std::uint64_t, std::uint64_t) override { return 0; }

   private:
    // Shared ownership keeps the bytes alive for an open handle after remove().
    std::shared_ptr<std::string> bytes_;
  };
};

}  // namespace fuzzing
