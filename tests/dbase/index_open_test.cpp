// Opening and creating index files, good and damaged: every fault is reported with its code
// and the file name, and no byte content makes the index crash or loop.
#include <random>

#include "tests/dbase/index_test_support.h"

namespace varnholt_test {
namespace {

using dbase::Index;

// Assembles four bytes, lowest first, so it reads fields at odd places such as offset 14 or 18 on
// a machine of either byte order. The casts to unsigned char matter: a plain char of 0x80 or more
// could be negative and would fill the higher bits with ones. The caller must see to it that at +
// 3 lies inside s.
std::uint32_t get32(const std::string& s, std::size_t at) {
  return std::uint32_t(static_cast<unsigned char>(s[at])) |
         std::uint32_t(static_cast<unsigned char>(s[at + 1])) << 8 |
         std::uint32_t(static_cast<unsigned char>(s[at + 2])) << 16 |
         std::uint32_t(static_cast<unsigned char>(s[at + 3])) << 24;
}
// The inverse of get32 for a field of the given width: put(b, 12, 101, 2) stores 0x65 0x00 and
// leaves offset 14 alone. A 2-byte header field must be written with bytes = 2, or the field after
// it is overwritten too.
void put(std::string& s, std::size_t at, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// Each test starts from bytes_, the image of a sound 40-entry index, damages a copy of it and
// opens that through open_bad().
class IndexFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    layout_ = one_field_layout('C', 6);
    good_ = dir_.file("GOOD.NDX");
    bad_ = dir_.file("BAD.NDX");
    dbase::set_index_keys_per_block_for_tests(2);  // several levels from a few entries
    ASSERT_EQ(Index::create(good_, "KEYF", layout_), 0);
    auto index = Index::open(good_, layout_);
    ASSERT_NE(index, nullptr);
    // Record r gets the letter 'A' + r % 7, so equal keys are told apart by record number: A holds
    // 7, 14, 21, 28, 35 and G holds 6, 13, 20, 27, 34. The first entry is thus record 7 and the
    // last record 34, which later tests rely on.
    for (std::uint32_t r = 1; r <= 40; ++r)
      ASSERT_EQ(index->insert(index->key_from_text(std::string(1, char('A' + r % 7)) + "     "), r), 0);
    // The entries must be on disk and the index closed before the file is read back as the image.
    ASSERT_EQ(index->flush(), 0);
    index.reset();
    bytes_ = read_bytes(good_);
    ASSERT_GT(bytes_.size(), 512u * 10);
  }
  // The block limit is a setting of the whole process, so it is put back for the tests that
  // follow.
  void TearDown() override { dbase::set_index_keys_per_block_for_tests(0); }

  // Writes bytes as BAD.NDX and opens it; returns the index (or nullptr) and the code.
  std::unique_ptr<Index> open_bad(const std::string& bytes, int* code) {
    write_bytes(bad_, bytes);
    // Reports of an earlier opening must go, so that a code of 0 means this opening reported
    // nothing.
    log_.clear();
    auto index = Index::open(bad_, layout_);
    *code = log_.last_code();
    if (*code != 0) {
      EXPECT_EQ(log_.last_extra(), "BAD.NDX");
    }
    return index;
  }
  // The root's block number in the sound image, not in a damaged copy; times 512 it gives the
  // block's offset.
  std::uint32_t root() const { return get32(bytes_, 0); }

  ScratchDir dir_;
  ErrorLog log_;
  dbase::RecordLayout layout_;
  std::string good_, bad_, bytes_;
};

TEST_F(IndexFiles, GoodFileOpensWithItsProperties) {
  auto index = Index::open(good_, layout_);
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->name(), "GOOD");
  EXPECT_EQ(index->file_name(), "GOOD.NDX");
  EXPECT_EQ(index->key_type(), 'C');
  EXPECT_EQ(index->key_length(), 6);
  EXPECT_EQ(index->expression(), "KEYF");
  std::string why;
  EXPECT_EQ(index->check(&why), 40) << why;
  EXPECT_TRUE(log_.reports().empty());
}

