// The table moving, seeking and writing through its indexes.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "tests/dbase/table_fixture.h"

namespace {

using testing_support::TableTest;

// Checks that a table read and changed through its indexes gives the right records in the right
// order. Tests append records with the fixture's add, put an order in force with select_index, and
// compare the record numbers that walk and walk_back collect with lists worked out by hand, while
// check asks the library whether indexes and table agree. The open table, the selected index and
// the current record are state held by the library, so a walk or a seek moves the position that
// the next call starts from. Tests that tamper with files on disk close the table first and open
// it again afterwards.
class IndexedTableTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    make_indexed_items();
    by_book = dbase::find_index("BYBOOK");
    by_date = dbase::find_index("BYDATE");
    by_ref = dbase::find_index("BYREF");
    // A handle of -1 passed to select_index means record order, so an index that was not found
    // would go unnoticed in the tests that select it; these checks stop the test first.
    ASSERT_GE(by_book, 0);
    ASSERT_GE(by_date, 0);
    ASSERT_GE(by_ref, 0);
  }

  // Record numbers in the order in force, walked as every report walks a table.
  std::vector<long> walk() {
    std::vector<long> out;
    // The result of skip is dropped because at_eof alone ends the loop: a step that fails also
    // leaves the table at the end. An empty table gives an empty list.
    for ((void)dbase::go_top(); !dbase::at_eof(); (void)dbase::skip(1)) out.push_back(dbase::record_number());
    return out;
  }
  std::vector<long> walk_back() {
    std::vector<long> out;
    if (dbase::go_bottom() != 0) return out;
    // The record is taken before the step, and at the first record skip(-1) returns kAtFirst
    // instead of 0, so the first record is not listed twice.
    do out.push_back(dbase::record_number());
    while (dbase::skip(-1) == 0);
    return out;
  }
  // Gives the library's own explanation when the indexes disagree with the table, so that a failed
  // comparison with "ok" prints the reason.
  std::string check() {
    std::string why;
    return dbase::check_indexes(&why) == 0 ? "ok" : why;
  }

  int by_book = -1, by_date = -1, by_ref = -1;
};

TEST_F(IndexedTableTest, NewlyOpenedIndexIsSelectedButReopeningChangesNothing) {
  EXPECT_EQ(dbase::selected_index(), by_ref);
  dbase::select_index(by_book);
  // Opening an index that is already attached returns its existing handle and leaves BYBOOK
  // selected; only a newly attached index takes over the order.
  EXPECT_EQ(dbase::open_index("BYREF"), by_ref);
  EXPECT_EQ(dbase::selected_index(), by_book);
  const auto list = dbase::table_indexes();
  // The list follows the order in which reopen attached them: BYBOOK, BYDATE, BYREF.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].name, "BYBOOK.NDX");
  EXPECT_EQ(list[0].key_type, 'N');
  EXPECT_EQ(list[1].key_type, 'D');
  EXPECT_EQ(list[2].name, "BYREF.NDX");
  EXPECT_EQ(list[2].key_type, 'C');
  // The lookup ignores case and does not need the .NDX ending.
  EXPECT_EQ(dbase::find_index("byref"), by_ref);
  EXPECT_EQ(dbase::find_index("NOPE"), -1);
  EXPECT_TRUE(reported.empty());
}

TEST_F(IndexedTableTest, WalksFollowTheIndexWithEqualKeysInRecordOrder) {
  add("C", 2, "20260301", 1);
  add("A", 1, "20260101", 2);
  add("B", 2, "20250101", 3);
  add("A", 3, "20260101", 4);
  add("D", 1, "20240601", 5);
  // Records 2 and 4 both hold "A", so they come in record order, followed by B (3), C (1) and D
  // (5). The walk back must be the exact reverse, equal keys included.
  EXPECT_EQ(walk(), (std::vector<long>{2, 4, 3, 1, 5}));
  EXPECT_EQ(walk_back(), (std::vector<long>{5, 1, 3, 4, 2}));
  dbase::select_index(by_book);
  EXPECT_EQ(walk(), (std::vector<long>{2, 5, 1, 3, 4}));
  dbase::select_index(by_date);
  EXPECT_EQ(walk(), (std::vector<long>{5, 3, 2, 4, 1}));
  dbase::select_index(-1);
  EXPECT_EQ(walk(), (std::vector<long>{1, 2, 3, 4, 5}));
  EXPECT_EQ(check(), "ok");
}

