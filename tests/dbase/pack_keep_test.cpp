// Pack with a predicate for the marked records it keeps (the cash book's pack keeps the deleted
// items of a locked VAT period): the records it keeps stay marked, in their order among the
// live ones, and every index takes them with their new numbers; the predicate sees only the
// marked records.
#include <set>
#include <string>
#include <vector>

#include "tests/dbase/table_fixture.h"

namespace {

using testing_support::TableTest;

class PackKeep : public TableTest {};

TEST_F(PackKeep, KeepsTheMarkedRecordsItIsToldToAndDropsTheOthers) {
  make_indexed_items();
  // Records 1 to 8; 2, 4, 5 and 7 marked; of those, book 9 (4 and 7) kept.
  const long books[] = {1, 1, 2, 9, 1, 3, 9, 2};
  for (int i = 0; i < 8; ++i) add("R" + std::to_string(i + 1), books[i], "20260115", 10.0 * (i + 1));
  for (long r : {2, 4, 5, 7}) {
    ASSERT_EQ(dbase::go_record(r), 0);
    ASSERT_EQ(dbase::mark_deleted(), 0);
  }
  const dbase::RecordLayout& layout = dbase::table_object(table)->layout();
  const dbase::FieldInfo* book_field = layout.find("BOOK");
  std::vector<std::string> asked;
  ASSERT_EQ(dbase::pack([&](const char* record) {
              asked.emplace_back(record + 1, 2);  // the reference
              return std::string(record + book_field->offset, book_field->width) == " 9";
            }),
            0);
  EXPECT_EQ(asked, (std::vector<std::string>{"R2", "R4", "R5", "R7"}));

  const struct {
    const char* ref;
    bool marked;
  } kLeft[] = {{"R1", false}, {"R3", false}, {"R4", true}, {"R6", false}, {"R7", true}, {"R8", false}};
  ASSERT_EQ(dbase::record_count(), static_cast<long>(std::size(kLeft)));
  for (long r = 1; r <= dbase::record_count(); ++r) {
    SCOPED_TRACE(r);
    ASSERT_EQ(dbase::go_record(r), 0);
    EXPECT_EQ(std::string(dbase::field_text(ref)).substr(0, 2), kLeft[r - 1].ref);
    EXPECT_EQ(dbase::is_deleted(), kLeft[r - 1].marked);
  }
  std::string why;
  EXPECT_EQ(dbase::check_indexes(&why), 0) << why;
  // Without a predicate the pack drops every marked record, the kept ones too.
  ASSERT_EQ(dbase::pack(), 0);
  EXPECT_EQ(dbase::record_count(), 4);
  EXPECT_EQ(dbase::check_indexes(&why), 0) << why;
  EXPECT_TRUE(reported.empty());
}

}  // namespace
