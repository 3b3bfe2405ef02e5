// The index against a model: random inserts, key changes, removes, rebuilds and reopenings,
// each followed by a comparison of the whole order (both ways), the consistency check and a
// round of seeks with a sorted std::set of (key, record number).
#include <algorithm>
#include <memory>
#include <random>

#include "tests/dbase/index_test_support.h"

namespace varnholt_test {
namespace {

using dbase::Index;

struct KeyKind {
  const char* name;
  char type;
  int width;
  int decimals;
};

constexpr KeyKind kKinds[] = {
    {"text6", 'C', 6, 0},     // shorter than the 8 bytes the rebuild sorts on first
    {"text12", 'C', 12, 0},   // longer: equal first 8 bytes, different tails
    {"number", 'N', 8, 2},
    {"date", 'D', 8, 0},
};

class IndexModel : public ::testing::TestWithParam<std::tuple<int, int>> {
 protected:
  void SetUp() override {
    kind_ = kKinds[std::get<0>(GetParam())];
    dbase::set_index_keys_per_block_for_tests(std::get<1>(GetParam()));
    layout_ = one_field_layout(kind_.type, kind_.width, kind_.decimals);
    model_ = Model(EntryLess{kind_.type != 'C'});
    path_ = dir_.file("MODEL.NDX");
    ASSERT_EQ(Index::create(path_, "keyf", layout_), 0);
    reopen();
  }
  void TearDown() override { dbase::set_index_keys_per_block_for_tests(0); }

  void reopen() {
    index_.reset();
    index_ = Index::open(path_, layout_);
    ASSERT_NE(index_, nullptr);
  }

  // Keys from a small set, so equal keys run across many blocks.
  std::string random_key() {
    const int v = static_cast<int>(rng_() % 23);
    switch (kind_.type) {
      case 'N': return index_->key_from_number((v - 11) * 0.25);
      case 'D': return index_->key_from_number(2451545 + v * 3 - 30);
      default: {
        std::string text = kind_.width > 8 ? "PREFIX00" : "";
        text += static_cast<char>('A' + v % 5);
        if (v >= 5) text += static_cast<char>('a' + v % 7);
        text.resize(static_cast<std::size_t>(kind_.width), ' ');
        return index_->key_from_text(text);
      }
    }
  }
  // Keys that sort before and after everything random_key() makes.
  std::string low_key() {
    return kind_.type == 'C' ? index_->key_from_text(std::string(kind_.width, ' ')) : index_->key_from_number(-1e9);
  }
  std::string high_key() {
    return kind_.type == 'C' ? index_->key_from_text(std::string(kind_.width, '~')) : index_->key_from_number(1e9);
  }

  const Index::Entry* pick() {
    if (model_.empty()) return nullptr;
    auto it = model_.begin();
    std::advance(it, static_cast<long>(rng_() % model_.size()));
    return &*it;
  }

  // The record number seek must land on, and the model entries from there on.
  Model::const_iterator expected_seek(const std::string& key, std::uint32_t recno) const {
    if (key.size() < static_cast<std::size_t>(kind_.width) && kind_.type == 'C')
      return std::find_if(model_.begin(), model_.end(),
                          [&](const Index::Entry& e) { return e.key.compare(0, key.size(), key) >= 0; });
    return model_.lower_bound({key, recno});
  }

  void expect_seek(const std::string& key, std::uint32_t recno) {
    auto it = expected_seek(key, recno);
    const long got = index_->seek(key, recno);
    ASSERT_EQ(got, it == model_.end() ? 0 : static_cast<long>(it->recno)) << "seek recno " << recno;
    if (it == model_.end()) return;
    EXPECT_TRUE(index_->positioned_on(it->recno));
    auto following = std::next(it);
    for (int i = 0; i < 3 && following != model_.end(); ++i, ++following)
      ASSERT_EQ(index_->next(), static_cast<long>(following->recno));
    if (following == model_.end()) {
      EXPECT_EQ(index_->next(), 0);
    }
    // And one step back from the sought entry.
    (void)index_->seek(key, recno);
    EXPECT_EQ(index_->prev(), it == model_.begin() ? 0 : static_cast<long>(std::prev(it)->recno));
  }

  void expect_seeks() {
    expect_seek(low_key(), 0);
    expect_seek(high_key(), 0);
    for (int i = 0; i < 4; ++i) expect_seek(random_key(), 0);  // present or absent
    if (const Index::Entry* e = pick()) {
      expect_seek(e->key, 0);              // the first of the equal keys
      expect_seek(e->key, e->recno);       // exactly that entry
      expect_seek(e->key, e->recno + 1);   // between, or past the equal keys
      if (kind_.type == 'C') expect_seek(e->key.substr(0, kind_.width > 8 ? 9 : 1), 0);
    }
  }

