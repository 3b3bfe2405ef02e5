// Pack and Reindex from the main menu of varnholt, on fixture ledgers: their progress lines,
// Pack's closing message box, the menu afterwards, and the tables and indexes they leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/ledger.h"
#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/ledger_fixture.h"

namespace e2e {
namespace {

std::vector<std::string> fields_of(const std::vector<std::string>& records, int offset, int width) {
  std::vector<std::string> fields;
  for (const std::string& record : records) fields.push_back(record_field(record, offset, width));
  return fields;
}

std::vector<std::string> sorted(std::vector<std::string> texts) {
  std::sort(texts.begin(), texts.end());
  return texts;
}

// 1, 2, ..., n.
std::vector<long> first_numbers(long n) {
  std::vector<long> numbers;
  for (long i = 1; i <= n; ++i) numbers.push_back(i);
  return numbers;
}

// Every index of every table agrees with its records, and the character indexes CBA2 and
// NAM1 list every record once, in key order.
void expect_indexes_list_every_record(const TempDir& dir) {
  LedgerSession session(dir.path());
  ASSERT_TRUE(session.ok()) << testing::PrintToString(session.error_codes());
  for (int table : {ledger::OPTION1, ledger::CASHB1, ledger::NAMES1})
    EXPECT_EQ(session.check(table), "ok") << "table " << table;
  const DbfImage cash = read_dbf(dir.file("CASHB1.DBF"));
  const DbfImage names = read_dbf(dir.file("NAMES1.DBF"));
  EXPECT_EQ(session.walk(ledger::CASHB1, ledger::CBA2, ledger::CASHREF2),
            sorted(fields_of(cash.records, kCashRefOffset, kCashRefWidth)));
  EXPECT_EQ(session.walk(ledger::NAMES1, ledger::NAM1, ledger::ALLNAMES),
            sorted(fields_of(names.records, kNameOffset, kNameWidth)));
  std::vector<long> cash_records = session.walk_records(ledger::CASHB1, ledger::CBA2);
  std::sort(cash_records.begin(), cash_records.end());
  EXPECT_EQ(cash_records, first_numbers(cash.header_count));
  std::vector<long> name_records = session.walk_records(ledger::NAMES1, ledger::NAM1);
  std::sort(name_records.begin(), name_records.end());
  EXPECT_EQ(name_records, first_numbers(names.header_count));
}

// --- Pack ---------------------------------------------------------------------------------

constexpr long kAll = -1;  // every record of the table

struct PackCase {
  const char* name;
  std::vector<long> option_marks, cash_marks, name_marks;  // records marked for deletion
  std::vector<long> cash_recalls, name_recalls;            // marked, then recalled
  bool stale_index;  // CBA2.NDX put back from before two items were added
};

const PackCase kPackCases[] = {
    {"SomeMarked", {2}, {1, 2, 7, kAll - 1}, {3, kAll - 1}, {5}, {4}, false},
    {"NoneMarked", {}, {}, {}, {}, {}, true},
    {"EveryItemMarked", {}, {kAll}, {}, {}, {}, false},
};

void PrintTo(const PackCase& c, std::ostream* out) { *out << c.name; }

class Pack : public ::testing::TestWithParam<PackCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(make_ledger(dir_.path(), {"--demo"}));
    const PackCase& c = GetParam();
    const std::string fresh_cba2 = dir_.read_file("CBA2.NDX");
    LedgerSession session(dir_.path());
    ASSERT_TRUE(session.ok());
    ASSERT_EQ(session.add_options_record(2, "Spare"), 0);
    ASSERT_EQ(session.add_item({.ref = "A00001", .details = "Added first"}), 0);
    ASSERT_EQ(session.add_item({.ref = "000000", .details = "Added last"}), 0);
    const long marked[] = {mark_all(session, ledger::OPTION1, c.option_marks, {}),
                           mark_all(session, ledger::CASHB1, c.cash_marks, c.cash_recalls),
                           mark_all(session, ledger::NAMES1, c.name_marks, c.name_recalls)};
    ASSERT_TRUE(session.ok());
    session.close();
    before_ = read_tables(dir_.path());
    for (std::size_t t = 0; t < before_.size(); ++t) {
      ASSERT_TRUE(before_[t].valid);
      const long live = static_cast<long>(live_records(before_[t]).size());
      ASSERT_EQ(before_[t].header_count - live, marked[t]) << kTableFiles[t];
    }
    if (c.stale_index) {
      ASSERT_EQ(dir_.write_file("CBA2.NDX", fresh_cba2), 0);
      LedgerSession stale(dir_.path());
      ASSERT_NE(stale.check(ledger::CASHB1), "ok");
    }
  }

