// Periods of a filed VAT return, locked in the program: with the return of periods 1 to 3 filed
// (varnholt-vat --file), an edit, an edit that moves an item into those periods, an addition, a
// deletion mark, a recall and an analysis sheet in them are each refused on the screen with the
// message box, and no file changes by a byte; marking an item cleared stays allowed; Pack leaves
// the deleted items of those periods and says how many; after --unlock the same edit is made.
#include <gtest/gtest.h>
#include <glob.h>
#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "ledger/ledger.h"
#include "tests/e2e/analysis_fixture.h"
#include "tests/e2e/cashbook_fixture.h"
#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/record_screens.h"

namespace e2e {
namespace {

constexpr const char* kClock = "2026-02-01 09:05:03";
constexpr const char* kPeriod1Box = "Period 1 is in the VAT return filed 01/02/26 (periods 1 to 3)";
constexpr const char* kPeriod2Box = "Period 2 is in the VAT return filed 01/02/26 (periods 1 to 3)";

// varnholt-vat on dir at the tests' clock; its exit status.
int run_vat(const TempDir& dir, const std::string& args) {
  const std::string command = "cd '" + dir.path() + "' && LD_PRELOAD='" + faketime_library() + "' FAKETIME='" +
                              kClock + "' FAKETIME_DONT_FAKE_MONOTONIC=1 TZ=UTC timeout 60 '" +
                              std::string(VARNHOLT_BINARY_DIR) + "/tools/varnholt-vat' . " + args +
                              " >/dev/null 2>vat.err";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool on_screen(const Terminal& term, std::string_view text) {
  for (int row = 0; row < kRows; ++row)
    if (term.row_text(row).find(text) != std::string::npos) return true;
  return false;
}

// Every file of the ledger with VATRET.DBF, by name.
std::map<std::string, std::string> files_of(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const char* const* name = ledger::ledger_file_names(); name != ledger::ledger_file_names() + ledger::kLedgerFiles;
       ++name)
    files[*name] = dir.read_file(*name);
  files["VATRET.DBF"] = dir.read_file("VATRET.DBF");
  return files;
}

// The cash-book fixture (four items of period 1, records 1 to 4, in CBA2 order CHQ001, CHQ002,
// CHQ003, DEP001) and, after them, GONE1 of period 1 marked for deletion (record 5), LATER5
// of period 5 (record 6) and GONE9 of period 9 marked for deletion (record 7); the return of
// periods 1 to 3 filed on 1 February 2026.
testing::AssertionResult make_filed_ledger(const TempDir& dir) {
  testing::AssertionResult made = make_cashbook_ledger(dir.path());
  if (!made) return made;
  {
    LedgerSession session(dir.path());
    const CashItem items[] = {
        {.ref = "GONE1", .period = 1, .details = "Deleted", .net_paid = 3, .nominal = 5},
        {.ref = "LATER5", .period = 5, .details = "Later", .net_paid = 7, .nominal = 5},
        {.ref = "GONE9", .period = 9, .details = "Deleted too", .net_paid = 9, .nominal = 5},
    };
    for (const CashItem& item : items)
      if (session.add_item(item) != 0) return testing::AssertionFailure() << "cannot add " << item.ref;
    if (session.mark(ledger::CASHB1, 5) != 0 || session.mark(ledger::CASHB1, 7) != 0)
      return testing::AssertionFailure() << "cannot mark the deleted items";
    if (!session.ok()) return testing::AssertionFailure() << "the fixture ledger reported an error";
  }
  // CHQ003's VAT was typed by hand (not at its rate): filed all the same.
  if (run_vat(dir, "--periods 1-3 --file --accept-exceptions") != 0)
    return testing::AssertionFailure() << "varnholt-vat --file: " << dir.read_file("vat.err");
  return testing::AssertionSuccess();
}

class LockedPeriods : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(make_filed_ledger(dir_));
    before_ = files_of(dir_);
    cash_before_ = cashbook_on_disk(dir_.path()).records;
    ASSERT_TRUE(start_varnholt(term_, dir_.path()));
  }

  testing::AssertionResult keys(std::initializer_list<std::string_view> names) { return press_and_settle(term_, names); }

