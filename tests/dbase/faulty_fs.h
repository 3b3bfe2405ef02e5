// A FileSystem wrapper for tests that makes chosen calls fail, counting every call.
//
// It forwards to another FileSystem (the POSIX one by default) and fails, by rule:
//  - fail_nth(ops, n):  the nth call (1-based, counted from the rule's setting) whose kind is
//                       in ops, and no other;
//  - fail_from(ops, n): the nth such call and every one after it (a crash point: nothing of
//                       that kind reaches the disk any more).
// A failing call does nothing and returns its failure value with errno = EIO. Only paths
// containing the filter text (set_filter; empty matches all) are counted and failed; Files
// keep the path they were opened or created under.
//
// Typical fault loop: for n = 1, 2, ... install FaultyFileSystem, fail_nth(kMutations, n), run
// the operation; stop once it succeeds with no fault injected (faults_injected() == 0).
//
//   FaultyFileSystem fs;
//   ScopedFileSystem use(fs);
//   fs.fail_nth(FaultyFileSystem::kWrite | FaultyFileSystem::kSync, 2);
#pragma once

#include <cerrno>
#include <ctime>
#include <memory>
#include <string>

#include "dbase/file_io.h"

namespace varnholt_test {

class FaultyFileSystem final : public dbase::FileSystem {
 public:
  enum Op : unsigned {
    kOpen = 1u << 0,
    kCreate = 1u << 1,
    kRead = 1u << 2,
    kWrite = 1u << 3,
    kSize = 1u << 4,
    kTruncate = 1u << 5,
    kSync = 1u << 6,
    kRename = 1u << 7,
    kRemove = 1u << 8,
    kSyncDirectory = 1u << 9,
    kLock = 1u << 10,  // lock and unlock
  };
  static constexpr int kOpKinds = 11;
  // Every call that changes what is on disk.
  static constexpr unsigned kMutations =
      kCreate | kWrite | kTruncate | kSync | kRename | kRemove | kSyncDirectory;
  static constexpr unsigned kAll = (1u << kOpKinds) - 1;

  // Forwards to base, or to the POSIX file system when base is nullptr.
  explicit FaultyFileSystem(dbase::FileSystem* base = nullptr)
      : base_(base ? base : posix_file_system()) {}

  void fail_nth(unsigned ops, long n) { set_rule(ops, n, false); }
  void fail_from(unsigned ops, long n) { set_rule(ops, n, true); }
  void disarm() { rule_ = Rule{}; }
  void set_filter(std::string text) { filter_ = std::move(text); }
  // While on, files map themselves for reading as the file system below maps them (off by
  // default: the library then reads every byte through read_at, where faults are made).
  // Reads out of a mapping are not calls, and are neither counted nor failed.
  void pass_mappings(bool on) { pass_mappings_ = on; }
  // Fixes the clock the library reads (the header's date, date() and time()) at t.
  void fix_clock(std::time_t t) { fixed_now_ = t; }

  // Calls of one kind (a single Op bit) since construction or reset_counts().
  long calls(Op op) const { return counts_[index_of(op)]; }
  long faults_injected() const { return injected_; }
  // The kind of the last call made to fail (0 before any).
  unsigned last_fault() const { return last_fault_; }
  void reset_counts() {
    for (long& c : counts_) c = 0;
    injected_ = 0;
    last_fault_ = 0;
  }

  // True when this call (of kind op, on path and, for a rename, other_path) is to fail;
  // counts it either way.
  bool should_fail(Op op, const std::string& path, const std::string& other_path = {}) {
    if (!filter_.empty() && path.find(filter_) == std::string::npos &&
        other_path.find(filter_) == std::string::npos)
      return false;
    ++counts_[index_of(op)];
    if (!(rule_.ops & op)) return false;
    ++rule_.seen;
    const bool fail = rule_.sticky ? rule_.seen >= rule_.nth : rule_.seen == rule_.nth;
    if (fail) {
      ++injected_;
      last_fault_ = op;
      errno = EIO;
    }
    return fail;
  }