  // Marks the records (kAll: all of them; kAll - 1: the last), then marks and recalls the
  // recalls. Returns how many records stay marked, or -1 when the library refused.
  static long mark_all(LedgerSession& session, int table, const std::vector<long>& marks,
                       const std::vector<long>& recalls) {
    const long count = session.count(table);
    long marked = 0;
    for (long record : marks) {
      const long first = record == kAll ? 1 : record == kAll - 1 ? count : record;
      const long last = record == kAll ? count : first;
      for (long r = first; r <= last; ++r, ++marked)
        if (session.mark(table, r) != 0) return -1;
    }
    for (long record : recalls) {
      if (session.mark(table, record) != 0 || session.mark(table, record, false) != 0) return -1;
    }
    return marked;
  }

  TempDir dir_;
  Terminal term_;
  std::vector<DbfImage> before_;
};

const std::string kPackBoxLine = "Press a key to continue...!";

// Pack's screen at its end: the menu is down, the progress lines stand in the backdrop, the
// box is over it, and the entry's message stays on row 24.
ScreenModel pack_screen() {
  ScreenModel expected = backdrop_model();
  expected.put(2, 2, "Packing options", 0x1E);
  expected.put(4, 2, "Packing accounts", 0x1E);
  expected.put(6, 2, "Packing names", 0x1E);
  put_message_box(&expected, kPackBoxLine);
  expected.put(kMessageRow, 0, menu_message_of('P'), 0x0E);
  return expected;
}

// Each table holds exactly the records of `before` not marked for deletion, in their old order
// and so numbered from 1, in a file cut after them with the end mark.
void expect_packed(const std::vector<DbfImage>& before, const std::string& dir) {
  const std::vector<DbfImage> after = read_tables(dir);
  for (std::size_t t = 0; t < after.size(); ++t) {
    SCOPED_TRACE(kTableFiles[t]);
    const std::vector<std::string> live = live_records(before[t]);
    ASSERT_TRUE(after[t].valid);
    EXPECT_EQ(after[t].records, live);
    EXPECT_EQ(after[t].header_count, static_cast<long>(live.size()));
    EXPECT_TRUE(after[t].end_mark);
    EXPECT_EQ(after[t].file_size, after[t].header_length +
                                      after[t].header_count * after[t].record_length + 1);
  }
}

TEST_P(Pack, ShowsItsProgressAndBoxThenLeavesOnlyTheLiveRecordsIndexed) {
  ASSERT_TRUE(start_varnholt(term_, dir_.path()));
  ASSERT_TRUE(term_.press_keys({"p", "Enter"}));
  ASSERT_TRUE(term_.wait_text_at(12, 27, kPackBoxLine));
  ASSERT_TRUE(term_.wait_stable());
  EXPECT_TRUE(screen_matches(term_, pack_screen()));
  EXPECT_FALSE(term_.cursor().visible);

  ASSERT_TRUE(term_.press("Space"));
  ASSERT_TRUE(wait_main_menu(term_));
  EXPECT_TRUE(main_menu_shown(term_));
  ASSERT_TRUE(term_.press("Esc"));
  ASSERT_TRUE(term_.wait_exit());
  ASSERT_EQ(term_.exit_status(), ExitStatus::exited(0));
  expect_packed(before_, dir_.path());
  expect_indexes_list_every_record(dir_);
}

INSTANTIATE_TEST_SUITE_P(Ledgers, Pack, ::testing::ValuesIn(kPackCases),
                         [](const testing::TestParamInfo<PackCase>& info) { return info.param.name; });

// Pack's screen when it leaves a table as it is: the progress lines so far, and the box that
// says why over them.
ScreenModel pack_refused_screen(const std::vector<std::string_view>& lines) {
  ScreenModel expected = backdrop_model();
  expected.put(2, 2, "Packing options", 0x1E);
  expected.put(4, 2, "Packing accounts", 0x1E);
  put_message_box(&expected, lines);
  expected.put(kMessageRow, 0, menu_message_of('P'), 0x0E);
  return expected;
}

// The cash book's files as they stand.
std::vector<std::string> cash_book_files(const TempDir& dir) {
  std::vector<std::string> bytes;
  for (const char* name : {"CASHB1.DBF", "CBA2.NDX", "CBA3.NDX", "CBA4.NDX", "CBA5.NDX"})
    bytes.push_back(dir.exists(name) ? dir.read_file(name) : std::string("(none)"));
  return bytes;
}