  void step() {
    const int op = static_cast<int>(rng_() % 100);
    const Index::Entry* e = pick();
    if (op < 50 || !e) {
      Index::Entry n{random_key(), next_recno_++};
      ASSERT_EQ(index_->insert(n.key, n.recno), 0);
      model_.insert(n);
    } else if (op < 65) {  // the record's key changed
      Index::Entry old = *e, moved{random_key(), e->recno};
      ASSERT_EQ(index_->remove(old.key, old.recno), 0);
      ASSERT_EQ(index_->insert(moved.key, moved.recno), 0);
      model_.erase(old);
      model_.insert(moved);
    } else if (op < 90) {
      Index::Entry old = *e;
      ASSERT_EQ(index_->remove(old.key, old.recno), 0);
      model_.erase(old);
    } else if (op < 93) {
      std::vector<Index::Entry> all(model_.begin(), model_.end());
      std::shuffle(all.begin(), all.end(), rng_);
      ASSERT_EQ(index_->rebuild(all), 0);
    } else if (op < 95) {
      reopen();
    } else {  // an entry that is not there: refused, nothing changes
      ErrorLog log;
      EXPECT_LT(index_->remove(random_key(), next_recno_ + 7), 0);
      EXPECT_EQ(log.last_code(), dbase::kErrIndexRecord);
      EXPECT_EQ(log.last_extra(), "MODEL.NDX");
    }
  }

  ScratchDir dir_;
  KeyKind kind_{};
  dbase::RecordLayout layout_;
  std::string path_;
  std::unique_ptr<Index> index_;
  std::mt19937 rng_{20240611};
  Model model_{EntryLess{true}};
  std::uint32_t next_recno_ = 1;
};

TEST_P(IndexModel, RandomOperationsKeepTheModelOrder) {
  const int steps = std::get<1>(GetParam()) == 0 ? 600 : 1500;
  for (int i = 0; i < steps; ++i) {
    ASSERT_NO_FATAL_FAILURE(step()) << "step " << i;
    ASSERT_NO_FATAL_FAILURE(expect_same_order(*index_, model_)) << "step " << i;
    ASSERT_NO_FATAL_FAILURE(expect_seeks()) << "step " << i;
    // Grow first, then shrink to empty, to pass through every height both ways.
    if (i == steps * 2 / 3) {
      while (!model_.empty()) {
        Index::Entry old = *pick();
        ASSERT_EQ(index_->remove(old.key, old.recno), 0);
        model_.erase(old);
        ASSERT_NO_FATAL_FAILURE(expect_same_order(*index_, model_)) << "emptying, step " << i;
      }
      EXPECT_EQ(index_->first(), 0);
      EXPECT_EQ(index_->last(), 0);
    }
  }
  reopen();
  expect_same_order(*index_, model_);
}

// Full-size blocks need thousands of entries for three levels: grow to that, remove most in
// random order, and compare at a few points only.
class IndexModelFullBlocks : public IndexModel {};

TEST_P(IndexModelFullBlocks, LargeTreeGrowsAndShrinks) {
  for (int i = 0; i < 30000; ++i) {
    Index::Entry n{random_key(), next_recno_++};
    ASSERT_EQ(index_->insert(n.key, n.recno), 0);
    model_.insert(n);
  }
  expect_same_order(*index_, model_);
  for (int i = 0; i < 40; ++i) expect_seeks();
  std::vector<Index::Entry> all(model_.begin(), model_.end());
  std::shuffle(all.begin(), all.end(), rng_);
  for (std::size_t i = 0; i + 100 < all.size(); ++i) {
    ASSERT_EQ(index_->remove(all[i].key, all[i].recno), 0) << i;
    model_.erase(all[i]);
  }
  expect_same_order(*index_, model_);
  for (int i = 0; i < 40; ++i) expect_seeks();
  reopen();
  expect_same_order(*index_, model_);
}

std::string model_name(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
  const int keys = std::get<1>(info.param);
  return std::string(kKinds[std::get<0>(info.param)].name) + "_" +
         (keys == 0 ? "full_blocks" : std::to_string(keys) + "_keys");
}

INSTANTIATE_TEST_SUITE_P(KindsAndBlockSizes, IndexModel,
                         ::testing::Combine(::testing::Range(0, 4), ::testing::Values(2, 3, 5, 0)),
                         model_name);
INSTANTIATE_TEST_SUITE_P(Kinds, IndexModelFullBlocks,
                         ::testing::Combine(::testing::Range(0, 4), ::testing::Values(0)), model_name);

}  // namespace
}  // namespace varnholt_test
