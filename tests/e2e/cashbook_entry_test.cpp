// Main-menu entries 2 and 3 on a real terminal over the cash-book fixture: the names beside
// an item's numbers (found, not found, and 5 naming one cash book and another nominal
// account), a record whose numbers are changed, and the non-VAT form with the records it
// adds blank and as a copy, each checked on disk with every index.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/cashbook_fixture.h"
#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/record_screens.h"

namespace e2e {
namespace {

class CashbookEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(make_cashbook_ledger(dir_.path()));
    before_ = cashbook_on_disk(dir_.path()).records;
    ASSERT_TRUE(start_varnholt(term_, dir_.path()));
  }
  testing::AssertionResult keys(std::initializer_list<std::string_view> names) {
    return press_and_settle(term_, names);
  }
  std::string at(int inner_row, int inner_col, int length) const {
    return term_.text(screen_row(inner_row), screen_col(inner_col), length);
  }
  std::string message() const { return term_.row_text(kMessageRow); }
  std::vector<std::string> records() const { return cashbook_on_disk(dir_.path()).records; }

  TempDir dir_;
  Terminal term_;
  std::vector<std::string> before_;
};

TEST_F(CashbookEntry, TheNameSlotsShowTheNamesOfExactlyTheNumbers) {
  ASSERT_TRUE(enter_from_main_menu(term_, '2'));
  // In CBA2 order: CHQ001, CHQ002, CHQ003, DEP001.
  const struct {
    const char* ref;
    std::string cash_book, nominal;
  } cases[] = {
      {"CHQ001", slot_of("Bank Account"), slot_of("Office Costs")},
      // Cash book 3 is a nominal number only; nominal 777 has no name at all.
      {"CHQ002", kNotFound, kNotFound},
      // A name shorter than the text before it replaces all 20 columns.
      {"CHQ003", slot_of("Bank Account"), slot_of("Office Costs")},
      {"DEP001", slot_of("Bank Account"), slot_of("Sales")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ref);
    EXPECT_EQ(at(2, 20, 6), c.ref);
    EXPECT_EQ(slot_text(term_, 3), c.cash_book);
    EXPECT_EQ(slot_text(term_, 12), c.nominal);
    for (int col = 50; col < 70; ++col) EXPECT_EQ(term_.attr(screen_row(3), screen_col(col)), 0x1E);
    ASSERT_TRUE(keys({"PgDn"}));
  }
  ASSERT_TRUE(leave_to_main_menu(term_));
  EXPECT_EQ(records(), before_);  // showing names changes nothing
}

TEST_F(CashbookEntry, NumbersChangedInAnEditAreStoredAndNamedWhenAccepted) {
  ASSERT_TRUE(enter_from_main_menu(term_, '2'));
  ASSERT_TRUE(keys({"PgDn"}));  // CHQ002: book 3, nominal 777, neither named
  ASSERT_TRUE(keys({"M"}));
  EXPECT_EQ(message(), "Enter your cheque no or depit no here" + std::string(43, ' '));
  // Book 5 and nominal 5: the one number names Petty Cash as a cash book and Office Costs
  // as a nominal account.
  ASSERT_TRUE(keys({"Enter", "Ctrl+Y", "5"}));
  ASSERT_TRUE(term_.type("\r\r\r\r\r\r\r\r\r"));
  ASSERT_TRUE(keys({"Ctrl+Y", "5"}));
  // While typing, the slots still show the names of the record as it was shown.
  EXPECT_EQ(slot_text(term_, 3), kNotFound);
  ASSERT_TRUE(keys({"Enter", "Enter"}));
  EXPECT_EQ(slot_text(term_, 3), slot_of("Petty Cash"));
  EXPECT_EQ(slot_text(term_, 12), slot_of("Office Costs"));
  const std::vector<std::string> after = records();
  ASSERT_EQ(after.size(), before_.size());
  std::string expected = before_[2];
  expected.replace(kBook.offset, kBook.width, " 5");
  expected.replace(kNominal.offset, kNominal.width, "  5");
  EXPECT_EQ(after[2], expected);
  EXPECT_EQ(cashbook_indexes_agree(dir_.path()), "ok");
}

// --- the non-VAT form ---------------------------------------------------------------------