// With Pack running in `term`: waits for the box that says why the cash book was left as it
// is, checks that screen, and sees Pack to its end and the menu.
void pack_leaving_the_cash_book(Terminal& term, const std::vector<std::string_view>& lines) {
  ASSERT_TRUE(term.wait_text(lines[0]));
  ASSERT_TRUE(term.wait_stable());
  EXPECT_TRUE(screen_matches(term, pack_refused_screen(lines)));
  ASSERT_TRUE(term.press("Space"));
  ASSERT_TRUE(term.wait_text_at(12, 27, kPackBoxLine));  // the names are packed still
  ASSERT_TRUE(term.wait_stable());
  EXPECT_TRUE(screen_matches(term, pack_screen()));
  ASSERT_TRUE(term.press("Space"));
  ASSERT_TRUE(wait_main_menu(term));
}

// Options and names packed, the cash book's files as they were.
void expect_cash_book_left(const std::vector<DbfImage>& before, const std::vector<std::string>& cash_before,
                           const TempDir& dir) {
  const std::vector<DbfImage> after = read_tables(dir.path());
  for (int t : {0, 2}) {
    SCOPED_TRACE(kTableFiles[t]);
    EXPECT_EQ(after[t].records, live_records(before[t]));
  }
  EXPECT_EQ(cash_book_files(dir), cash_before);
}

// With CBA4.NDX missing, opening the cash book's indexes for Pack fails again (the error box),
// and the cash book is not packed: the rebuild would leave CBA4 naming records gone or
// renumbered. A box names the index; the other tables are packed.
TEST(PackWithMissingIndex, LeavesThatTableAsItIsAndPacksTheOthers) {
  TempDir dir;
  ASSERT_TRUE(make_ledger(dir.path(), {"--demo"}));
  {
    LedgerSession session(dir.path());
    ASSERT_EQ(session.mark(ledger::OPTION1, 1), 0);
    ASSERT_EQ(session.mark(ledger::CASHB1, 4), 0);
    ASSERT_EQ(session.mark(ledger::NAMES1, 1), 0);
  }
  ASSERT_EQ(std::remove(dir.file("CBA4.NDX").c_str()), 0);
  const std::vector<DbfImage> before = read_tables(dir.path());
  const std::vector<std::string> cash_before = cash_book_files(dir);
  Terminal term;
  ASSERT_TRUE(term.start(Launch(varnholt_path()).in(dir.path()).at("2026-02-01 09:05:03")));
  ASSERT_TRUE(wait_error_box(term, "CBA4.NDX"));
  ASSERT_TRUE(term.press("Space"));
  ASSERT_TRUE(wait_main_menu(term));
  ASSERT_TRUE(term.press_keys({"p", "Enter"}));
  ASSERT_TRUE(wait_error_box(term, "CBA4.NDX"));
  EXPECT_TRUE(error_box_shown(term, 120, "Opening File", {"CBA4.NDX"}));
  ASSERT_TRUE(term.press("Space"));
  ASSERT_NO_FATAL_FAILURE(pack_leaving_the_cash_book(
      term, {"CASHB1.DBF has not been packed: its index CBA4.NDX", "is not open. Nothing was changed."}));
  ASSERT_TRUE(term.press("Esc"));
  ASSERT_TRUE(term.wait_exit());
  ASSERT_EQ(term.exit_status(), ExitStatus::exited(0));
  expect_cash_book_left(before, cash_before, dir);
  LedgerSession session(dir.path());
  for (int table : {ledger::OPTION1, ledger::CASHB1, ledger::NAMES1})
    EXPECT_EQ(session.check(table), "ok") << "table " << table;
}

