// Files we write, read back by Perl's XBase::Index (Debian libdbd-xbase-perl): the same
// entries in the same order, and the same place for a seek, after inserts with splits,
// removes with joins, and rebuilds.
#include <cstdio>
#include <map>
#include <random>

#include "tests/dbase/index_test_support.h"

namespace varnholt_test {
namespace {

using dbase::Index;

// Perl loads the module and runs an empty program, so the exit status is 0 only when both perl and
// XBase::Index can be used.
bool xbase_available() {
  return std::system("perl -MXBase::Index -e1 >/dev/null 2>&1") == 0;
}

// Text keys are padded with spaces; in hex each is a single word, both on the command line and in
// a compared line: "K7 " becomes 4b3720. The bytes are taken as unsigned so that one above 127
// cannot give a negative index into digits.
std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Seventeen significant digits tell any two doubles apart, so equal texts mean equal keys.
std::string number_text(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

struct Kind {
  const char* name;
  char type;
  int width;
  int keys_per_block;  // 0: as many as fit
};

// Test parameters are positions in this table, so the range at the instantiation must match its
// length.
constexpr Kind kKinds[] = {
    {"text_full_blocks", 'C', 10, 0}, {"text_3_keys", 'C', 10, 3}, {"text_long", 'C', 100, 0},
    {"number_full_blocks", 'N', 8, 0}, {"number_3_keys", 'N', 8, 3}, {"date_4_keys", 'D', 8, 4},
};

class XbaseReads : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (!xbase_available()) GTEST_SKIP() << "perl with XBase::Index (libdbd-xbase-perl) is missing";
    kind_ = kKinds[GetParam()];
    dbase::set_index_keys_per_block_for_tests(kind_.keys_per_block);
    layout_ = one_field_layout(kind_.type, kind_.width, kind_.type == 'N' ? 2 : 0);
    path_ = dir_.file("xb.ndx");
    ASSERT_EQ(Index::create(path_, "KEYF", layout_), 0);
    index_ = Index::open(path_, layout_);
    ASSERT_NE(index_, nullptr);
  }
  // The setting outlives the fixture, so it goes back to 0 here; this runs after a skipped SetUp
  // too.
  void TearDown() override { dbase::set_index_keys_per_block_for_tests(0); }

  bool text() const { return kind_.type == 'C'; }
  std::string show(const std::string& key) const {
    return text() ? hex(key) : number_text(key_number(key));
  }
  // Only 200 different keys exist, so 4000 inserts give about 20 records to each and the order
  // among equal keys is tested as well. Numbers run from -50 to 49.5 in halves, which a double
  // holds exactly. For text, 7 shares no factor with 200, so v * 7 % 200 still reaches every
  // value: 30 gives "K10".
  std::string random_key() {
    const int v = static_cast<int>(rng_() % 200);
    if (kind_.type == 'N') return index_->key_from_number((v - 100) * 0.5);
    if (kind_.type == 'D') return index_->key_from_number(2440000 + v * 11);
    std::string t = "K" + std::to_string(v * 7 % 200);
    t.resize(static_cast<std::size_t>(kind_.width), ' ');
    return t;
  }

  // What XBase::Index reports for the file, one line each.
  std::vector<std::string> xbase_lines(const std::vector<std::string>& seeks) {
    std::string command = std::string("perl ") + VARNHOLT_SOURCE_DIR "/tests/dbase/ndx_dump.pl '" +
                          path_ + "' " + (text() ? "char" : "num");
    for (const std::string& s : seeks) command += " " + s;
    std::vector<std::string> lines;
    FILE* pipe = ::popen(command.c_str(), "r");
    // No lines at all fails the caller's size comparison, since our side has at least one line for
    // each seek.
    if (!pipe) return lines;
    std::string line;
    for (int c; (c = std::fgetc(pipe)) != EOF;) {
      if (c != '\n') {
        line += static_cast<char>(c);
        continue;
      }
      lines.push_back(line);
      line.clear();
    }
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return lines;
  }