TEST_F(CashbookEntry, TheNonVatFormHasNoVatCodeOrVatAmounts) {
  ASSERT_TRUE(enter_from_main_menu(term_, '3'));
  const ScreenModel m = form_model(
      " Use this screen to enter data ", false,
      {{2, 1, "Cash Reference"}, {3, 1, "Cashbook Number"}, {4, 1, "Date "}, {5, 1, "Period"},
       {6, 1, "Details"}, {8, 1, "Net Amount Received"}, {10, 1, "Net Amount Paid"},
       {12, 1, "Nominal Account No"}, {13, 1, "Bank reconciliation"},
       {15, 1, "NB Press return to enter 0 defaults"}},
      {{2, 20, "CHQ001"}, {3, 20, " 1"}, {4, 20, "05/01/26"}, {5, 20, " 1"},
       {6, 20, "Office chairs  "}, {8, 25, "    0.00"}, {10, 25, "   50.00"}, {12, 22, "  5"},
       {13, 22, " 0"}},
      {{3, 50, slot_of("Bank Account")}, {12, 50, slot_of("Office Costs")}});
  EXPECT_TRUE(screen_matches(term_, m));
  // The reference has no message here.
  ASSERT_TRUE(keys({"M"}));
  EXPECT_EQ(message(), std::string(kCols, ' '));
  ASSERT_TRUE(keys({"Esc"}));
  EXPECT_EQ(records(), before_);
}

TEST_F(CashbookEntry, ABlankRecordAddedOnTheNonVatFormHasNoVatCodeOrVat) {
  ASSERT_TRUE(enter_from_main_menu(term_, '3'));
  ASSERT_TRUE(keys({"A"}));
  ASSERT_TRUE(term_.type("NVT001"));
  ASSERT_TRUE(term_.type("1\r"));
  ASSERT_TRUE(term_.type("200126"));
  ASSERT_TRUE(term_.type("1\rCash sale\r"));
  ASSERT_TRUE(term_.type("25.5\r\r"));  // net received, net paid
  ASSERT_TRUE(term_.type("200"));
  ASSERT_TRUE(keys({"Enter"}));
  EXPECT_EQ(at(2, 20, 6), "NVT001");
  const std::vector<std::string> after = records();
  ASSERT_EQ(after.size(), before_.size() + 1);
  const std::string& item = after.back();
  EXPECT_EQ(field_of(item, kRef), "NVT001");
  EXPECT_EQ(field_of(item, kDate), "20260120");
  EXPECT_EQ(field_of(item, kNetRecd), "   25.50");
  EXPECT_EQ(field_of(item, kNetPaid), "    0.00");
  // Never reached by the cursor, so still blank (read as 0).
  EXPECT_EQ(field_of(item, kVatCode), " ");
  EXPECT_EQ(field_of(item, kVatRecd), "        ");
  EXPECT_EQ(field_of(item, kVatPaid), "        ");
  EXPECT_EQ(every_index_holds(dir_.path(), static_cast<long>(after.size())), "ok");
  EXPECT_EQ(cashbook_indexes_agree(dir_.path()), "ok");
}

TEST_F(CashbookEntry, ACopyAddedOnTheNonVatFormKeepsTheVatItDoesNotShow) {
  ASSERT_TRUE(enter_from_main_menu(term_, '3'));
  ASSERT_TRUE(keys({"PgDn", "PgDn", "PgDn"}));
  ASSERT_TRUE(term_.wait_text_at(screen_row(2), screen_col(20), "DEP001"));
  ASSERT_TRUE(keys({"C"}));
  ASSERT_TRUE(term_.type("DEP002"));
  ASSERT_TRUE(term_.type("\r\r\r\r\r\r\r"));  // book .. nominal account
  ASSERT_TRUE(keys({"Enter"}));
  EXPECT_EQ(at(2, 20, 6), "DEP002");
  const std::vector<std::string> after = records();
  ASSERT_EQ(after.size(), before_.size() + 1);
  std::string expected = before_[1];  // DEP001, with the new reference
  expected.replace(kRef.offset, kRef.width, "DEP002");
  EXPECT_EQ(after.back(), expected);
  EXPECT_EQ(field_of(after.back(), kVatCode), "5");
  EXPECT_EQ(field_of(after.back(), kVatRecd), "   17.50");
  EXPECT_EQ(every_index_holds(dir_.path(), static_cast<long>(after.size())), "ok");
  EXPECT_EQ(cashbook_indexes_agree(dir_.path()), "ok");
  ASSERT_TRUE(leave_to_main_menu(term_));
  EXPECT_EQ(records(), after);
}

}  // namespace
}  // namespace e2e
