// The multiple analysis sheet (main-menu entry 6) on a real terminal: its layout, both
// readings, the totals, the two questions, and the records it posts, read back from disk with
// every index of CASHB1 walked by an independent reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ledger/ledger.h"
#include "tests/e2e/analysis_fixture.h"
#include "tests/e2e/disk_check.h"
#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"

namespace e2e {
namespace {

// Three items already in the cash book, so that a sheet's records land among others in every
// index order.
const CashItem kExisting[] = {
    {.ref = "A00001", .cash_book = 1, .details = "Opening", .vat_code = 0, .net_received = 10, .nominal = 100},
    {.ref = "ZZ0009", .cash_book = 5, .details = "Later", .vat_code = 5, .net_paid = 20, .nominal = 200},
    {.ref = "M00001", .cash_book = 2, .details = "Middle", .vat_code = 1, .net_paid = 30, .nominal = 300},
};

class AnalysisSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(make_ledger(dir_.path()));
    if (with_existing_items_) {
      LedgerSession ledger(dir_.path());
      for (const CashItem& item : kExisting) ASSERT_EQ(ledger.add_item(item), 0);
      ASSERT_TRUE(ledger.ok());
    }
    ASSERT_TRUE(start_varnholt(term_, dir_.path()));
    ASSERT_TRUE(open_sheet(term_));
  }

  DbfImage cashbook() const { return read_dbf(dir_.file("CASHB1.DBF")); }
  // The records from number `first` on.
  std::vector<CashRecord> records_from(long first) const {
    std::vector<CashRecord> out;
    const DbfImage image = cashbook();
    for (std::size_t i = first - 1; i < image.records.size(); ++i) out.push_back(cash_record(image.records[i]));
    return out;
  }
  void expect_indexes_agree() const {
    EXPECT_EQ(indexes_agree(dir_.path(), cashbook(), kCashbookIndexes), "ok");
  }
  testing::AssertionResult keys(std::initializer_list<std::string_view> names) {
    testing::AssertionResult pressed = term_.press_keys(names);
    if (!pressed) return pressed;
    return term_.wait_stable();
  }
  std::string totals() const { return term_.text(kSheetTotalsRow, 18, 28); }
  // The three totals as the row shows them, each 8 wide, two blanks apart.
  static std::string totals_text(const std::string& received, const std::string& paid, const std::string& balance) {
    return received + "  " + paid + "  " + balance;
  }

  bool with_existing_items_ = true;
  TempDir dir_;
  Terminal term_;
};

class AnalysisSheetEmpty : public AnalysisSheet {
 protected:
  AnalysisSheetEmpty() { with_existing_items_ = false; }
};

// --- the screen -----------------------------------------------------------------------------

TEST_F(AnalysisSheet, IsDrawnAsLaidOutWithTheCursorOnTheReference) {
  EXPECT_TRUE(screen_matches(term_, blank_sheet_model()));
  EXPECT_EQ(term_.cursor().row, kSheetRefRow);
  EXPECT_EQ(term_.cursor().col, kSheetRefCol);
  EXPECT_TRUE(term_.cursor().visible);
}

// Only the VAT codes of line 1 and of the VAT line carry a message; the cursor keys of the
// entry-field layer move over the fields in cursor order.
TEST_F(AnalysisSheet, TheCursorMovesInFieldOrderAndOnlyTwoVatCodesHaveTheMessage) {
  struct Step {
    std::vector<std::string_view> keys;
    int row, col;
    bool message;
  };
  const Step kSteps[] = {
      {{"Ctrl+End"}, kSheetVatLineRow, kVatCodeCol, true},
      {{"Up"}, kSheetVatLineRow, kNominalCol, false},
      {{"Up", "Up", "Up"}, kSheetFirstLineRow + 8, kVatCodeCol, false},
      {{"Ctrl+Home"}, kSheetRefRow, kSheetRefCol, false},
      {{"Enter"}, 3, 51, false},
      {{"Tab"}, 4, 11, false},
      {{"Down"}, 4, 41, false},
      {{"Enter"}, kSheetFirstLineRow, kDetailsCol, false},
      {{"Enter", "Enter", "Enter"}, kSheetFirstLineRow, kNominalCol, false},
      {{"Enter"}, kSheetFirstLineRow, kVatCodeCol, true},
      {{"Enter"}, kSheetFirstLineRow + 1, kDetailsCol, false},
      {{"Shift+Tab"}, kSheetFirstLineRow, kVatCodeCol, true},
      {{"Down", "Down", "Down", "Down", "Down"}, kSheetFirstLineRow + 1, kVatCodeCol, false},
  };
  const std::string message = std::string(kVatCodeMessage) + std::string(80 - std::string(kVatCodeMessage).size(), ' ');
  for (const Step& step : kSteps) {
    SCOPED_TRACE(testing::Message() << "to row " << step.row << ", column " << step.col);
    for (std::string_view key : step.keys) ASSERT_TRUE(term_.press(key));
    ASSERT_TRUE(term_.wait_stable());
    EXPECT_EQ(term_.cursor().row, step.row);
    EXPECT_EQ(term_.cursor().col, step.col);
    EXPECT_EQ(term_.row_text(kMessageRow), step.message ? message : std::string(80, ' '));
    if (step.message) {
      EXPECT_EQ(term_.attr(kMessageRow, 0), 0x0E);
    }
  }
}

