// Pack of a table whose header counts fewer records than the file holds: one record beyond
// the count is an append that never got as far as the count, and is cut off; more mean a
// wrong header, which the opening names in a notice, and the pack is refused with a notice
// naming the file and both counts, changing nothing. Reindex still rebuilds from the counted
// records. An append is refused the same way, rather than written over an uncounted record.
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
  int beyond;   // whole records after the counted ones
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
  EXPECT_EQ(notices[1], (std::vector<std::string>{
                            "ITEMS.DBF has not been packed: the file holds 60 records",
                            "but its header counts " + std::to_string(counted) + ". Nothing was changed."}));
  (void)dbase::close_all();
  EXPECT_EQ(folder(), before);
  // Reindex cuts nothing: it rebuilds every index from the counted records.
  reopen();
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
  ASSERT_EQ(dbase::reindex(), 0);  // indexes of the counted records only, as after a mend
  notices.clear();
  const auto before = folder();
  ASSERT_EQ(dbase::go_record(0), 0);
  ASSERT_EQ(dbase::write_field(ref, "NEW"), 0);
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
  EXPECT_EQ(notices[0], (std::vector<std::string>{
                            "No record was added to ITEMS.DBF: the file holds 60 records",
                            "but its header counts " + std::to_string(counted) + ". Nothing was changed."}));
  EXPECT_EQ(dbase::record_count(), counted);
  (void)dbase::close_all();
  EXPECT_EQ(folder(), before);
}

const CountCase kCountCases[] = {
    {"CountRight", 0, true},
    {"OneAppendNotCounted", 1, true},
    {"HeaderCountsFewer", 12, false},
    {"TwoNotCounted", 2, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, PackCount, ::testing::ValuesIn(kCountCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
