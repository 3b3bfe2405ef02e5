// Pack of a table whose header counts fewer records than the file holds: one record beyond
// the count that no index refers to is an append that never got as far as the count, and is
// cut off; more, or one that the indexes refer to, mean a wrong header, which the opening
// names in a notice, and the pack is refused with a notice naming the file and both counts
// (and the index), changing nothing. Reindex still rebuilds from the counted records where
// more than one is left out, and refuses as the pack does where the indexes refer to the one.
// An append is refused the same way, rather than written over an uncounted record.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>

#include "tests/dbase/table_fixture.h"

namespace {

using testing_support::TableTest;

std::map<std::string, std::string> folder() {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// Sets the record count in the header of a .DBF file (bytes 4 to 7, little-endian).
void set_header_count(const std::string& path, std::uint32_t count) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(4);
  for (int i = 0; i < 4; ++i) f.put(static_cast<char>(count >> (8 * i)));
}

constexpr int kStored = 60;  // every fifth marked for deletion

struct CountCase {
  const char* name;
  int beyond;    // whole records after the counted ones
  bool indexed;  // the indexes hold them (else they were made again from the counted ones)
  bool packs;
};

void PrintTo(const CountCase& c, std::ostream* out) { *out << c.name; }

class PackCount : public TableTest, public ::testing::WithParamInterface<CountCase> {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    dbase::set_notice_handler([this](const std::vector<std::string>& lines) { notices.push_back(lines); });
    make_indexed_items();
    for (int i = 1; i <= kStored; ++i) {
      add("R" + std::to_string(i), i % 4, "20260101", i);
      if (i % 5 == 0) {
        ASSERT_EQ(dbase::mark_deleted(), 0);
      }
    }
    (void)dbase::close_all();
    set_header_count("ITEMS.DBF", kStored - GetParam().beyond);
    if (!GetParam().indexed) {
      // As an append that died before its count leaves it, once the next opening has rebuilt
      // the indexes from the counted records, as the change flag bids it.
      std::fstream f("ITEMS.DBF", std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(14);
      f.put('\x01');
      f.close();
      reopen();
      (void)dbase::close_all();
      ASSERT_TRUE(notices.empty());
    }
  }
  // The second line of a refusal, and the third when there is one.
  std::vector<std::string> refusal(const std::string& first) const {
    const std::string counted = std::to_string(kStored - GetParam().beyond);
    if (GetParam().beyond > 1) return {first, "but its header counts " + counted + ". Nothing was changed."};
    return {first, "but its header counts " + counted + ", and BYBOOK.NDX refers to record 60.",
            "Nothing was changed."};
  }
  void TearDown() override {
    dbase::set_notice_handler(nullptr);
    TableTest::TearDown();
  }
  std::vector<std::vector<std::string>> notices;
};

TEST_P(PackCount, OneUncountedRecordIsCutMoreStopThePack) {
  const CountCase& c = GetParam();
  const int counted = kStored - c.beyond;
  reopen();
  ASSERT_EQ(dbase::record_count(), counted);
  const auto before = folder();
  const int result = dbase::pack();
  std::string why;
  if (c.packs) {
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(dbase::record_count(), counted - counted / 5);
    EXPECT_EQ(dbase::check_indexes(&why), 0) << why;
    return;
  }
  EXPECT_NE(result, 0);
  EXPECT_TRUE(reported.empty());
  // The opening said so first.
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0], (std::vector<std::string>{
                            "ITEMS.DBF holds 60 records, but its header counts " + std::to_string(counted) + ".",
                            "Only those " + std::to_string(counted) + " can be used, and none can be added."}));
  EXPECT_EQ(notices[1], refusal("ITEMS.DBF has not been packed: the file holds 60 records"));
  (void)dbase::close_all();
  EXPECT_EQ(folder(), before);
  reopen();
  notices.clear();
  if (c.beyond == 1) {
    // Made from the counted records, the indexes would let the next add write over the one.
    EXPECT_NE(dbase::reindex(), 0);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], refusal("ITEMS.DBF has not been reindexed: the file holds 60 records"));
    (void)dbase::close_all();
    EXPECT_EQ(folder(), before);
    return;
  }
  // Reindex cuts nothing: it rebuilds every index from the counted records.
  ASSERT_EQ(dbase::reindex(), 0);
  EXPECT_EQ(dbase::check_indexes(&why), 0) << why;
  EXPECT_EQ(dbase::record_count(), counted);
  EXPECT_EQ(std::filesystem::file_size("ITEMS.DBF"), before.at("ITEMS.DBF").size());
}