// --- posting ----------------------------------------------------------------------------------

// Lines 2 (nothing) and 3 (a receipt below 0) are skipped; line 4 (a negative receipt beside a
// larger payment) is posted with both amounts; the VAT line comes last. The Esc that ends the
// first reading adds the columns up, the VAT line's amounts included.
TEST_F(AnalysisSheet, FilledLinesArePostedInLineOrderWithTheVatLineLast) {
  SheetInput sheet{.reference = "CHQ101", .cash_book = 3, .date = "150126", .period = 10};
  sheet.lines = {{"Joinery work", 50, 0, 100, 1},
                 {"", 0, 0, 0, 0},
                 {"Refund", -10, 0, 110, 0},
                 {"Contra", -10, 25, 200, 5},
                 {"Timber", 0, 120, 210, 1}};
  sheet.vat_line = {"", 8.75, 21, 900, 1};
  ASSERT_TRUE(type_sheet(term_, sheet));
  ASSERT_TRUE(term_.press("1"));  // the VAT line's code, which ends the first reading forward
  ASSERT_TRUE(term_.wait_stable());
  EXPECT_EQ(term_.cursor().row, kSheetRefRow) << "the second reading starts at the first field";
  // Esc ends the second reading: only the first one adds up.
  ASSERT_TRUE(term_.press("Esc"));
  ASSERT_TRUE(wait_box(term_, kPostTitle));
  EXPECT_EQ(totals(), std::string(28, ' '));
  ASSERT_TRUE(answer(term_, "Y", "N"));

  const std::vector<CashRecord> posted = records_from(4);
  ASSERT_EQ(posted.size(), 4u);
  EXPECT_EQ(posted[0], line_record(sheet, sheet.lines[0], "20260115"));
  EXPECT_EQ(posted[1], line_record(sheet, sheet.lines[3], "20260115"));
  EXPECT_EQ(posted[2], line_record(sheet, sheet.lines[4], "20260115"));
  EXPECT_EQ(posted[3], vat_line_record(sheet, "20260115"));
  EXPECT_EQ(posted[1].net_received, "  -10.00");
  EXPECT_EQ(posted[3].details, "VAT Recd/Paid  ");
  EXPECT_EQ(cashbook().header_count, 7);
  expect_indexes_agree();
  // The sheet's reference and cash book are its own: in both orders its records stand together,
  // with consecutive numbers in line order.
  for (const IndexKey& index : {kCashbookIndexes[0], kCashbookIndexes[1]}) {
    const std::vector<long> order = index_order(dir_.path(), index);
    const auto at = std::find(order.begin(), order.end(), 4L);
    ASSERT_NE(at, order.end()) << index.file;
    EXPECT_EQ(std::vector<long>(at, std::min(at + 4, order.end())), (std::vector<long>{4, 5, 6, 7})) << index.file;
  }
}