TEST_F(IndexFiles, HeaderFieldsAsWritten) {
  EXPECT_EQ(bytes_.size() % 512, 0u);
  // The count includes the header block, so valid block numbers below it run from 1 to count - 1.
  EXPECT_EQ(get32(bytes_, 4) * 512, bytes_.size());  // block count
  // The fields at 12, 14 and 16 are two bytes wide; the mask drops the neighbour that get32 reads
  // along with them.
  EXPECT_EQ(get32(bytes_, 12) & 0xffff, 6u);           // key length
  // 508 / 16 gives 31: the header states what a block has room for, not the limit of 2 set for the
  // test.
  EXPECT_EQ(get32(bytes_, 14) & 0xffff, 508u / 16);    // keys a block: (512 - 4) / 16
  EXPECT_EQ(get32(bytes_, 16) & 0xffff, 0u);           // character key
  EXPECT_EQ(get32(bytes_, 18), 16u);                   // key record size 6 + 8 -> 16
  EXPECT_EQ(bytes_[23], 0);                            // not unique
  // The explicit length of 5 brings the closing NUL into the comparison.
  EXPECT_EQ(bytes_.substr(24, 5), std::string("KEYF\0", 5));
}

TEST_F(IndexFiles, MissingOrShortFiles) {
  log_.clear();
  EXPECT_EQ(Index::open(dir_.file("MISSING.NDX"), layout_), nullptr);
  EXPECT_EQ(log_.last_code(), dbase::kErrOpen);
  EXPECT_EQ(log_.last_extra(), "MISSING.NDX");
  struct Case {
    const char* what;
    std::size_t size;
  } cases[] = {{"empty", 0}, {"part of the header", 100}, {"a byte short of the header", 511},
               {"header only", 512}, {"last block cut short", bytes_.size() - 1},
               {"last block missing", bytes_.size() - 512}};
  // From 512 bytes on, the header is whole and sound but counts more blocks than the file has,
  // which is a read error just like a header that cannot be read.
  for (const Case& c : cases) {
    int code = 0;
    EXPECT_EQ(open_bad(bytes_.substr(0, c.size), &code), nullptr) << c.what;
    EXPECT_EQ(code, dbase::kErrRead) << c.what;
  }
}

// Values impossible in themselves give kErrIndexFile. Two cases differ: a block count one too high
// is believable but runs past the file's end, so it is a read error, and key type 1 is valid but
// contradicts the text that KEYF yields. With 16-byte records, 32 keys need 4 + 512 bytes, one
// record more than a block holds.
TEST_F(IndexFiles, ImpossibleHeaders) {
  const std::uint32_t blocks = get32(bytes_, 4);
  struct Case {
    const char* what;
    std::size_t offset;
    std::uint32_t value;
    int bytes;
    int code;
  } cases[] = {
      {"key length 0", 12, 0, 2, dbase::kErrIndexFile},
      {"key length 101", 12, 101, 2, dbase::kErrIndexFile},
      {"key length 65535", 12, 65535, 2, dbase::kErrIndexFile},
      {"no keys a block", 14, 0, 2, dbase::kErrIndexFile},
      {"one key a block", 14, 1, 2, dbase::kErrIndexFile},
      {"more keys than fit", 14, 32, 2, dbase::kErrIndexFile},
      {"unknown key type", 16, 2, 2, dbase::kErrIndexFile},
      {"record smaller than key", 18, 12, 2, dbase::kErrIndexFile},
      {"record size not a multiple of 4", 18, 18, 2, dbase::kErrIndexFile},
      {"root 0", 0, 0, 4, dbase::kErrIndexFile},
      {"root at the block count", 0, blocks, 4, dbase::kErrIndexFile},
      {"root far out", 0, 0xffffffffu, 4, dbase::kErrIndexFile},
      {"block count 1", 4, 1, 4, dbase::kErrIndexFile},
      {"block count huge", 4, 0xfffffff0u, 4, dbase::kErrIndexFile},
      {"block count past the end", 4, blocks + 1, 4, dbase::kErrRead},
      {"numeric type, text key", 16, 1, 2, dbase::kErrKeyChanged},
      {"root block overfull", root() * 512, 200, 2, dbase::kErrIndexFile},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that a code comes from one fault alone.
    std::string b = bytes_;
    put(b, c.offset, c.value, c.bytes);
    int code = 0;
    EXPECT_EQ(open_bad(b, &code), nullptr) << c.what;
    EXPECT_EQ(code, c.code) << c.what;
  }
}