TEST_F(IndexedTableTest, SkipByMoreThanOneAndOffEitherEnd) {
  // Letters run against record numbers: record 1 holds "J" and record 10 holds "A", so a skip that
  // followed record order would land elsewhere. From "A", skip(4) reaches "E", which is record 6.
  for (int i = 0; i < 10; ++i) add(std::string(1, static_cast<char>('J' - i)), i, "20260101", i);
  ASSERT_EQ(dbase::go_top(), 0);
  EXPECT_EQ(dbase::record_number(), 10);  // "A"
  EXPECT_EQ(dbase::skip(4), 0);
  EXPECT_EQ(dbase::record_number(), 6);
  EXPECT_EQ(dbase::skip(-2), 0);
  EXPECT_EQ(dbase::record_number(), 8);
  // Only two entries come before record 8 in this order, so the move stops at the first one and
  // says so with kAtFirst.
  EXPECT_EQ(dbase::skip(-5), dbase::kAtFirst);
  EXPECT_EQ(dbase::record_number(), 10);
  EXPECT_EQ(dbase::skip(20), dbase::kPastEnd);
  EXPECT_TRUE(dbase::at_eof());
  // The end counts as a position after the last entry, so one step back from it lands on the last
  // record rather than the one before.
  EXPECT_EQ(dbase::skip(-1), 0);
  EXPECT_EQ(dbase::record_number(), 1);  // "J", the last in the order
}

TEST_F(IndexedTableTest, SeeksFindTheFirstKeyNotLessThanTheValue) {
  add("B", 2, "20260301", 1);
  add("D", 4, "20260101", 2);
  add("D", 4, "20250101", 3);
  add("F", 6, "20240601", 4);

  dbase::select_index(by_book);
  EXPECT_EQ(dbase::seek_number(4), dbase::kMoved);
  EXPECT_EQ(dbase::record_number(), 2);  // the first of the equal keys
  // No book is 3, so the seek stops at the next larger key, 4, and again at the first of its two
  // records.
  EXPECT_EQ(dbase::seek_number(3), dbase::kFoundAfter);
  EXPECT_EQ(dbase::record_number(), 2);
  EXPECT_EQ(dbase::seek_number(-5), dbase::kFoundAfter);
  EXPECT_EQ(dbase::record_number(), 1);
  EXPECT_EQ(dbase::seek_number(7), dbase::kPastEnd);
  EXPECT_TRUE(dbase::at_eof());
  EXPECT_EQ(dbase::field_integer(book), 0);  // the blank buffer: the caller finds 7 absent

  dbase::select_index(by_ref);
  // The previous seek left the table at the end; starting from record 3 makes it visible that the
  // mismatched seek moves nothing. Its kPastEnd therefore differs from an ordinary one, after
  // which at_eof is true.
  ASSERT_EQ(dbase::go_record(3), 0);
  EXPECT_EQ(dbase::seek_number(4), dbase::kPastEnd);  // a number in a character index
  EXPECT_EQ(dbase::record_number(), 3);               // moves nothing
  EXPECT_FALSE(dbase::at_eof());
  EXPECT_EQ(dbase::seek_text("E"), dbase::kFoundAfter);
  EXPECT_EQ(dbase::record_number(), 4);
  EXPECT_EQ(dbase::seek_text("D"), dbase::kMoved);
  EXPECT_EQ(dbase::record_number(), 2);
  EXPECT_EQ(dbase::seek_text("Z"), dbase::kPastEnd);

  dbase::select_index(by_date);
  EXPECT_EQ(dbase::seek_date("20250101"), dbase::kMoved);
  EXPECT_EQ(dbase::record_number(), 3);
  EXPECT_EQ(dbase::seek_date("20251231"), dbase::kFoundAfter);
  EXPECT_EQ(dbase::record_number(), 2);

  // That is BYREF, which reopen attaches last, so a text value fits its key type.
  dbase::select_index(-1);  // no index in force: the most recently opened one seeks
  EXPECT_EQ(dbase::seek_text("F"), dbase::kMoved);
  EXPECT_EQ(dbase::record_number(), 4);
  EXPECT_TRUE(reported.empty());
}