  // The same lines from our own reading of the index.
  std::vector<std::string> our_lines(const std::vector<std::string>& seek_keys) {
    std::vector<std::string> lines;
    std::vector<Index::Entry> all;
    EXPECT_EQ(index_->entries(all), 0);
    // A seek returns only a record number; this map gives the key it landed on, which may differ
    // from the key sought.
    std::map<std::uint32_t, std::string> key_of;
    for (const auto& e : all) {
      lines.push_back("entry " + show(e.key) + " " + std::to_string(e.recno));
      key_of[e.recno] = e.key;
    }
    for (const std::string& k : seek_keys) {
      const long r = index_->seek(k);
      lines.push_back("seek " + show(k) + " " +
                      (r > 0 ? show(key_of[static_cast<std::uint32_t>(r)]) + " " + std::to_string(r)
                             : std::string("none 0")));
    }
    return lines;
  }

  void expect_xbase_agrees(const char* stage) {
    SCOPED_TRACE(stage);
    std::string why;
    ASSERT_EQ(index_->check(&why), static_cast<long>(count_)) << why;
    // Perl reads the file from another process, so our changes must be written out first.
    ASSERT_EQ(index_->flush(), 0);
    std::vector<std::string> seek_keys;
    for (int i = 0; i < 12; ++i) seek_keys.push_back(random_key());
    // These two lie below and above every key random_key can make, to try both ends of the tree.
    seek_keys.push_back(text() ? std::string(kind_.width, ' ') : index_->key_from_number(-1e12));
    seek_keys.push_back(text() ? std::string(kind_.width, 'z') : index_->key_from_number(1e12));
    std::vector<std::string> seek_args;
    for (const auto& k : seek_keys) seek_args.push_back(show(k));
    const auto ours = our_lines(seek_keys);
    const auto theirs = xbase_lines(seek_args);
    ASSERT_EQ(theirs.size(), ours.size());
    for (std::size_t i = 0; i < ours.size(); ++i) ASSERT_EQ(theirs[i], ours[i]) << "line " << i;
  }

  // Declared before index_, and so destroyed after it.
  ScratchDir dir_;
  Kind kind_{};
  dbase::RecordLayout layout_;
  std::string path_;
  std::unique_ptr<Index> index_;
  std::mt19937 rng_{4242};
  std::size_t count_ = 0;
};

TEST_P(XbaseReads, SameEntriesSameOrderSameSeeks) {
  expect_xbase_agrees("empty");
  std::vector<Index::Entry> live;
  for (std::uint32_t r = 1; r <= 4000; ++r) {
    live.push_back({random_key(), r});
    ASSERT_EQ(index_->insert(live.back().key, r), 0);
  }
  count_ = live.size();
  expect_xbase_agrees("after inserts");
  std::shuffle(live.begin(), live.end(), rng_);
  while (live.size() > 600) {
    // Keys repeat, so an entry is named by its key and record number together.
    ASSERT_EQ(index_->remove(live.back().key, live.back().recno), 0);
    live.pop_back();
  }
  count_ = live.size();
  expect_xbase_agrees("after removes");
  // The entries are handed over in shuffled order, not sorted by key.
  ASSERT_EQ(index_->rebuild(live), 0);
  expect_xbase_agrees("after a rebuild");
  // Record numbers from 5000 cannot meet those still live, which end at 4000; the count becomes
  // 600 + 300 = 900.
  for (std::uint32_t r = 5000; r < 5300; ++r) ASSERT_EQ(index_->insert(random_key(), r), 0);
  count_ += 300;
  expect_xbase_agrees("after inserts into the rebuilt tree");
}

INSTANTIATE_TEST_SUITE_P(Kinds, XbaseReads, ::testing::Range(0, 6),
                         [](const auto& info) { return std::string(kKinds[info.param].name); });

}  // namespace
}  // namespace varnholt_test