TEST_F(IndexFiles, StoredExpressionsThatDoNotFit) {
  struct Case {
    std::string expression;
    int code;
  } cases[] = {
      {"", dbase::kErrExprNull},
      {"   ", dbase::kErrExprNull},
      {"NOSUCH", dbase::kErrExprValue},
      {"FLAG", dbase::kErrKeyLogical},
      {"KEYF+KEYF", dbase::kErrKeyChanged},   // 12 characters, the file says 6
      {"VAL(KEYF)", dbase::kErrKeyChanged},   // a number, the file says text
      {"UPPER(KEYF", dbase::kErrExprBracket},
      {"NOTES", dbase::kErrExprType},
      {std::string(488, 'K'), dbase::kErrExprOverflow},  // fills the room, no NUL
  };
  for (const Case& c : cases) {
    std::string b = bytes_;
    // Clears the expression's room, 24 to 511, so that no letters of KEYF trail a shorter text;
    // the 488 K's fill it to the last byte.
    std::fill(b.begin() + 24, b.begin() + 512, '\0');
    b.replace(24, c.expression.size(), c.expression);
    int code = 0;
    EXPECT_EQ(open_bad(b, &code), nullptr) << c.expression;
    EXPECT_EQ(code, c.code) << c.expression;
  }
  // Lower case and blanks after the text are fine.
  std::string b = bytes_;
  b.replace(24, 6, "keyf  ");
  int code = 0;
  EXPECT_NE(open_bad(b, &code), nullptr);
  EXPECT_EQ(code, 0);
}

// A damaged block below the root: the index opens, a walk through the damage reports 320
// and stops, and check() names the fault.
TEST_F(IndexFiles, DamagedBlocksBelowTheRoot) {
  const std::uint32_t blocks = get32(bytes_, 4);
  // Offset 4 of a block holds its first entry's child block, which is 0 in a leaf.
  const std::uint32_t below = get32(bytes_, root() * 512 + 4);  // the root's first child
  ASSERT_NE(get32(bytes_, below * 512 + 4), 0u) << "the test wants a branch there";
  // The damage sits on the leftmost path, root to below to its first child, which first() and a
  // seek for "A" must go down.
  const std::size_t pointer = below * 512 + 4;
  struct Case {
    const char* what;
    std::uint32_t value;
  } cases[] = {
      {"child 0 (a leaf with children)", 0},
      {"child past the end", blocks},
      {"child far out", 0x7fffffffu},
      {"child is the root: a cycle", root()},
      {"child is its parent: a cycle", below},
  };
  for (const Case& c : cases) {
    std::string b = bytes_;
    put(b, pointer, c.value, 4);
    int code = 0;
    auto index = open_bad(b, &code);
    // Opening succeeds because the header and the root are sound; the fault shows when a walk gets
    // to it.
    ASSERT_NE(index, nullptr) << c.what;
    log_.clear();
    EXPECT_LT(index->first(), 0) << c.what;
    EXPECT_EQ(log_.last_code(), dbase::kErrIndexFile) << c.what;
    EXPECT_EQ(log_.last_extra(), "BAD.NDX");
    // Record 7 is where first() would have landed in the sound file.
    EXPECT_FALSE(index->positioned_on(7));
    EXPECT_LT(index->seek(index->key_from_text("A")), 0) << c.what;
    EXPECT_EQ(index->next(), 0) << c.what;  // no position after a fault
    std::vector<Index::Entry> all;
    EXPECT_LT(index->entries(all), 0) << c.what;
    // A failed entries() hands back no partial order.
    EXPECT_TRUE(all.empty());
    std::string why;
    EXPECT_EQ(index->check(&why), -1) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
    // The rest of the tree is still there: the last entry is reached from the right.
    EXPECT_EQ(index->last(), 34) << c.what;  // the largest: key "G" (34 % 7 == 6), recno 34
  }
}