TEST_F(IndexedTableTest, SeekWithoutAnyIndexIsError380) {
  ASSERT_EQ(dbase::Table::create("PLAIN.DBF", {{"X", 'N', 3, 0}}), 0);
  // The table just opened becomes the current one, and it has no index although those of ITEMS
  // exist.
  ASSERT_GE(dbase::open_table("PLAIN"), 0);
  EXPECT_LT(dbase::seek_number(1), 0);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].code, 380);
}

TEST_F(IndexedTableTest, WritesThatChangeAKeyMoveTheEntry) {
  add("A", 1, "20260101", 1);
  add("B", 2, "20260102", 2);
  add("C", 3, "20260103", 3);
  ASSERT_EQ(dbase::go_record(1), 0);
  ASSERT_EQ(dbase::write_field(ref, "Z"), 0);
  ASSERT_EQ(dbase::flush(), 0);
  EXPECT_EQ(walk(), (std::vector<long>{2, 3, 1}));
  // Writing the buffer to a record (the browser's modify) moves its keys too.
  ASSERT_EQ(dbase::go_record(2), 0);
  // These bytes go straight into the record buffer without write_field, so they must already have
  // the stored form: REF padded with blanks to 6 characters, BOOK right-aligned in 2. The old keys
  // must still be found and replaced when write_record stores the buffer.
  std::copy_n("Y     ", 6, dbase::field_pointer(ref));
  std::copy_n(" 9", 2, dbase::field_pointer(book));
  ASSERT_EQ(dbase::write_record(2), 0);
  EXPECT_EQ(walk(), (std::vector<long>{3, 2, 1}));
  dbase::select_index(by_book);
  EXPECT_EQ(walk(), (std::vector<long>{1, 3, 2}));
  EXPECT_EQ(check(), "ok");
}

TEST_F(IndexedTableTest, RandomEditsKeepEveryIndexConsistent) {
  // The fixed seed makes the generator yield the same numbers in each run.
  std::mt19937 rng(11);
  for (int step = 0; step < 600; ++step) {
    const long count = dbase::record_count();
    // The test for an empty table comes first, which also keeps the modulo by count below from
    // dividing by zero.
    if (count == 0 || rng() % 3 == 0) {
      add(std::to_string(rng() % 50), static_cast<long>(rng() % 20), "2026010" + std::to_string(1 + rng() % 9), 1);
    } else {
      ASSERT_EQ(dbase::go_record(1 + static_cast<long>(rng() % count)), 0);
      ASSERT_EQ(dbase::write_field(ref, std::to_string(rng() % 50)), 0);
      ASSERT_EQ(dbase::write_field_integer(book, static_cast<long>(rng() % 20)), 0);
      // Skipping off the end is a normal outcome here and is not negative, so only a negative
      // result counts as failure.
      ASSERT_GE(dbase::skip(1), 0);  // writes the changed record first
    }
  }
  EXPECT_EQ(check(), "ok");
  // The ordered walk agrees with a sort of the records themselves.
  std::multimap<std::string, long> model;
  dbase::select_index(-1);
  // A multimap keeps equal keys in the order they were inserted, and this walk inserts in record
  // order, so the model breaks ties just as the index does. Keys compare as text: "10" comes
  // before "9".
  for ((void)dbase::go_top(); !dbase::at_eof(); (void)dbase::skip(1)) model.emplace(dbase::field_text(ref), dbase::record_number());
  std::vector<long> expected;
  for (const auto& [key, recno] : model) expected.push_back(recno);
  dbase::select_index(by_ref);
  EXPECT_EQ(walk(), expected);
}