TEST_F(AnalysisSheet, EscEndingTheFirstReadingAddsUpAndShowsTheBox) {
  SheetInput sheet{.reference = "CHQ101", .cash_book = 3, .date = "150126", .period = 10};
  sheet.lines = {{"Joinery work", 50, 0, 100, 1}, {"Refund", -10, 0, 110, 0}, {"Contra", -10, 25, 200, 5}};
  sheet.vat_line = {"", 8.75, 21, 900, 1};
  ASSERT_TRUE(type_sheet(term_, sheet));
  const ScreenModel before_box = snapshot(term_);
  ASSERT_TRUE(term_.press("Esc"));
  ASSERT_TRUE(wait_box(term_, kAddUpTitle));
  ScreenModel with_box = before_box;
  // The reading has ended: the VAT code's message is blanked over its length.
  with_box.put(kMessageRow, 0, std::string(std::string_view(kVatCodeMessage).size(), ' '), 0x0E);
  const std::string added_up = totals_text("   38.75", "   46.00", "   -7.25");
  with_box.put(kSheetTotalsRow, 18, added_up, 0x1E);
  put_titled_box(&with_box, kAddUpTitle, {"Press key to continue"});
  EXPECT_TRUE(screen_matches(term_, with_box));
  EXPECT_FALSE(term_.cursor().visible);
  // Any key takes the box away; the second reading starts at the first field, and what it
  // changes is posted but not added up again.
  ASSERT_TRUE(keys({"x"}));
  EXPECT_EQ(term_.cursor().row, kSheetRefRow);
  EXPECT_EQ(term_.cursor().col, kSheetRefCol);
  EXPECT_FALSE(term_.find(kAddUpTitle));
  ASSERT_TRUE(keys({"Enter", "Enter", "Enter", "Enter", "Enter"}));  // line 1's received
  ASSERT_TRUE(term_.type("70.00"));
  ASSERT_TRUE(keys({"Esc"}));
  EXPECT_EQ(totals(), added_up);
  ASSERT_TRUE(answer(term_, "Y", "N"));
  const std::vector<CashRecord> posted = records_from(4);
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_EQ(posted[0].net_received, "   70.00");
  expect_indexes_agree();
}

// Enter, and typing the last character, past the VAT line's VAT code end the first reading
// forward: no totals, no box, the second reading at once.
TEST_F(AnalysisSheet, EnterThroughTheLastFieldSkipsTheTotals) {
  SheetInput sheet{.reference = "X1", .lines = {{"Sale", 12.5, 0, 100, 5}}};
  ASSERT_TRUE(type_sheet(term_, sheet));
  ASSERT_TRUE(keys({"Enter"}));
  EXPECT_EQ(term_.cursor().row, kSheetRefRow);
  EXPECT_EQ(term_.cursor().col, kSheetRefCol);
  EXPECT_EQ(totals(), std::string(28, ' '));
  EXPECT_FALSE(term_.find(kAddUpTitle));
  // The second reading ends the same way, and the question follows.
  ASSERT_TRUE(keys({"Ctrl+End", "Enter"}));
  ASSERT_TRUE(wait_box(term_, kPostTitle));
  EXPECT_EQ(totals(), std::string(28, ' '));
  ASSERT_TRUE(answer(term_, "Y", "N"));
  ASSERT_EQ(records_from(4).size(), 1u);
  EXPECT_EQ(records_from(4)[0], line_record(sheet, sheet.lines[0], "        "));
}

// Nine lines and the VAT line of 99999.99 received add up to 999999.90, too wide for the 8
// columns of the total and the balance; the records are posted as typed.
TEST_F(AnalysisSheet, ATotalTooWideForItsFieldShowsAsterisks) {
  SheetInput sheet{.reference = "BIG", .cash_book = 1, .period = 1};
  for (int n = 0; n < 9; ++n) sheet.lines.push_back({"Line " + std::to_string(n + 1), 99999.99, 0, 100, 1});
  sheet.vat_line = {"", 99999.99, 0, 900, 1};
  ASSERT_TRUE(type_sheet(term_, sheet));
  ASSERT_TRUE(term_.press("Esc"));
  ASSERT_TRUE(wait_box(term_, kAddUpTitle));
  const std::string too_wide = totals_text("********", "    0.00", "********");
  EXPECT_EQ(totals(), too_wide);
  EXPECT_EQ(term_.attr(kSheetTotalsRow, 18), 0x1E);
  ASSERT_TRUE(term_.press("Space"));
  ASSERT_TRUE(keys({"Esc"}));
  EXPECT_EQ(totals(), too_wide);
  ASSERT_TRUE(answer(term_, "y", "N"));
  const std::vector<CashRecord> posted = records_from(4);
  ASSERT_EQ(posted.size(), 10u);
  for (int n = 0; n < 9; ++n) EXPECT_EQ(posted[n], line_record(sheet, sheet.lines[n], "        ")) << n;
  EXPECT_EQ(posted[9].vat_received, "99999.99");
  expect_indexes_agree();
}

