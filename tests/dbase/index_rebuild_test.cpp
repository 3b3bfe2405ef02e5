// Rebuild: sorting, the bottom-up tree, and failure at every write-path call leaving the old
// index exactly as it was.
#include <algorithm>
#include <filesystem>
#include <random>

#include "tests/dbase/faulty_fs.h"
#include "tests/dbase/index_test_support.h"

namespace varnholt_test {
namespace {

using dbase::Index;

class IndexRebuild : public ::testing::Test {
 protected:
  void SetUp() override {
    layout_ = one_field_layout('N', 8, 2);
    path_ = dir_.file("REB.NDX");
    ASSERT_EQ(Index::create(path_, "KEYF", layout_), 0);
    index_ = Index::open(path_, layout_);
    ASSERT_NE(index_, nullptr);
  }
  void TearDown() override { dbase::set_index_keys_per_block_for_tests(0); }

  // n entries with keys from a small range (many equal), in no particular order.
  std::vector<Index::Entry> random_entries(std::size_t n, std::uint32_t first_recno) {
    std::vector<Index::Entry> out;
    for (std::size_t i = 0; i < n; ++i)
      out.push_back({index_->key_from_number(static_cast<double>(rng_() % 97) - 40),
                     first_recno + static_cast<std::uint32_t>(i)});
    std::shuffle(out.begin(), out.end(), rng_);
    return out;
  }
  Model model_of(const std::vector<Index::Entry>& entries) {
    return Model(entries.begin(), entries.end(), EntryLess{true});
  }
  bool temp_left() const {
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
      if (e.path().filename() != "REB.NDX") return true;
    return false;
  }

  ScratchDir dir_;
  dbase::RecordLayout layout_;
  std::string path_;
  std::unique_ptr<Index> index_;
  std::mt19937 rng_{99};
};

TEST_F(IndexRebuild, SortsEntriesGivenInAnyOrder) {
  for (int keys : {0, 2, 7}) {
    dbase::set_index_keys_per_block_for_tests(keys);
    index_ = Index::open(path_, layout_);
    for (std::size_t n : {0u, 1u, 2u, 3u, 31u, 32u, 33u, 1000u, 5000u}) {
      const auto entries = random_entries(n, 1);
      ASSERT_EQ(index_->rebuild(entries), 0);
      const Model model = model_of(entries);
      expect_same_order(*index_, model);
      // Every block of the new file is used: nothing but the tree and its header.
      auto reopened = Index::open(path_, layout_);
      ASSERT_NE(reopened, nullptr);
      expect_same_order(*reopened, model);
      EXPECT_FALSE(temp_left());
      // The rebuilt tree takes further inserts and removes.
      ASSERT_EQ(index_->insert(index_->key_from_number(0.5), 900000), 0);
      ASSERT_EQ(index_->remove(index_->key_from_number(0.5), 900000), 0);
      expect_same_order(*index_, model);
    }
  }
}

TEST_F(IndexRebuild, ShortTextKeysInAnyOrder) {
  const dbase::RecordLayout text = one_field_layout('C', 6);
  const std::string path = dir_.file("SHORT.NDX");
  ASSERT_EQ(Index::create(path, "KEYF", text), 0);
  auto index = Index::open(path, text);
  ASSERT_NE(index, nullptr);
  for (std::size_t n : {10u, 20000u}) {  // below and above the size where the sort changes
    std::vector<Index::Entry> entries;
    for (std::uint32_t r = 1; r <= n; ++r) {
      std::string k(6, ' ');
      for (int i = 0; i < 3; ++i) k[i] = static_cast<char>(rng_() % 4 == 0 ? 0xf0 + rng_() % 16 : 'A' + rng_() % 3);
      entries.push_back({k, static_cast<std::uint32_t>(rng_() % 70000 + 1)});
    }
    ASSERT_EQ(index->rebuild(entries), 0);
    expect_same_order(*index, Model(entries.begin(), entries.end(), EntryLess{false}));
  }
}

TEST_F(IndexRebuild, TextKeysLongerThanTheSortPrefix) {
  const dbase::RecordLayout text = one_field_layout('C', 20);
  const std::string path = dir_.file("TXT.NDX");
  ASSERT_EQ(Index::create(path, "UPPER(KEYF)", text), 0);
  auto index = Index::open(path, text);
  ASSERT_NE(index, nullptr);
  std::vector<Index::Entry> entries;
  for (std::uint32_t r = 1; r <= 3000; ++r) {
    std::string k = "SAME8BYT" + std::to_string(rng_() % 500);  // equal first 8 bytes
    k.resize(20, ' ');
    if (r % 50 == 0) k[0] = static_cast<char>(0xe9);  // bytes above 127 sort last
    entries.push_back({k, r});
  }
  ASSERT_EQ(index->rebuild(entries), 0);
  expect_same_order(*index, Model(entries.begin(), entries.end(), EntryLess{false}));
}

TEST_F(IndexRebuild, EqualEntriesCollapseAndBadEntriesAreRefused) {
  const std::string k = index_->key_from_number(5);
  ASSERT_EQ(index_->rebuild({{k, 3}, {k, 3}, {k, 1}}), 0);
  std::vector<Index::Entry> all;
  ASSERT_EQ(index_->entries(all), 0);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].recno, 1u);
  EXPECT_EQ(all[1].recno, 3u);
  const std::string before = read_bytes(path_);
  ErrorLog log;
  EXPECT_LT(index_->rebuild({{k, 1}, {"short", 2}}), 0);
  EXPECT_EQ(log.last_code(), dbase::kErrIndexBuild);
  EXPECT_EQ(log.last_extra(), "REB.NDX");
  EXPECT_LT(index_->rebuild({{k, 0}}), 0);  // no record 0
  EXPECT_EQ(read_bytes(path_), before);
  ASSERT_EQ(index_->entries(all), 0);
  EXPECT_EQ(all.size(), 2u);
}