  // The box with `text` stands; a key takes it down, and no file has changed.
  void expect_refused(const char* text) {
    ASSERT_TRUE(term_.wait_text(text));
    ASSERT_TRUE(term_.wait_stable());
    ScreenModel expected = snapshot(term_);
    put_message_box(&expected, text);
    EXPECT_TRUE(screen_matches(term_, expected));
    ASSERT_TRUE(keys({"Space"}));
    EXPECT_FALSE(on_screen(term_, text));
    EXPECT_EQ(files_of(dir_), before_);
  }

  // M on the current record of an entry form, the fields typed from the first.
  void modify_details(const char* details) {
    ASSERT_TRUE(keys({"M"}));
    ASSERT_TRUE(term_.type("\r\r\r\r"));  // reference, cash book, date, period
    ASSERT_TRUE(keys({"Ctrl+Y"}));
    ASSERT_TRUE(term_.type(details));
    ASSERT_TRUE(term_.type("\r\r\r\r\r\r\r"));  // details, VAT code, the four amounts, nominal
    ASSERT_TRUE(keys({"Enter"}));              // bank reconciliation: the edit is accepted
  }

  TempDir dir_;
  Terminal term_;
  std::map<std::string, std::string> before_;
  std::vector<std::string> cash_before_;
};

TEST_F(LockedPeriods, AnEditOfAnItemInThemIsRefused) {
  ASSERT_TRUE(enter_from_main_menu(term_, '2'));  // on CHQ001, period 1
  modify_details("Changed");
  expect_refused(kPeriod1Box);
  EXPECT_EQ(term_.text(screen_row(6), screen_col(20), 15), "Office chairs  ");  // what is on file
  ASSERT_TRUE(leave_to_main_menu(term_));
  EXPECT_EQ(files_of(dir_), before_);
}

TEST_F(LockedPeriods, AnEditThatMovesAnItemIntoThemIsRefused) {
  ASSERT_TRUE(enter_from_main_menu(term_, '2'));
  ASSERT_TRUE(keys({"PgDn", "PgDn", "PgDn", "PgDn", "PgDn", "PgDn"}));  // LATER5, period 5
  ASSERT_EQ(term_.text(screen_row(2), screen_col(20), 6), "LATER5");
  ASSERT_TRUE(keys({"M"}));
  ASSERT_TRUE(term_.type("\r\r\r"));
  ASSERT_TRUE(keys({"Ctrl+Y"}));
  ASSERT_TRUE(term_.type("2\r\r\r\r\r\r\r\r"));  // period, details ... nominal
  ASSERT_TRUE(keys({"Enter"}));                 // bank reconciliation: accepted
  expect_refused(kPeriod2Box);
  ASSERT_TRUE(leave_to_main_menu(term_));
}

TEST_F(LockedPeriods, AnAdditionInThemIsRefused) {
  ASSERT_TRUE(enter_from_main_menu(term_, '2'));
  ASSERT_TRUE(keys({"A"}));
  ASSERT_TRUE(term_.type("NEW001"));
  ASSERT_TRUE(term_.type("1\r"));
  ASSERT_TRUE(term_.type("150226"));
  ASSERT_TRUE(term_.type("2\rLocked add\r"));
  ASSERT_TRUE(term_.type("0"));
  ASSERT_TRUE(term_.type("5\r\r\r\r"));  // the four amounts
  ASSERT_TRUE(term_.type("200"));
  ASSERT_TRUE(keys({"Enter"}));
  expect_refused(kPeriod2Box);
  ASSERT_TRUE(leave_to_main_menu(term_));
}

TEST_F(LockedPeriods, ADeletionMarkAndARecallInThemAreRefused) {
  ASSERT_TRUE(enter_from_main_menu(term_, '0'));  // on CHQ001
  ASSERT_TRUE(keys({"D"}));
  expect_refused(kPeriod1Box);
  ASSERT_TRUE(keys({"PgDn", "PgDn", "PgDn", "PgDn"}));  // GONE1, marked
  ASSERT_EQ(term_.text(screen_row(2), screen_col(20), 5), "GONE1");
  ASSERT_TRUE(keys({"U"}));
  expect_refused(kPeriod1Box);
  ASSERT_TRUE(leave_to_main_menu(term_));
}