  std::unique_ptr<dbase::File> open(const std::string& path) override {
    if (should_fail(kOpen, path)) return nullptr;
    return wrap(base().open(path), path);
  }
  std::unique_ptr<dbase::File> open_read_only(const std::string& path) override {
    if (should_fail(kOpen, path)) return nullptr;
    return wrap(base().open_read_only(path), path);
  }
  std::unique_ptr<dbase::File> create(const std::string& path) override {
    if (should_fail(kCreate, path)) return nullptr;
    return wrap(base().create(path), path);
  }
  int rename(const std::string& from, const std::string& to) override {
    if (should_fail(kRename, from, to)) return -1;
    return base().rename(from, to);
  }
  int remove(const std::string& path) override {
    if (should_fail(kRemove, path)) return -1;
    return base().remove(path);
  }
  bool exists(const std::string& path) override { return base().exists(path); }
  dbase::FileId id(const std::string& path) override { return base().id(path); }
  std::time_t now() override { return fixed_now_ >= 0 ? fixed_now_ : base().now(); }
  std::string not_a_file(const std::string& path) override { return base().not_a_file(path); }
  int sync_directory(const std::string& path) override {
    if (should_fail(kSyncDirectory, path)) return -1;
    return base().sync_directory(path);
  }

 private:
  struct Rule {
    unsigned ops = 0;
    long nth = 0;
    bool sticky = false;
    long seen = 0;
  };

  class FaultyFile final : public dbase::File {
   public:
    FaultyFile(std::unique_ptr<dbase::File> inner, FaultyFileSystem* fs, std::string path)
        : inner_(std::move(inner)), fs_(fs), path_(std::move(path)) {}
    long read_at(std::uint64_t offset, void* buf, std::size_t n) override {
      return fail(kRead) ? -1 : inner_->read_at(offset, buf, n);
    }
    int write_at(std::uint64_t offset, const void* buf, std::size_t n) override {
      return fail(kWrite) ? -1 : inner_->write_at(offset, buf, n);
    }
    long long size() override { return fail(kSize) ? -1 : inner_->size(); }
    int truncate(std::uint64_t size) override { return fail(kTruncate) ? -1 : inner_->truncate(size); }
    int sync() override { return fail(kSync) ? -1 : inner_->sync(); }
    int lock(std::uint64_t offset, std::uint64_t length, bool waiting) override {
      return fail(kLock) ? -1 : inner_->lock(offset, length, waiting);
    }
    int unlock(std::uint64_t offset, std::uint64_t length) override {
      return fail(kLock) ? -1 : inner_->unlock(offset, length);
    }
    int lock_shared(std::uint64_t offset, std::uint64_t length) override {
      return fail(kLock) ? -1 : inner_->lock_shared(offset, length);
    }
    dbase::FileId id() override { return inner_->id(); }
    std::unique_ptr<dbase::FileMapping> map(std::size_t length) override {
      return fs_->pass_mappings_ ? inner_->map(length) : nullptr;
    }

   private:
    bool fail(Op op) { return fs_->should_fail(op, path_); }
    std::unique_ptr<dbase::File> inner_;
    FaultyFileSystem* fs_;
    std::string path_;
  };

  static int index_of(Op op) {
    int i = 0;
    while (i < kOpKinds && !(static_cast<unsigned>(op) & (1u << i))) ++i;
    return i < kOpKinds ? i : 0;
  }
  void set_rule(unsigned ops, long n, bool sticky) { rule_ = Rule{ops, n < 1 ? 1 : n, sticky, 0}; }
  dbase::FileSystem& base() { return *base_; }
  // The library's POSIX file system, whatever is installed at the moment.
  static dbase::FileSystem* posix_file_system() {
    dbase::FileSystem* current = &dbase::file_system();
    dbase::set_file_system(nullptr);
    dbase::FileSystem* posix = &dbase::file_system();
    dbase::set_file_system(current);
    return posix;
  }
  std::unique_ptr<dbase::File> wrap(std::unique_ptr<dbase::File> f, const std::string& path) {
    if (!f) return nullptr;
    return std::make_unique<FaultyFile>(std::move(f), this, path);
  }

  dbase::FileSystem* base_;
  std::string filter_;
  bool pass_mappings_ = false;
  std::time_t fixed_now_ = -1;
  Rule rule_;
  long counts_[kOpKinds] = {};
  long injected_ = 0;
  unsigned last_fault_ = 0;
};

// Installs a file system for the life of the object and restores the previous one.
class ScopedFileSystem {
 public:
  explicit ScopedFileSystem(dbase::FileSystem& fs) : previous_(&dbase::file_system()) {
    dbase::set_file_system(&fs);
  }
  ~ScopedFileSystem() { dbase::set_file_system(previous_); }
  ScopedFileSystem(const ScopedFileSystem&) = delete;
  ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

 private:
  dbase::FileSystem* previous_;
};

}  // namespace varnholt_test