TEST_F(IndexedTableTest, PackDropsMarkedRecordsAndRenumbersThroughTheIndexes) {
  for (int i = 1; i <= 6; ++i) add("R" + std::to_string(7 - i), i, "20260101", i);
  for (long n : {2L, 5L}) {
    ASSERT_EQ(dbase::go_record(n), 0);
    ASSERT_EQ(dbase::mark_deleted(), 0);
  }
  ASSERT_EQ(dbase::go_record(3), 0);
  ASSERT_EQ(dbase::mark_deleted(), 0);
  ASSERT_EQ(dbase::recall(), 0);  // marked and unmarked again: it stays
  ASSERT_EQ(dbase::pack(), 0);
  EXPECT_EQ(dbase::record_count(), 4);
  dbase::select_index(-1);
  std::vector<long> books;
  for ((void)dbase::go_top(); !dbase::at_eof(); (void)dbase::skip(1)) books.push_back(dbase::field_integer(book));
  EXPECT_EQ(books, (std::vector<long>{1, 3, 4, 6}));
  dbase::select_index(by_ref);
  // Records 1, 3, 4 and 6 survive as 1 to 4 with REF R6, R4, R3 and R1, so the REF order runs
  // backwards through the new numbers.
  EXPECT_EQ(walk(), (std::vector<long>{4, 3, 2, 1}));
  EXPECT_EQ(check(), "ok");
  EXPECT_FALSE(std::filesystem::exists("ITEMS.DBF.pack"));
  (void)dbase::close_all();
  open_items();  // and the packed file reads the same after reopening
  EXPECT_EQ(dbase::record_count(), 4);
}

// Only "*" marks a record for deletion: a flag byte that another writer left as a zero byte,
// a letter or anything else is a live record to pack as to every other call, kept as it is.
TEST_F(IndexedTableTest, PackDropsOnlyRecordsMarkedWithAStar) {
  // Built from a list of characters because a string literal would end at the zero byte.
  const std::string flags{' ', '*', '\0', 'A', '*', 'x', '\x1a'};
  for (std::size_t i = 0; i < flags.size(); ++i) add("R" + std::to_string(i), static_cast<long>(i + 1), "20260101", 1);
  (void)dbase::close_all();
  {
    std::fstream f("ITEMS.DBF", std::ios::in | std::ios::out | std::ios::binary);
    // The header takes 193 bytes and a record 40, the first of which is the flag. The flag of
    // record 2 is therefore at offset 193 + 40 = 233.
    const long header = 32 + 5 * 32 + 1, record = 1 + 6 + 2 + 8 + 8 + 15;
    for (std::size_t i = 0; i < flags.size(); ++i) {
      f.seekp(header + static_cast<long>(i) * record);
      f.put(flags[i]);
    }
  }
  reopen();
  std::vector<long> live;
  dbase::select_index(-1);
  for ((void)dbase::go_top(); !dbase::at_eof(); (void)dbase::skip(1))
    if (!dbase::is_deleted()) live.push_back(dbase::field_integer(book));
  // Reading must already treat the odd flags as live before pack is compared with it; records 2
  // and 5 are the ones with a star.
  ASSERT_EQ(live, (std::vector<long>{1, 3, 4, 6, 7}));
  ASSERT_EQ(dbase::pack(), 0);
  std::vector<long> books;
  std::string kept_flags;
  for ((void)dbase::go_top(); !dbase::at_eof(); (void)dbase::skip(1)) {
    books.push_back(dbase::field_integer(book));
    kept_flags += dbase::table_object(table)->buffer()[0];
  }
  EXPECT_EQ(books, live);
  EXPECT_EQ(kept_flags, (std::string{' ', '\0', 'A', 'x', '\x1a'}));
  EXPECT_EQ(check(), "ok");
}