TEST_F(LockedPeriods, AnAnalysisSheetInThemIsRefused) {
  ASSERT_TRUE(open_sheet(term_));
  SheetInput sheet{.reference = "SHEET1", .cash_book = 1, .date = "150226", .period = 3};
  sheet.lines = {{"Sheet line", 10, 0, 100, 0}};
  ASSERT_TRUE(type_sheet(term_, sheet));
  ASSERT_TRUE(term_.press_keys({"Ctrl+W", "Ctrl+W"}));
  ASSERT_TRUE(wait_box(term_, kPostTitle));
  ASSERT_TRUE(term_.press("Y"));
  const char* box = "Period 3 is in the VAT return filed 01/02/26 (periods 1 to 3)";
  ASSERT_TRUE(term_.wait_text(box));
  ASSERT_TRUE(term_.press("Space"));
  ASSERT_TRUE(wait_box(term_, kMoreTitle));
  ASSERT_TRUE(term_.press("N"));
  ASSERT_TRUE(wait_main_menu(term_));
  EXPECT_EQ(files_of(dir_), before_);
  EXPECT_FALSE(dir_.exists(kSheetJournal));
}

TEST_F(LockedPeriods, MarkingAnItemClearedIsAllowed) {
  ASSERT_TRUE(enter_from_main_menu(term_, '7'));  // in CBA3 order: CHQ001 first
  ASSERT_TRUE(keys({"M"}));
  ASSERT_TRUE(term_.type("\r\r\r"));  // reference, cash book, date
  ASSERT_TRUE(keys({"Ctrl+Y"}));
  ASSERT_TRUE(term_.type("2\r\r\r\r"));
  ASSERT_TRUE(keys({"Enter"}));
  ASSERT_TRUE(leave_to_main_menu(term_));
  std::vector<std::string> expected = cash_before_;
  ASSERT_EQ(expected.size(), 7u);
  expected[0].replace(kBankRec.offset, kBankRec.width, " 2");
  EXPECT_EQ(cashbook_on_disk(dir_.path()).records, expected);  // that one field alone
  EXPECT_EQ(cashbook_indexes_agree(dir_.path()), "ok");
}

TEST_F(LockedPeriods, PackLeavesTheirDeletedItemsAndSaysHowMany) {
  ASSERT_TRUE(term_.press_keys({"P", "Enter"}));
  const char* line = "1 item marked for deletion left in place:";
  ASSERT_TRUE(term_.wait_text(line));
  ASSERT_TRUE(term_.wait_stable());
  ScreenModel expected = snapshot(term_);
  put_titled_box(&expected, "", {line, "its period is in a locked VAT return."});
  EXPECT_TRUE(screen_matches(term_, expected));
  ASSERT_TRUE(term_.press("Space"));
  ASSERT_TRUE(term_.wait_text("Press a key to continue...!"));
  ASSERT_TRUE(term_.press("Space"));
  ASSERT_TRUE(wait_main_menu(term_));
  const std::vector<std::string> records = cashbook_on_disk(dir_.path()).records;
  ASSERT_EQ(records.size(), 6u);  // GONE9 of period 9 is gone
  EXPECT_EQ(records[4].substr(0, 6), "*GONE1");
  EXPECT_EQ(records[5].substr(0, 7), " LATER5");
  EXPECT_EQ(cashbook_indexes_agree(dir_.path()), "ok");
}

TEST(UnlockedPeriods, TheSameEditIsMadeAfterUnlock) {
  TempDir dir;
  ASSERT_TRUE(make_filed_ledger(dir));
  ASSERT_EQ(run_vat(dir, "--unlock 1-3"), 0) << dir.read_file("vat.err");
  const std::vector<std::string> before = cashbook_on_disk(dir.path()).records;
  Terminal term;
  ASSERT_TRUE(start_varnholt(term, dir.path()));
  ASSERT_TRUE(enter_from_main_menu(term, '2'));
  ASSERT_TRUE(press_and_settle(term, {"M"}));
  ASSERT_TRUE(term.type("\r\r\r\r"));
  ASSERT_TRUE(press_and_settle(term, {"Ctrl+Y"}));
  ASSERT_TRUE(term.type("Changed"));
  ASSERT_TRUE(term.type("\r\r\r\r\r\r\r"));
  ASSERT_TRUE(press_and_settle(term, {"Enter"}));
  EXPECT_FALSE(on_screen(term, kPeriod1Box));
  ASSERT_TRUE(leave_to_main_menu(term));
  const std::vector<std::string> after = cashbook_on_disk(dir.path()).records;
  ASSERT_EQ(after.size(), before.size());
  std::string expected = before[0];
  expected.replace(kDetails.offset, kDetails.width, "Changed        ");
  EXPECT_EQ(after[0], expected);
}

}  // namespace
}  // namespace e2e