// A cash book whose header counts five records fewer than the file holds is not packed (that
// would cut five items off for good): a box names the file and both counts. Reindex, which
// cuts nothing, still rebuilds the indexes from the counted records.
TEST(PackWithShortHeaderCount, LeavesThatTableAsItIsAndReindexStillWorks) {
  TempDir dir;
  ASSERT_TRUE(make_ledger(dir.path(), {"--demo"}));
  const long stored = read_dbf(dir.file("CASHB1.DBF")).header_count;
  ASSERT_GT(stored, 10);
  std::string cash = dir.read_file("CASHB1.DBF");
  const long counted = stored - 5;
  for (int i = 0; i < 4; ++i) cash[4 + i] = static_cast<char>(counted >> (8 * i));
  ASSERT_EQ(dir.write_file("CASHB1.DBF", cash), 0);
  {
    LedgerSession session(dir.path());
    ASSERT_EQ(session.mark(ledger::CASHB1, 2), 0);
    ASSERT_EQ(session.mark(ledger::NAMES1, 1), 0);
  }
  const std::vector<DbfImage> before = read_tables(dir.path());
  const std::vector<std::string> cash_before = cash_book_files(dir);
  Terminal term;
  ASSERT_TRUE(term.start(Launch(varnholt_path()).in(dir.path()).at("2026-02-01 09:05:03")));
  // The opening says so first.
  ASSERT_TRUE(term.wait_text("CASHB1.DBF holds " + std::to_string(stored) + " records, but its header counts " +
                             std::to_string(counted) + "."));
  ASSERT_TRUE(term.press("Enter"));
  ASSERT_TRUE(wait_main_menu(term));
  const std::string first = "CASHB1.DBF has not been packed: the file holds " + std::to_string(stored) + " records";
  const std::string second = "but its header counts " + std::to_string(counted) + ". Nothing was changed.";
  ASSERT_TRUE(term.press_keys({"p", "Enter"}));
  ASSERT_NO_FATAL_FAILURE(pack_leaving_the_cash_book(term, {first, second}));
  expect_cash_book_left(before, cash_before, dir);
  ASSERT_TRUE(term.press_keys({"r", "Enter"}));
  ASSERT_TRUE(wait_main_menu(term));
  ASSERT_TRUE(term.press("Esc"));
  ASSERT_TRUE(term.wait_exit());
  ASSERT_EQ(term.exit_status(), ExitStatus::exited(0));
  EXPECT_EQ(dir.read_file("CASHB1.DBF"), cash_before[0]);
  LedgerSession session(dir.path());
  EXPECT_EQ(session.count(ledger::CASHB1), counted);
  EXPECT_EQ(session.check(ledger::CASHB1), "ok");
  EXPECT_EQ(session.walk_records(ledger::CASHB1, ledger::CBA2).size(), static_cast<std::size_t>(counted));
}

// --- Reindex ------------------------------------------------------------------------------

// Shows in `term` the screen as it stood once the program had written `bytes` (the start of
// its output): they are played back by cat in a terminal of their own, set raw so that they
// arrive as the program's terminal passed them on. Reindex writes its progress lines and
// rebuilds the menu far too quickly to be caught on the screen while it runs.
testing::AssertionResult replay(const TempDir& dir, const std::string& bytes, Terminal& term) {
  if (dir.write_file("replay.out", bytes) != 0) return testing::AssertionFailure() << "cannot write";
  testing::AssertionResult started = term.start(
      Launch("/bin/sh").with_args({"-c", "stty raw -echo && exec cat replay.out"}).in(dir.path()));
  if (!started) return started;
  testing::AssertionResult ended = term.wait_exit();
  if (!ended) return ended;
  if (term.exit_status() != ExitStatus::exited(0))
    return testing::AssertionFailure() << "the replay ended with " << term.exit_status().describe();
  return testing::AssertionSuccess();
}

const std::string kCashbookLine = "Reindexing Cashbook please wait";
const std::string kNamesLine = "Reindexing Names please wait";

class Reindex : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(make_ledger(dir_.path(), {"--demo"})); }

  // Runs Reindex from the menu and comes back to it; *start is where its output begins.
  void run_reindex(std::size_t* start) {
    ASSERT_TRUE(start_varnholt(term_, dir_.path()));
    *start = term_.output().size();
    ASSERT_TRUE(term_.press_keys({"r", "Enter"}));
    ASSERT_TRUE(wait_main_menu(term_));
    EXPECT_TRUE(main_menu_shown(term_));
  }

  void leave() {
    ASSERT_TRUE(term_.press("Esc"));
    ASSERT_TRUE(term_.wait_exit());
    ASSERT_EQ(term_.exit_status(), ExitStatus::exited(0));
  }

  TempDir dir_;
  Terminal term_;
};

