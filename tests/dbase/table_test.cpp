/*
 * Checks the dbase table layer through its public calls, with ITEMS.DBF as the main subject. A
 * typical test makes the table, opens it, appends records with add, and then checks positions,
 * field texts or the file's raw bytes. The library works on one selected table with one record
 * buffer, so the order of calls matters: moving to another record can write the buffer or replace
 * it. Errors arrive in the fixture's reported list, which several tests expect to stay empty.
 * Appends and changes wait in memory until a flush or close, so tests that look at the file's
 * bytes flush or close first.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "dbase/file_io.h"
#include "tests/dbase/faulty_fs.h"
#include "tests/dbase/table_fixture.h"

namespace {

using testing_support::TableTest;

// Reads the file through its own stream, not through the library, so it shows what has really been
// written. A file that cannot be opened gives an empty string.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Having no records is not an error: moves return kPastEnd, fields read as blanks or 0, and
// nothing is reported.
TEST_F(TableTest, EmptyTableIsAtEndOfFileEverywhere) {
  make_items_table();
  open_items();
  EXPECT_TRUE(dbase::at_eof());  // no record loaded until positioned
  EXPECT_EQ(dbase::record_count(), 0);
  EXPECT_EQ(dbase::go_top(), dbase::kPastEnd);
  EXPECT_TRUE(dbase::at_eof());
  EXPECT_EQ(dbase::go_bottom(), dbase::kPastEnd);
  EXPECT_EQ(dbase::skip(1), dbase::kPastEnd);
  EXPECT_EQ(dbase::field_integer(book), 0);
  EXPECT_STREQ(dbase::field_text(ref), "      ");
  EXPECT_TRUE(reported.empty());
}

// Text is padded or cut to the field's width, and numbers are right-aligned. 0.125 is exact in
// binary and lies halfway, so it rounds to the even 0.12. 1234567.00 needs ten characters where
// amount has eight, so the field is filled with asterisks, which read back as 0.
TEST_F(TableTest, FieldsStoreAsDbaseText) {
  make_items_table();
  open_items();
  add("AB", 7, "20260201", 0.125, "a note that is far too long");
  add("ABCDEFGH", -3, "        ", 1234567.0);
  ASSERT_EQ(dbase::go_record(1), 0);
  EXPECT_STREQ(dbase::field_text(ref), "AB    ");
  EXPECT_STREQ(dbase::field_text(book), " 7");
  EXPECT_STREQ(dbase::field_text(amount), "    0.12");
  EXPECT_STREQ(dbase::field_text(note), "a note that is ");
  EXPECT_EQ(dbase::field_number(date), 2461073);  // a date reads as its day number
  ASSERT_EQ(dbase::go_record(2), 0);
  EXPECT_STREQ(dbase::field_text(ref), "ABCDEF");
  EXPECT_STREQ(dbase::field_text(book), "-3");
  EXPECT_STREQ(dbase::field_text(amount), "********");
  EXPECT_EQ(dbase::field_number(amount), 0);
  EXPECT_EQ(dbase::field_number(date), 0);
  EXPECT_EQ(dbase::field_width(note), 15);
}

// A table made elsewhere may have numeric fields far wider than ours: their whole numbers stay
// within long, and a date given a day number beyond any date is blank.
TEST_F(TableTest, NumbersBeyondLongAndDaysBeyondDates) {
  ASSERT_EQ(dbase::Table::create("WIDE.DBF", {{"BIG", 'N', 30, 0}, {"DAY", 'D', 8, 0}}), 0);
  ASSERT_GE(dbase::open_table("WIDE"), 0);
  const dbase::FieldHandle big = dbase::field_by_name("BIG"), day = dbase::field_by_name("DAY");
  // Record 0 is a blank buffer, filled by the writes below and stored by append. Going there again
  // before the second append keeps the first record's values out of it.
  ASSERT_EQ(dbase::go_record(0), 0);
  ASSERT_EQ(dbase::write_field(big, std::string(30, '9')), 0);
  ASSERT_EQ(dbase::write_field(day, 1e300), 0);
  ASSERT_EQ(dbase::append(), 0);
  ASSERT_EQ(dbase::go_record(0), 0);
  // The sign takes one of the 30 places, leaving 29 nines. That is still far below the smallest
  // long, so the reading stops at min().
  ASSERT_EQ(dbase::write_field(big, "-" + std::string(29, '9')), 0);
  ASSERT_EQ(dbase::append(), 0);
  ASSERT_EQ(dbase::go_record(1), 0);
  EXPECT_EQ(dbase::field_integer(big), std::numeric_limits<long>::max());
  EXPECT_STREQ(dbase::field_text(day), "        ");
  ASSERT_EQ(dbase::go_record(2), 0);
  EXPECT_EQ(dbase::field_integer(big), std::numeric_limits<long>::min());
  EXPECT_TRUE(reported.empty());
}

// Reads share one buffer, so a pointer from field_text holds good only until the next read. Here
// first points at the 15 blanks of note once that has been read; copy the text if it must last.
TEST_F(TableTest, SharedFieldTextIsOverwrittenByTheNextRead) {
  make_items_table();
  open_items();
  add("FIRST", 1, "20260101", 1);
  const char* first = dbase::field_text(ref);
  const char* second = dbase::field_text(note);
  EXPECT_EQ(first, second);
  EXPECT_STREQ(first, "               ");
}

// write_field marks the buffer as changed, and the next move stores it. Bytes altered through
// field_pointer set no such mark, so they are lost when the record is read again.
TEST_F(TableTest, ChangedBufferIsWrittenWhenThePositionMovesButEditsInPlaceAreNot) {
  make_items_table();
  open_items();
  add("ONE", 1, "20260101", 1);
  add("TWO", 2, "20260102", 2);
  ASSERT_EQ(dbase::go_record(1), 0);
  ASSERT_EQ(dbase::write_field(note, "changed"), 0);
  ASSERT_EQ(dbase::go_record(2), 0);  // writes record 1 first
  std::memcpy(dbase::field_pointer(note), "typed in place ", 15);
  ASSERT_EQ(dbase::go_record(2), 0);  // reading it again drops the in-place edit
  EXPECT_STREQ(dbase::field_text(note), "               ");
  (void)dbase::close_all();
  // Reopening makes the check read record 1 from the file instead of from anything still in
  // memory.
  open_items();
  ASSERT_EQ(dbase::go_record(1), 0);
  EXPECT_STREQ(dbase::field_text(note), "changed        ");
}

TEST_F(TableTest, GoToZeroBlanksTheBufferAndKeepsThePosition) {
  make_items_table();
  open_items();
  add("ONE", 1, "20260101", 1);
  add("TWO", 2, "20260102", 2);
  ASSERT_EQ(dbase::go_record(1), 0);
  ASSERT_EQ(dbase::go_record(0), 0);
  EXPECT_EQ(dbase::record_number(), 1);
  EXPECT_STREQ(dbase::field_text(ref), "      ");
  ASSERT_EQ(dbase::write_field(ref, "NEW"), 0);  // a blank buffer belongs to no record: moving writes nothing
  // The skip counts from the kept position 1 and lands on record 2. Record 1 still reads ONE
  // afterwards, so NEW was stored nowhere.
  ASSERT_EQ(dbase::skip(1), 0);
  ASSERT_EQ(dbase::go_record(1), 0);
  EXPECT_STREQ(dbase::field_text(ref), "ONE   ");
}

// With five records the position runs from 1 to 6, where 6 is the blank place past the end. Going
// from 4 by 2 arrives there and returns kPastEnd, while going from 5 by -10 stops at 1 and returns
// kAtFirst.
TEST_F(TableTest, SkipInRecordOrderReportsBothEnds) {
  make_items_table();
  open_items();
  for (int i = 1; i <= 5; ++i) add("R" + std::to_string(i), i, "20260101", i);
  ASSERT_EQ(dbase::go_top(), 0);
  EXPECT_EQ(dbase::skip(-1), dbase::kAtFirst);
  EXPECT_EQ(dbase::record_number(), 1);
  EXPECT_TRUE(dbase::at_bof());
  EXPECT_EQ(dbase::skip(3), 0);
  EXPECT_EQ(dbase::record_number(), 4);
  EXPECT_EQ(dbase::skip(2), dbase::kPastEnd);
  EXPECT_TRUE(dbase::at_eof());
  EXPECT_EQ(dbase::record_number(), 6);
  EXPECT_STREQ(dbase::field_text(ref), "      ");
  EXPECT_EQ(dbase::skip(-1), 0);  // back from the end is the last record
  EXPECT_EQ(dbase::record_number(), 5);
  EXPECT_EQ(dbase::skip(-10), dbase::kAtFirst);
  EXPECT_EQ(dbase::record_number(), 1);
}

// A record stored by a flush: its mark goes to the file at once.
TEST_F(TableTest, DeletionFlagIsWrittenAtOnce) {
  make_items_table();
  open_items();
  add("ONE", 1, "20260101", 1);
  // The flush puts the record in the file first, so that the mark has a place to be written to.
  ASSERT_EQ(dbase::flush(), 0);
  ASSERT_EQ(dbase::mark_deleted(), 0);
  EXPECT_TRUE(dbase::is_deleted());
  const std::string bytes = file_bytes("ITEMS.DBF");
  // 32 bytes of file header, 32 for each of the five fields and one end byte make 193, so
  // bytes[193] is the first record's deletion mark: an asterisk when deleted, a blank when not.
  const std::size_t header = 32 + 5 * 32 + 1;
  ASSERT_GT(bytes.size(), header);
  EXPECT_EQ(bytes[header], '*');
  ASSERT_EQ(dbase::recall(), 0);
  EXPECT_EQ(file_bytes("ITEMS.DBF")[header], ' ');
}

// The appends reach the file at the flush, the count, date and end mark with them.
TEST_F(TableTest, HeaderKeepsCountDateAndEndMarkCurrent) {
  make_items_table();
  open_items();
  const std::string empty = file_bytes("ITEMS.DBF");
  add("ONE", 1, "20260101", 1);
  add("TWO", 2, "20260102", 2);
  // Appends are held back, yet record_count already includes them, so the count in memory runs
  // ahead of the one in the header until the flush.
  EXPECT_EQ(file_bytes("ITEMS.DBF"), empty) << "written before the flush";
  EXPECT_EQ(dbase::record_count(), 2);
  ASSERT_EQ(dbase::flush(), 0);
  const std::string bytes = file_bytes("ITEMS.DBF");
  // One mark byte and the field widths make 40, so two records give 193 + 80 + 1 = 274 bytes, the
  // last being the end mark.
  const int record_length = 1 + 6 + 2 + 8 + 8 + 15;
  const std::size_t header = 32 + 5 * 32 + 1;
  ASSERT_EQ(bytes.size(), header + 2 * record_length + 1);
  EXPECT_EQ(bytes[0], 0x03);
  EXPECT_EQ(static_cast<unsigned char>(bytes[4]), 2);  // record count
  // The header length is stored low byte first. The casts matter, because a plain char may be
  // signed and 193 would then come out negative.
  EXPECT_EQ(static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8, static_cast<int>(header));
  EXPECT_EQ(static_cast<unsigned char>(bytes[10]), record_length);
  EXPECT_EQ(bytes[header - 1], 0x0D);
  EXPECT_EQ(bytes.back(), 0x1A);
  time_t now = time(nullptr);
  tm today{};
  localtime_r(&now, &today);
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), today.tm_year % 256);
  EXPECT_EQ(static_cast<unsigned char>(bytes[2]), today.tm_mon + 1);
}

// The date of last update comes from the file system's clock, so a fixed clock fixes it: a
// change on the last day of 1999 stamps 99-12-31, one on 1 January 2100 stamps 200-01-01
// (years since 1900, kept in one byte).
TEST_F(TableTest, HeaderDateIsTheFileSystemsClock) {
  make_items_table();
  open_items();
  varnholt_test::FaultyFileSystem fs;
  varnholt_test::ScopedFileSystem use(fs);
  struct Case {
    int year, month, day;
  };
  for (const Case c : {Case{1999, 12, 31}, Case{2100, 1, 1}, Case{2026, 2, 28}}) {
    std::tm tm{};
    tm.tm_year = c.year - 1900;
    tm.tm_mon = c.month - 1;
    tm.tm_mday = c.day;
    // Noon keeps the date clear of midnight, and -1 lets mktime work out for itself whether summer
    // time applies.
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    fs.fix_clock(std::mktime(&tm));
    // The date is stamped when a change is written, so every case appends a record before it
    // flushes.
    add("ONE", 1, "20260101", 1);
    ASSERT_EQ(dbase::flush(), 0);
    const std::string bytes = file_bytes("ITEMS.DBF");
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), (c.year - 1900) % 256) << c.year;
    EXPECT_EQ(static_cast<unsigned char>(bytes[2]), c.month) << c.year;
    EXPECT_EQ(static_cast<unsigned char>(bytes[3]), c.day) << c.year;
  }
}

TEST_F(TableTest, UnknownFieldAndMissingTableAreReportedAndIgnored) {
  make_items_table();
  open_items();
  // The name is put in capitals and cut to ten characters, the longest a dBASE field name can be,
  // so the report says NOMINAL_NO. Using the invalid handle afterwards gives -1 or an empty text
  // without a second report.
  const dbase::FieldHandle missing = dbase::field_by_name("nominal_no_x");
  EXPECT_FALSE(missing.valid());
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].code, 270);
  EXPECT_EQ(reported[0].extra, std::vector<std::string>{"NOMINAL_NO"});
  EXPECT_EQ(dbase::write_field(missing, "x"), -1);
  EXPECT_STREQ(dbase::field_text(missing), "");

  EXPECT_EQ(dbase::open_table("CASHB1"), -1);
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported[1].code, 120);
  EXPECT_EQ(reported[1].extra, std::vector<std::string>{"CASHB1.DBF"});
  EXPECT_EQ(dbase::selected_table(), table);  // the failed open selected nothing
  // An unknown table number leaves the selection alone and returns the table that is still
  // selected.
  EXPECT_EQ(dbase::select_table(42), table);
  EXPECT_EQ(dbase::selected_table(), table);
}

TEST_F(TableTest, OpeningAnOpenTableOnlySelectsIt) {
  make_items_table();
  ASSERT_EQ(dbase::Table::create("OTHER.DBF", {{"X", 'C', 3, 0}}), 0);
  open_items();
  const int other = dbase::open_table("OTHER");
  ASSERT_GE(other, 0);
  EXPECT_NE(other, table);
  // Names match whatever their case, so Items finds the open ITEMS and returns its number again.
  EXPECT_EQ(dbase::open_table("Items"), table);
  EXPECT_EQ(dbase::selected_table(), table);
}

// A header that lies about the file must be refused, whatever it says.
struct Damage {
  const char* what;
  int code;
  void (*damage)(std::string& bytes);
};

TEST_F(TableTest, DamagedTablesAreRefusedWithTheirCode) {
  // Each case spoils one property of a good file with one 40-byte record. Bytes 8 and 9 set to ff
  // 7f claim a header of 32767 bytes, and byte 10 set to 5 contradicts the field widths. Bytes 10
  // and 11 set to 00 80 give a record length of 32768, one over the limit, which has its own code,
  // 260.
  const Damage cases[] = {
      {"empty file", 200, [](std::string& b) { b.clear(); }},
      {"truncated header", 200, [](std::string& b) { b.resize(20); }},
      {"wrong version", 200, [](std::string& b) { b[0] = 0x30; }},
      {"header longer than the file", 200, [](std::string& b) { b[8] = '\xff'; b[9] = '\x7f'; }},
      {"record length disagrees with fields", 200, [](std::string& b) { b[10] = 5; }},
      {"count beyond the records", 200, [](std::string& b) { b[4] = 50; }},
      {"record longer than 32767 bytes", 260, [](std::string& b) { b[10] = 0; b[11] = '\x80'; }},
      {"field of width 0", 200, [](std::string& b) { b[32 + 16] = 0; }},
      {"unknown field type", 200, [](std::string& b) { b[32 + 11] = 'Q'; }},
  };
  make_items_table();
  open_items();
  add("ONE", 1, "20260101", 1);
  (void)dbase::close_all();
  const std::string good = file_bytes("ITEMS.DBF");
  for (const Damage& c : cases) {
    std::string bytes = good;
    c.damage(bytes);
    // The temporary stream is closed at the end of this statement, so the damaged bytes are in the
    // file before open_table reads it.
    std::ofstream("ITEMS.DBF", std::ios::binary | std::ios::trunc) << bytes;
    reported.clear();
    EXPECT_EQ(dbase::open_table("ITEMS"), -1) << c.what;
    ASSERT_EQ(reported.size(), 1u) << c.what;
    EXPECT_EQ(reported[0].code, c.code) << c.what;
    EXPECT_EQ(reported[0].extra, std::vector<std::string>{"ITEMS.DBF"}) << c.what;
    EXPECT_EQ(file_bytes("ITEMS.DBF"), bytes) << c.what << ": the file must not be touched";
  }
}

TEST_F(TableTest, WholeFileLockIsHeldAgainstAnotherProcess) {
  make_items_table();
  open_items();
  const pid_t child = fork();
  if (child == 0) {
    auto f = dbase::file_system().open("ITEMS.DBF");
    const int r = f ? f->lock(dbase::kLockBase, 1, false) : -1;
    // _exit ends the child without running the test's teardown or reporting a second result, so
    // the answer travels in the exit status. A failed open gives -1 and counts as a failure.
    _exit(r == 1 ? 0 : 1);  // 1: held by another process
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