TEST_F(IndexRebuild, LeftOverTemporaryFileIsReplaced) {
  write_bytes(path_ + ".tmp", "junk from an earlier crash");
  const auto entries = random_entries(100, 1);
  ASSERT_EQ(index_->rebuild(entries), 0);
  EXPECT_FALSE(temp_left());
  expect_same_order(*index_, model_of(entries));
}

// Makes the nth write-path call fail (alone, or with every call after it: a crash point),
// for n = 1, 2, ... until the rebuild gets through untouched. Whenever it fails before the
// new file has its name, the old file is byte for byte as it was and the open index still
// reads the old entries; no temporary file outlives a single failure.
TEST_F(IndexRebuild, FailureAtEveryCallLeavesTheOldIndex) {
  dbase::set_index_keys_per_block_for_tests(3);  // several MiB: more than one write
  index_ = Index::open(path_, layout_);
  const auto old_entries = random_entries(300, 1);
  ASSERT_EQ(index_->rebuild(old_entries), 0);
  const Model old_model = model_of(old_entries);
  const std::string old_bytes = read_bytes(path_);
  const auto new_entries = random_entries(12000, 1000);
  const Model new_model = model_of(new_entries);
  for (bool crash : {false, true}) {
    bool done = false;
    int failures = 0;
    for (long n = 1; n < 200 && !done; ++n) {
      SCOPED_TRACE((crash ? "crash at call " : "failure of call ") + std::to_string(n));
      write_bytes(path_, old_bytes);
      index_ = Index::open(path_, layout_);
      ASSERT_NE(index_, nullptr);
      ErrorLog log;
      FaultyFileSystem fs;
      int r;
      {
        ScopedFileSystem use(fs);
        if (crash) fs.fail_from(FaultyFileSystem::kMutations, n);
        else fs.fail_nth(FaultyFileSystem::kMutations, n);
        r = index_->rebuild(new_entries);
      }
      if (fs.faults_injected() == 0) {
        ASSERT_EQ(r, 0);
        done = true;
        expect_same_order(*index_, new_model);
        break;
      }
      ASSERT_LT(r, 0);
      ASSERT_FALSE(log.reports().empty());
      EXPECT_EQ(log.last_extra(), "REB.NDX");
      if (fs.last_fault() == FaultyFileSystem::kSyncDirectory) {
        // Renamed already: the new index is in place, only its name may not be durable.
        expect_same_order(*index_, new_model);
        expect_same_order(*Index::open(path_, layout_), new_model);
        ++failures;
        continue;
      }
      EXPECT_EQ(read_bytes(path_), old_bytes);
      expect_same_order(*index_, old_model);
      if (!crash) {
        EXPECT_FALSE(temp_left());
      }
      ++failures;
    }
    EXPECT_TRUE(done);
    // create, three chunks written, sync, rename, directory sync
    EXPECT_GE(failures, 7);
    // After a crash point the next rebuild starts over cleanly, temporary file or not.
    write_bytes(path_, old_bytes);
    index_ = Index::open(path_, layout_);
    ASSERT_EQ(index_->rebuild(new_entries), 0);
    EXPECT_FALSE(temp_left());
  }
}

