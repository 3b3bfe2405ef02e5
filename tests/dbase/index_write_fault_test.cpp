// Inserts and removes flushed with the flush's nth write or sync failing, for n = 1, 2, ...
// until it succeeds: the file and the open index must then be as the last flush left them (a
// valid tree, short of the entry), both in the open index and when opened again; and inside a
// change that is then undone, the file exactly as it was.
#include <algorithm>
#include <functional>
#include <random>

#include "tests/dbase/faulty_fs.h"
#include "tests/dbase/index_test_support.h"

namespace varnholt_test {
namespace {

using dbase::Index;

class IndexWriteFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    dbase::set_index_keys_per_block_for_tests(3);
    layout_ = one_field_layout('N', 8, 2);
    path_ = dir_.file("WF.NDX");
    ASSERT_EQ(Index::create(path_, "KEYF", layout_), 0);
    model_ = Model(EntryLess{true});
  }
  void TearDown() override { dbase::set_index_keys_per_block_for_tests(0); }

  std::string key(int v) { return key_maker_->key_from_number(v); }

  // The entries of the index are a subset of allowed, in order and consistent.
  void expect_valid_subset(Index& index, const Model& allowed) {
    std::string why;
    ASSERT_GE(index.check(&why), 0) << why;
    std::vector<Index::Entry> all;
    ASSERT_EQ(index.entries(all), 0);
    for (const auto& e : all) ASSERT_TRUE(allowed.count(e)) << "recno " << e.recno;
  }

  // Runs op (an insert or remove that takes the model from before to after) and the flush
  // that writes it with the nth write or sync failing, for every n until it succeeds: on its
  // own (the index stays a valid tree, at most short of entries), then inside a change that
  // is undone after the failure (the file is then exactly as it was, byte for byte).
  void fault_loop(const std::function<int(Index&)>& op, const Model& before, const Model& after) {
    const std::string bytes = read_bytes(path_);
    fault_loop(op, before, after, false);
    write_bytes(path_, bytes);
    fault_loop(op, before, after, true);
  }
  void fault_loop(const std::function<int(Index&)>& op, const Model& before, const Model& after, bool undone) {
    SCOPED_TRACE(undone ? "undone inside a change" : "on its own");
    const std::string bytes = read_bytes(path_);
    Model either = before;
    either.insert(after.begin(), after.end());
    for (long n = 1; n < 100; ++n) {
      SCOPED_TRACE("write " + std::to_string(n));
      write_bytes(path_, bytes);
      ErrorLog log;
      FaultyFileSystem fs;
      ScopedFileSystem use(fs);
      auto index = Index::open(path_, layout_);
      ASSERT_NE(index, nullptr);
      if (undone) index->begin_change();
      fs.fail_nth(FaultyFileSystem::kWrite | FaultyFileSystem::kSync, n);
      int r = op(*index);
      if (r == 0) r = index->flush();
      if (fs.faults_injected() == 0) {
        ASSERT_EQ(r, 0);
        if (undone) index->keep_change();
        expect_same_order(*index, after);
        return;
      }
      EXPECT_LT(r, 0);
      EXPECT_EQ(log.last_code(), dbase::kErrWrite);
      fs.disarm();
      if (undone) {
        ASSERT_EQ(index->undo_change(), 0);
        EXPECT_TRUE(read_bytes(path_) == bytes) << "the file differs from before the change";
        ASSERT_NO_FATAL_FAILURE(expect_same_order(*index, before));
      } else {
        ASSERT_NO_FATAL_FAILURE(expect_valid_subset(*index, either));
      }
      auto reopened = Index::open(path_, layout_);
      ASSERT_NE(reopened, nullptr);
      ASSERT_NO_FATAL_FAILURE(expect_valid_subset(*reopened, either));
      ++failures_;
    }
    FAIL() << "the operation never got through";
  }

  ScratchDir dir_;
  dbase::RecordLayout layout_;
  std::string path_;
  std::unique_ptr<Index> key_maker_;
  Model model_{EntryLess{true}};
  std::mt19937 rng_{31};
  long failures_ = 0;
};

TEST_F(IndexWriteFaults, InsertsThatSplitBlocks) {
  key_maker_ = Index::open(path_, layout_);
  for (std::uint32_t r = 1; r <= 150; ++r) {
    Index::Entry e{key(static_cast<int>(rng_() % 60)), r};
    ASSERT_EQ(key_maker_->insert(e.key, e.recno), 0);
    model_.insert(e);
  }
  ASSERT_EQ(key_maker_->flush(), 0);
  for (std::uint32_t r = 1000; r < 1040; ++r) {
    Index::Entry e{key(static_cast<int>(rng_() % 60)), r};
    Model after = model_;
    after.insert(e);
    ASSERT_NO_FATAL_FAILURE(fault_loop([&](Index& i) { return i.insert(e.key, e.recno); }, model_, after));
    model_ = after;
  }
  EXPECT_GT(failures_, 80);  // a write and the sync an insert, and more for the splits
}

TEST_F(IndexWriteFaults, RemovesThatJoinBlocks) {
  key_maker_ = Index::open(path_, layout_);
  std::vector<Index::Entry> live;
  for (std::uint32_t r = 1; r <= 400; ++r) {
    live.push_back({key(static_cast<int>(rng_() % 90)), r});
    ASSERT_EQ(key_maker_->insert(live.back().key, r), 0);
  }
  std::shuffle(live.begin(), live.end(), rng_);
  for (int i = 0; i < 250; ++i) {  // a sparse tree, where removes empty leaves and branches
    ASSERT_EQ(key_maker_->remove(live.back().key, live.back().recno), 0);
    live.pop_back();
  }
  ASSERT_EQ(key_maker_->flush(), 0);
  model_ = Model(live.begin(), live.end(), EntryLess{true});
  for (int i = 0; i < 120; ++i) {
    const Index::Entry e = live.back();
    live.pop_back();
    Model after = model_;
    after.erase(e);
    ASSERT_NO_FATAL_FAILURE(fault_loop([&](Index& ix) { return ix.remove(e.key, e.recno); }, model_, after));
    model_ = after;
  }
  EXPECT_GT(failures_, 240);  // a write and the sync a remove, and more for the joins
}

}  // namespace
}  // namespace varnholt_test