// One run, sheet after sheet, each answered differently: every answer but n and N posts, Esc
// included; any answer but n and N to the second question starts a blank sheet.
TEST_F(AnalysisSheet, EveryAnswerButNPostsAndEveryAnswerButNStartsABlankSheet) {
  struct Case {
    std::string_view post, more;
    bool posted;
  };
  const Case kCases[] = {
      {"N", "Y", false}, {"Esc", "y", true}, {"n", "Space", false}, {"Y", "Enter", true},
      {"y", "x", true},  {"Enter", "Esc", true}, {"x", "N", true},
  };
  std::vector<CashRecord> expected;
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    SCOPED_TRACE(testing::Message() << "answers " << c.post << ", " << c.more);
    ScreenModel blank = blank_sheet_model();
    if (i > 0) blank.any_attr(kMessageRow, 0, kCols);  // blanked by the readings in their colour
    EXPECT_TRUE(screen_matches(term_, blank));
    SheetInput sheet{.reference = "S" + std::to_string(i), .cash_book = 2, .date = "010226", .period = 11};
    sheet.lines = {{"Item", 10.0 + i, 0, 400, 0}};
    if (i % 2 == 1) sheet.vat_line = {"", 0, 1.5 + i, 901, 0};
    ASSERT_TRUE(type_sheet(term_, sheet));
    ASSERT_TRUE(keys({"Ctrl+W"}));  // ends the first reading without totals
    EXPECT_EQ(totals(), std::string(28, ' '));
    ASSERT_TRUE(term_.press("Ctrl+W"));
    ASSERT_TRUE(answer(term_, c.post, c.more));
    if (c.posted) {
      expected.push_back(line_record(sheet, sheet.lines[0], "20260201"));
      if (i % 2 == 1) expected.push_back(vat_line_record(sheet, "20260201"));
    }
    EXPECT_EQ(records_from(4), expected);
  }
  EXPECT_TRUE(main_menu_shown(term_));
  expect_indexes_agree();
}

// Esc leaves the date field without its check: 31 February typed there and left with Esc is
// refused once the second reading ends, and the sheet is read again until the date is a day.
TEST_F(AnalysisSheet, ADateLeftUncheckedByEscIsRefusedBeforeTheQuestion) {
  ASSERT_TRUE(term_.type("CHQ7"));
  ASSERT_TRUE(term_.press("Enter"));
  ASSERT_TRUE(term_.type("013102"));
  ASSERT_TRUE(term_.press("Esc"));
  ASSERT_TRUE(wait_box(term_, kAddUpTitle));
  ASSERT_TRUE(keys({"Space"}));
  ASSERT_TRUE(term_.press("Esc"));
  ASSERT_TRUE(wait_box(term_, " Illegal Date: "));
  EXPECT_FALSE(term_.find(kPostTitle));
  EXPECT_TRUE(term_.find("31/02/"));
  ASSERT_TRUE(keys({"Space"}));
  EXPECT_EQ(term_.cursor().row, kSheetRefRow) << "the sheet is read again from its first field";
  EXPECT_EQ(term_.cursor().col, kSheetRefCol);
  ASSERT_TRUE(keys({"Enter", "Enter"}));
  ASSERT_TRUE(term_.type("28022601Fee"));
  ASSERT_TRUE(term_.press("Enter"));
  ASSERT_TRUE(term_.type("5.00"));
  ASSERT_TRUE(term_.press("Ctrl+W"));
  ASSERT_TRUE(answer(term_, "Y", "N"));
  const std::vector<CashRecord> posted = records_from(4);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].date, "20260228");
  EXPECT_EQ(posted[0].net_received, "    5.00");
}

TEST_F(AnalysisSheetEmpty, TheVatLineAlonePostsOneRecordWithNoNetAmounts) {
  SheetInput sheet{.reference = "VATQ1", .cash_book = 1, .date = "310326", .period = 12};
  sheet.vat_line = {"", 17.5, 3.25, 850, 5};
  ASSERT_TRUE(type_sheet(term_, sheet));
  ASSERT_TRUE(term_.press("5"));
  ASSERT_TRUE(term_.wait_stable());
  ASSERT_TRUE(term_.press("Esc"));
  ASSERT_TRUE(answer(term_, "Y", "N"));
  const std::vector<CashRecord> posted = records_from(1);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0], vat_line_record(sheet, "20260331"));
  EXPECT_EQ(posted[0].net_received, "    0.00");
  EXPECT_EQ(posted[0].net_paid, "    0.00");
  EXPECT_EQ(posted[0].vat_code, "5");
  expect_indexes_agree();
}

TEST_F(AnalysisSheetEmpty, ASheetWithNoFilledLinePostsNothing) {
  SheetInput sheet{.reference = "NONE", .lines = {{"Zero", 0, 0, 100, 1}, {"Negative", -5, 0, 100, 1}}};
  ASSERT_TRUE(type_sheet(term_, sheet));
  ASSERT_TRUE(keys({"Ctrl+W", "Ctrl+W"}));
  ASSERT_TRUE(answer(term_, "Y", "N"));
  EXPECT_EQ(cashbook().header_count, 0);
  EXPECT_FALSE(dir_.exists(kSheetJournal));
  expect_indexes_agree();
}

}  // namespace
}  // namespace e2e