TEST_F(IndexRebuild, WriteFailuresOfSingleEntriesAreReported) {
  const auto entries = random_entries(200, 1);
  ASSERT_EQ(index_->rebuild(entries), 0);
  ErrorLog log;
  FaultyFileSystem fs;
  auto index = [&] {
    ScopedFileSystem use(fs);
    return Index::open(path_, layout_);
  }();
  ASSERT_NE(index, nullptr);
  ScopedFileSystem use(fs);
  // An entry's blocks reach the file at the flush, where a write or the sync can fail.
  fs.fail_nth(FaultyFileSystem::kWrite, 1);
  EXPECT_EQ(index->insert(index->key_from_number(1), 5000), 0);
  EXPECT_EQ(fs.faults_injected(), 0);
  EXPECT_LT(index->flush(), 0);
  EXPECT_EQ(log.last_code(), dbase::kErrWrite);
  EXPECT_EQ(log.last_extra(), "REB.NDX");
  fs.fail_nth(FaultyFileSystem::kSync, 1);
  EXPECT_EQ(index->insert(index->key_from_number(1), 5000), 0);
  EXPECT_LT(index->flush(), 0);
  EXPECT_EQ(log.last_code(), dbase::kErrWrite);
  fs.fail_nth(FaultyFileSystem::kRead, 1);
  index = nullptr;  // a fresh open must read the root
  EXPECT_EQ(Index::open(path_, layout_), nullptr);
  EXPECT_EQ(log.last_code(), dbase::kErrRead);
}

// The wrapper the fault loops rely on: it fails exactly the calls asked for, and counts.
TEST(FaultyFileSystemSelf, FailsTheChosenCallsAndCountsThemAll) {
  ScratchDir dir;
  FaultyFileSystem fs;
  ScopedFileSystem use(fs);
  auto file = dbase::file_system().create(dir.file("A.DAT"));
  ASSERT_NE(file, nullptr);
  fs.fail_nth(FaultyFileSystem::kWrite, 2);
  EXPECT_EQ(file->write_at(0, "a", 1), 0);
  EXPECT_LT(file->write_at(1, "b", 1), 0);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(file->write_at(2, "c", 1), 0);  // only the second
  EXPECT_EQ(fs.last_fault(), FaultyFileSystem::kWrite);
  fs.fail_from(FaultyFileSystem::kSync | FaultyFileSystem::kRename, 2);
  EXPECT_EQ(file->sync(), 0);
  EXPECT_LT(dbase::file_system().rename(dir.file("A.DAT"), dir.file("B.DAT")), 0);
  EXPECT_LT(file->sync(), 0);  // and every one after
  EXPECT_EQ(fs.calls(FaultyFileSystem::kWrite), 3);
  EXPECT_EQ(fs.calls(FaultyFileSystem::kSync), 2);
  EXPECT_EQ(fs.calls(FaultyFileSystem::kRename), 1);
  EXPECT_EQ(fs.faults_injected(), 3);
  EXPECT_EQ(read_bytes(dir.file("A.DAT")), std::string("a\0c", 3));  // the failed write wrote nothing
  fs.disarm();
  fs.set_filter("B.DAT");  // calls on other paths pass uncounted
  fs.reset_counts();
  fs.fail_from(FaultyFileSystem::kAll, 1);
  EXPECT_EQ(file->write_at(3, "d", 1), 0);
  EXPECT_LT(dbase::file_system().rename(dir.file("A.DAT"), dir.file("B.DAT")), 0);
  EXPECT_EQ(fs.calls(FaultyFileSystem::kWrite), 0);
  EXPECT_EQ(fs.calls(FaultyFileSystem::kRename), 1);
}

}  // namespace
}  // namespace varnholt_test
