// When posting a sheet goes wrong: a write that fails part way (the files may grow no larger
// than 1024 bytes, so the cash book takes two more records and no third), and a posting that a
// stopped copy left half done, which the next start finishes and reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/analysis_fixture.h"
#include "tests/e2e/disk_check.h"
#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"

namespace e2e {
namespace {

constexpr std::string_view kStoppedTitle = "Posting stopped: a write failed";
constexpr std::string_view kCutOffTitle = "The posting of an analysis sheet was cut off";

// Six items: CASHB1.DBF is 417 + 6 x 72 + 1 = 850 bytes, room for two records more in 1024.
testing::AssertionResult six_item_ledger(const TempDir& dir) {
  testing::AssertionResult made = make_ledger(dir.path());
  if (!made) return made;
  LedgerSession ledger(dir.path());
  for (int i = 1; i <= 6; ++i) {
    if (ledger.add_item({.ref = "OLD" + std::to_string(i), .details = "Earlier", .net_received = 1.0 * i}) != 0)
      return testing::AssertionFailure() << "cannot add item " << i;
  }
  if (!ledger.ok()) return testing::AssertionFailure() << "the fixture ledger reported an error";
  return testing::AssertionSuccess();
}

SheetInput three_line_sheet() {
  SheetInput sheet{.reference = "FULL1", .cash_book = 1, .date = "280226", .period = 11};
  sheet.lines = {{"First", 10, 0, 100, 1}, {"Second", 0, 20, 200, 1}, {"Third", 30, 0, 300, 1}};
  sheet.vat_line = {"", 1.75, 3.5, 900, 0};
  return sheet;
}

TEST(AnalysisPosting, AWriteThatFailsPartWayStopsThereAndSaysWhichLinesArePosted) {
  TempDir dir;
  ASSERT_TRUE(six_item_ledger(dir));
  Terminal term;
  ASSERT_TRUE(term.start(Launch("/bin/sh")
                             .with_args({"-c", "ulimit -f 2; trap '' XFSZ; exec \"$0\"", varnholt_path()})
                             .in(dir.path())
                             .at("2026-02-01 09:05:03")));
  ASSERT_TRUE(wait_main_menu(term));
  ASSERT_TRUE(open_sheet(term));
  const SheetInput sheet = three_line_sheet();
  ASSERT_TRUE(type_sheet(term, sheet));
  ASSERT_TRUE(term.press_keys({"Ctrl+W", "Ctrl+W"}));
  ASSERT_TRUE(wait_box(term, kPostTitle));
  ASSERT_TRUE(term.press("Y"));
  // The third record does not fit: the table library says so in its error box first.
  ASSERT_TRUE(wait_error_box(term, "CASHB1.DBF"));
  EXPECT_TRUE(error_box_shown(term, 160, "Writing to File", {"CASHB1.DBF"}));
  ASSERT_TRUE(term.press("Space"));
  ASSERT_TRUE(wait_box(term, kStoppedTitle));
  const std::vector<std::string_view> lines = {"", "Posted:     lines 1 2", "Not posted: line 3 and the VAT line",
                                               "Press a key to continue"};
  ScreenModel expected = snapshot(term);
  put_titled_box(&expected, kStoppedTitle, lines);
  EXPECT_TRUE(screen_matches(term, expected));
  ASSERT_TRUE(term.press("Space"));
  ASSERT_TRUE(wait_box(term, kMoreTitle));
  ASSERT_TRUE(term.press("N"));
  ASSERT_TRUE(wait_main_menu(term));

  const DbfImage cashbook = read_dbf(dir.file("CASHB1.DBF"));
  ASSERT_TRUE(cashbook.valid);
  ASSERT_EQ(cashbook.records.size(), 8u);
  EXPECT_EQ(cash_record(cashbook.records[6]), line_record(sheet, sheet.lines[0], "20260228"));
  EXPECT_EQ(cash_record(cashbook.records[7]), line_record(sheet, sheet.lines[1], "20260228"));
  EXPECT_EQ(indexes_agree(dir.path(), cashbook, kCashbookIndexes), "ok");
  EXPECT_FALSE(dir.exists(kSheetJournal));
}

// The files as a copy killed in its second record's index updates leaves them: the sheet's
// journal with its four records, the first two in the cash book, CBA2 holding the first only
// and the table's change flag set (the table library mends the indexes as it opens them).
TEST(AnalysisPosting, TheNextStartFinishesAHalfPostedSheetAndSaysSo) {
  TempDir dir;
  ASSERT_TRUE(six_item_ledger(dir));
  const SheetInput sheet = three_line_sheet();
  const std::vector<CashItem> items = {
      {.ref = "FULL1", .date = "20260228", .period = 11, .details = "First", .vat_code = 1, .net_received = 10, .nominal = 100},
      {.ref = "FULL1", .date = "20260228", .period = 11, .details = "Second", .vat_code = 1, .net_paid = 20, .nominal = 200},
      {.ref = "FULL1", .date = "20260228", .period = 11, .details = "Third", .vat_code = 1, .net_received = 30, .nominal = 300},
      {.ref = "FULL1", .date = "20260228", .period = 11, .details = "VAT Recd/Paid", .vat_code = 0, .vat_received = 1.75,
       .vat_paid = 3.5, .nominal = 900},
  };
  // The four records as the cash book would hold them: appended to a copy of the ledger.
  std::vector<std::string> images;
  {
    TempDir scratch;
    ASSERT_EQ(scratch.copy_all_from(dir.path()), 0);
    LedgerSession ledger(scratch.path());
    for (const CashItem& item : items) ASSERT_EQ(ledger.add_item(item), 0);
    ledger.close();
    const DbfImage all = read_dbf(scratch.file("CASHB1.DBF"));
    images.assign(all.records.begin() + 6, all.records.end());
  }
  ASSERT_EQ(images.size(), 4u);
  // The stop came in the middle of the second record's index updates: CBA2 lacks it.
  {
    LedgerSession ledger(dir.path());
    ASSERT_EQ(ledger.add_item(items[0]), 0);
  }
  const std::string cba2_before = dir.read_file("CBA2.NDX");
  ASSERT_FALSE(cba2_before.empty());
  {
    LedgerSession ledger(dir.path());
    ASSERT_EQ(ledger.add_item(items[1]), 0);
  }
  ASSERT_EQ(dir.write_file("CBA2.NDX", cba2_before), 0);
  ASSERT_NE(indexes_agree(dir.path(), read_dbf(dir.file("CASHB1.DBF")), kCashbookIndexes), "ok");
  std::string table = dir.read_file("CASHB1.DBF");
  table[14] = 1;  // the change flag, set while a record and its index entries change
  ASSERT_EQ(dir.write_file("CASHB1.DBF", table), 0);
  std::string journal = "VARNHOLT POSTING JOURNAL 1\nCASHB1 6 72 4\n";
  for (const std::string& image : images) journal += image + "\n";
  ASSERT_EQ(dir.write_file(kSheetJournal, journal), 0);

  Terminal term;
  ASSERT_TRUE(term.start(Launch(varnholt_path()).in(dir.path()).at("2026-02-01 09:05:03")));
  ASSERT_TRUE(wait_box(term, kCutOffTitle));
  ScreenModel expected;
  put_titled_box(&expected, kCutOffTitle,
                 {"All of its 4 lines are now in the cash book, records 7 to 10.", "Press a key to continue"});
  EXPECT_TRUE(screen_matches(term, expected));
  ASSERT_TRUE(term.press("Space"));
  ASSERT_TRUE(wait_main_menu(term));
  EXPECT_TRUE(main_menu_shown(term));

  const DbfImage cashbook = read_dbf(dir.file("CASHB1.DBF"));
  ASSERT_EQ(cashbook.records.size(), 10u);
  EXPECT_EQ(std::vector<std::string>(cashbook.records.begin() + 6, cashbook.records.end()), images);
  EXPECT_EQ(indexes_agree(dir.path(), cashbook, kCashbookIndexes), "ok");
  EXPECT_FALSE(dir.exists(kSheetJournal));
  ASSERT_TRUE(term.press("Esc"));
  ASSERT_TRUE(term.wait_exit());
  // Started again, there is nothing left to finish.
  Terminal again;
  ASSERT_TRUE(start_varnholt(again, dir.path()));
  EXPECT_TRUE(main_menu_shown(again));
}

}  // namespace
}  // namespace e2e