// An append goes after the counted records: over the one an unfinished append left, but
// never over records that a wrong header does not count.
TEST_P(PackCount, AnAppendNeverOverwritesMoreThanOneUncountedRecord) {
  const CountCase& c = GetParam();
  const int counted = kStored - c.beyond;
  reopen();
  notices.clear();
  const auto before = folder();
  (void)dbase::go_record(0);
  (void)dbase::write_field(ref, "NEW");
  const int result = dbase::append();
  if (c.packs) {
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(dbase::record_count(), counted + 1);
    std::string why;
    EXPECT_EQ(dbase::check_indexes(&why), 0) << why;
    return;
  }
  EXPECT_NE(result, 0);
  EXPECT_TRUE(reported.empty());
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], refusal("No record was added to ITEMS.DBF: the file holds 60 records"));
  EXPECT_EQ(dbase::record_count(), counted);
  (void)dbase::close_all();
  EXPECT_EQ(folder(), before);
}

const CountCase kCountCases[] = {
    {"CountRight", 0, true, true},
    {"OneAppendNotCounted", 1, false, true},
    {"OneCountedByItsIndexesOnly", 1, true, false},
    {"HeaderCountsFewer", 12, true, false},
    {"TwoNotCounted", 2, true, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, PackCount, ::testing::ValuesIn(kCountCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One whole record past the count that the indexes refer to: the header counts one too few,
// and the record is one of the table's. The opening says so once, and neither an append nor
// a batch writes over it. With the change flag set, it is the add a crash cut short after its
// index entries: the opening rebuilds the indexes from the counted records, and the next
// append writes over it.
class UncountedRecord : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    dbase::set_notice_handler([this](const std::vector<std::string>& lines) { notices.push_back(lines); });
    make_indexed_items();
    for (int i = 1; i <= kStored; ++i) add("R" + std::to_string(i), i % 4, "20260101", i);
    (void)dbase::close_all();
    set_header_count("ITEMS.DBF", kStored - 1);
  }
  void TearDown() override {
    dbase::set_notice_handler(nullptr);
    TableTest::TearDown();
  }
  void set_change_flag() {
    std::fstream f("ITEMS.DBF", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(14);
    f.put('\x01');
  }
  std::vector<std::vector<std::string>> notices;
};

TEST_F(UncountedRecord, ThatAnIndexRefersToIsNeverWrittenOverUnlessTheChangeFlagTellsOfAnAdd) {
  const auto before = folder();
  reopen();
  ASSERT_EQ(notices.size(), 1u) << "one notice for the table, not one an index";
  EXPECT_EQ(notices[0], (std::vector<std::string>{"ITEMS.DBF holds 60 records, but its header counts 59.",
                                                  "Only those 59 can be used, and none can be added."}));
  notices.clear();
  (void)dbase::go_record(0);
  (void)dbase::write_field(ref, "NEW");
  EXPECT_NE(dbase::append(), 0);
  const std::vector<std::string> refused = {"No record was added to ITEMS.DBF: the file holds 60 records",
                                            "but its header counts 59, and BYBOOK.NDX refers to record 60.",
                                            "Nothing was changed."};
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], refused);
  dbase::Table* t = dbase::table_object(table);
  const std::string record(static_cast<std::size_t>(t->layout().record_length), ' ');
  EXPECT_NE(t->append_batch(record.data(), 1), 0);
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[1], refused);
  EXPECT_EQ(dbase::record_count(), kStored - 1);
  EXPECT_TRUE(reported.empty());
  (void)dbase::close_all();
  EXPECT_EQ(folder(), before);

  // The same file with the change flag set: an add that died between its index entries and
  // its count. The opening rebuilds the indexes from the counted records, saying nothing, and
  // the next add goes over the record.
  notices.clear();
  set_change_flag();
  reopen();
  EXPECT_TRUE(notices.empty());
  add("NEW", 1, "20260102", 1);
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(dbase::record_count(), kStored);
  ASSERT_EQ(dbase::go_record(kStored), 0);
  EXPECT_EQ(std::string(dbase::field_text(ref)).substr(0, 3), "NEW");
  std::string why;
  EXPECT_EQ(dbase::check_indexes(&why), 0) << why;
}

}  // namespace