TEST_F(IndexFiles, RandomDamageNeverCrashes) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 rng(7);
  const std::vector<int> allowed = {dbase::kErrRead, dbase::kErrWrite, dbase::kErrIndexFile,
                                    dbase::kErrIndexRecord, dbase::kErrKeyUnique,
                                    dbase::kErrKeyChanged, dbase::kErrKeyLogical};
  for (int round = 0; round < 1500; ++round) {
    std::string b = bytes_;
    const int changes = 1 + static_cast<int>(rng() % 12);
    for (int i = 0; i < changes; ++i) {
      // Mostly the header and the first blocks, where counts and pointers are.
      const std::size_t at = rng() % 3 == 0 ? rng() % 64 : rng() % b.size();
      b[at] = static_cast<char>(rng() % 4 == 0 ? 0xff : rng());
    }
    // Every tenth round also cuts the file, to anything from nothing to one byte short.
    if (round % 10 == 0) b.resize(rng() % b.size());
    int code = 0;
    auto index = open_bad(b, &code);
    if (!index) {
      EXPECT_TRUE(code == dbase::kErrRead || code == dbase::kErrIndexFile ||
                  (code >= 500 && code <= 595) || code == dbase::kErrKeyLogical ||
                  code == dbase::kErrKeyChanged)
          << "round " << round << " code " << code;
      continue;
    }
    // Damaged pointers may lead a walk in circles, so steps are capped: 5000 forward, and the
    // shared counter leaves the walk back at least as many. A sound file takes 40 each way.
    long steps = 0;
    for (long r = index->first(); r > 0 && steps < 5000; r = index->next()) ++steps;
    for (long r = index->last(); r > 0 && steps < 10000; r = index->prev()) ++steps;
    // A to G are in the sound file; H sorts after them all.
    for (char c = 'A'; c < 'I'; ++c) (void)index->seek(index->key_from_text(std::string(1, c)));
    std::string why;
    (void)index->check(&why);
    // The changes are tried on the damaged tree as well: record 1000 is new, while record 8 with
    // key B belongs to the sound file. Their results are ignored, since damage may make them
    // succeed or fail.
    std::vector<Index::Entry> all;
    (void)index->entries(all);
    (void)index->insert(index->key_from_text("C     "), 1000);
    (void)index->remove(index->key_from_text("C     "), 1000);
    (void)index->remove(index->key_from_text("B     "), 8);
    // Whatever was reported since the opening must be a code that damage can explain;
    // kErrIndexRecord, for one, is the answer to removing an entry that cannot be found.
    for (const auto& r : log_.reports())
      EXPECT_NE(std::find(allowed.begin(), allowed.end(), r.code), allowed.end())
          << "round " << round << " code " << r.code;
  }
}

TEST(IndexCreate, RefusesWhatCannotKeyAnIndex) {
  ScratchDir dir;
  ErrorLog log;
  // A width of 60 lets KEYF alone pass while two of them exceed the longest key of 100, and leaves
  // nothing from character 61 on.
  const dbase::RecordLayout layout = one_field_layout('C', 60);
  struct Case {
    const char* expression;
    int code;
  } cases[] = {
      {"FLAG", dbase::kErrKeyLogical},
      {"KEYF+KEYF", dbase::kErrKeyTooLong},  // 120 characters
      {"SUBSTR(KEYF, 61)", dbase::kErrIndexFile},  // nothing left: no key at all
      {"NOSUCH", dbase::kErrExprValue},
      {"", dbase::kErrExprNull},
  };
  for (const Case& c : cases) {
    log.clear();
    EXPECT_LT(Index::create(dir.file("NEW.NDX"), c.expression, layout), 0) << c.expression;
    EXPECT_EQ(log.last_code(), c.code) << c.expression;
    EXPECT_EQ(log.last_extra(), "NEW.NDX") << c.expression;
    // A refused create must leave no file behind, or the good create after the loop would find the
    // name taken.
    EXPECT_FALSE(std::filesystem::exists(dir.file("NEW.NDX"))) << c.expression;
  }
  ASSERT_EQ(Index::create(dir.file("NEW.NDX"), "KEYF", layout), 0);
  log.clear();
  EXPECT_LT(Index::create(dir.file("NEW.NDX"), "KEYF", layout), 0);  // exists already
  EXPECT_EQ(log.last_code(), dbase::kErrCreate);
  auto index = Index::open(dir.file("new.ndx"), layout);  // found without regard to case
  ASSERT_NE(index, nullptr);
  // An empty index is no fault: first() gives 0 rather than a negative number, and check() counts
  // 0 entries rather than giving -1, here with no string to take a reason.
  EXPECT_EQ(index->first(), 0);
  EXPECT_EQ(index->check(nullptr), 0);
}

}  // namespace
}  // namespace varnholt_test