// CBA2 and NAM1 are put back as they were before records were added (and one of each marked
// for deletion): Reindex rebuilds them to list every record, the marked ones included, and
// changes no record.
TEST_F(Reindex, RebuildsOutOfDateIndexesAndKeepsMarkedRecords) {
  const std::string old_cba2 = dir_.read_file("CBA2.NDX");
  const std::string old_nam1 = dir_.read_file("NAM1.NDX");
  {
    LedgerSession session(dir_.path());
    ASSERT_TRUE(session.ok());
    for (const char* ref : {"ZZZZZZ", "000000", "M12345", "A"})
      ASSERT_EQ(session.add_item({.ref = ref, .details = "Added"}), 0);
    ASSERT_EQ(session.add_name("Aardvark Hire", 0, 500), 0);
    ASSERT_EQ(session.add_name("Zebra Crossings", 0, 510), 0);
    ASSERT_EQ(session.mark(ledger::CASHB1, 3), 0);
    ASSERT_EQ(session.mark(ledger::NAMES1, 2), 0);
    ASSERT_TRUE(session.ok());
  }
  ASSERT_EQ(dir_.write_file("CBA2.NDX", old_cba2), 0);
  ASSERT_EQ(dir_.write_file("NAM1.NDX", old_nam1), 0);
  {
    LedgerSession stale(dir_.path());
    ASSERT_NE(stale.check(ledger::CASHB1), "ok");
    ASSERT_NE(stale.check(ledger::NAMES1), "ok");
  }
  const std::vector<DbfImage> before = read_tables(dir_.path());

  std::size_t start = 0;
  ASSERT_NO_FATAL_FAILURE(run_reindex(&start));
  ASSERT_NO_FATAL_FAILURE(leave());

  const std::vector<DbfImage> after = read_tables(dir_.path());
  for (std::size_t t = 0; t < after.size(); ++t) {
    SCOPED_TRACE(kTableFiles[t]);
    ASSERT_TRUE(after[t].valid);
    EXPECT_EQ(after[t].records, before[t].records);
  }
  EXPECT_EQ(after[1].records[2][0], '*');
  EXPECT_EQ(after[2].records[1][0], '*');
  expect_indexes_list_every_record(dir_);
}

// The screen just after the second progress line: the whole screen cleared, the backdrop not
// drawn, the two lines at rows 2 and 3, column 2, in the window colour.
TEST_F(Reindex, ProgressLinesStandOnTheClearedScreen) {
  std::size_t start = 0;
  ASSERT_NO_FATAL_FAILURE(run_reindex(&start));
  const std::string& output = term_.output();
  const std::size_t cashbook = output.find(kCashbookLine, start);
  const std::size_t names = output.find(kNamesLine, start);
  ASSERT_NE(cashbook, std::string::npos);
  ASSERT_NE(names, std::string::npos);
  EXPECT_LT(cashbook, names);
  ASSERT_NO_FATAL_FAILURE(leave());

  Terminal screen;
  ASSERT_TRUE(replay(dir_, output.substr(0, names + kNamesLine.size()), screen));
  ScreenModel expected;
  expected.put(2, 2, kCashbookLine, 0x1E);
  expected.put(3, 2, kNamesLine, 0x1E);
  EXPECT_TRUE(screen_matches(screen, expected));
}

// A missing index cannot be rebuilt: opening it fails again, with the error box, and the
// indexes that are open are rebuilt.
TEST_F(Reindex, MissingIndexShowsTheErrorBoxAndIsNotCreated) {
  ASSERT_EQ(std::remove(dir_.file("CBA4.NDX").c_str()), 0);
  Terminal& term = term_;
  ASSERT_TRUE(term.start(Launch(varnholt_path()).in(dir_.path()).at("2026-02-01 09:05:03")));
  ASSERT_TRUE(wait_error_box(term, "CBA4.NDX"));
  ASSERT_TRUE(term.press("Space"));
  ASSERT_TRUE(wait_main_menu(term));
  ASSERT_TRUE(term.press_keys({"r", "Enter"}));
  ASSERT_TRUE(wait_error_box(term, "CBA4.NDX"));
  EXPECT_TRUE(error_box_shown(term, 120, "Opening File", {"CBA4.NDX"}));
  ASSERT_TRUE(term.press("Space"));
  ASSERT_TRUE(wait_main_menu(term));
  EXPECT_TRUE(main_menu_shown(term));
  ASSERT_NO_FATAL_FAILURE(leave());
  EXPECT_FALSE(dir_.exists("CBA4.NDX"));
  LedgerSession session(dir_.path());
  for (int table : {ledger::OPTION1, ledger::CASHB1, ledger::NAMES1})
    EXPECT_EQ(session.check(table), "ok") << "table " << table;
}

}  // namespace
}  // namespace e2e