TEST_F(IndexedTableTest, PackOfEveryRecordLeavesAnEmptyTable) {
  for (int i = 1; i <= 3; ++i) {
    add("R", i, "20260101", i);
    // The record just appended is the current one, so the mark falls on it without a move.
    ASSERT_EQ(dbase::mark_deleted(), 0);
  }
  ASSERT_EQ(dbase::pack(), 0);
  EXPECT_EQ(dbase::record_count(), 0);
  EXPECT_EQ(dbase::go_top(), dbase::kPastEnd);
  EXPECT_EQ(check(), "ok");
  // The 193 bytes of the header and one byte after it: no record space is left behind.
  EXPECT_EQ(std::filesystem::file_size("ITEMS.DBF"), 32u + 5 * 32 + 1 + 1);
}

TEST_F(IndexedTableTest, ReindexRepairsAnOutOfDateIndex) {
  add("B", 1, "20260101", 1);
  add("A", 2, "20260101", 2);
  (void)dbase::close_all();
  // This copy knows only records 1 and 2. Put back after two more appends, it lacks entries for
  // records 3 and 4, while the other two indexes are up to date.
  std::filesystem::copy_file("BYREF.NDX", "OLD.NDX");
  open_items();
  ASSERT_GE(dbase::open_index("BYBOOK"), 0);
  ASSERT_GE(dbase::open_index("BYDATE"), 0);
  ASSERT_GE(dbase::open_index("BYREF"), 0);
  add("C", 3, "20260101", 3);
  add("0", 4, "20260101", 4);
  (void)dbase::close_all();
  std::filesystem::copy_file("OLD.NDX", "BYREF.NDX", std::filesystem::copy_options::overwrite_existing);
  open_items();
  ASSERT_GE(dbase::open_index("BYBOOK"), 0);
  ASSERT_GE(dbase::open_index("BYDATE"), 0);
  ASSERT_GE(dbase::open_index("BYREF"), 0);
  // Proves that the old index really is out of step and that opening it did not mend it; otherwise
  // the reindex below would have nothing to repair.
  EXPECT_NE(check(), "ok");
  ASSERT_EQ(dbase::reindex(), 0);
  EXPECT_EQ(check(), "ok");
  EXPECT_EQ(walk(), (std::vector<long>{4, 2, 1, 3}));
  EXPECT_EQ(dbase::selected_index(), dbase::find_index("BYREF"));
}

}  // namespace

namespace {

// An index that names records the table no longer has (an old copy put back after a pack):
// the walk reports it and ends instead of going round for ever.
TEST_F(IndexedTableTest, WalkOverAnIndexNamingMissingRecordsEnds) {
  // The saved index lists records 1 to 6, but the pack leaves only three, so its last three
  // entries name records that are gone.
  for (int i = 1; i <= 6; ++i) add("R" + std::to_string(i), i, "20260101", i);
  (void)dbase::close_all();
  std::filesystem::copy_file("BYREF.NDX", "OLD.NDX");
  open_items();
  ASSERT_GE(dbase::open_index("BYREF"), 0);
  for (long n : {1L, 2L, 3L}) {
    ASSERT_EQ(dbase::go_record(n), 0);
    ASSERT_EQ(dbase::mark_deleted(), 0);
  }
  ASSERT_EQ(dbase::pack(), 0);
  (void)dbase::close_all();
  std::filesystem::copy_file("OLD.NDX", "BYREF.NDX", std::filesystem::copy_options::overwrite_existing);
  open_items();
  ASSERT_GE(dbase::open_index("BYREF"), 0);
  reported.clear();
  int steps = 0, result = dbase::go_top();
  // The limit of 100 turns a walk that never ends into a failed test instead of a hang.
  while (result == 0 && steps < 100) {
    ++steps;
    result = dbase::skip(1);
  }
  EXPECT_LT(result, 0);  // the first entry naming a missing record fails the step...
  EXPECT_TRUE(reported_code(335));
  EXPECT_TRUE(dbase::at_eof());  // ...and ends the walk there
  // go_top reads record 1, two skips reach records 2 and 3, and the third skip meets the entry for
  // record 4 and fails.
  EXPECT_EQ(steps, 3);
}

}  // namespace
