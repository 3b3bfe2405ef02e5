// Main-menu entries 4 and 5 on a real terminal over the cash-book fixture (VAT1 and VAT5 at
// 17.50): the gross entry form drawn exactly, the road of one item from the gross amount to
// the record and its four indexes on disk, a gross amount split into parts that add up to
// it, the net VAT form working the VAT out when asked, and edits abandoned with gross
// amounts or the flag typed, which change nothing on disk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbase/dbase.h"
#include "ledger/ledger.h"
#include "tests/e2e/cashbook_fixture.h"
#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/record_screens.h"

namespace e2e {
namespace {

const std::vector<FormCell> kGrossLabels = {
    {2, 1, "Cash Reference"},     {3, 1, "Cashbook Number"},   {4, 1, "Date "},
    {5, 1, "Period"},             {6, 1, "Details"},           {7, 1, "VAT Code"},
    {8, 1, "Gross Amount Received"}, {9, 1, "Net"},            {9, 20, "VAT "},
    {10, 1, "Gross Amount Paid"}, {11, 1, "Net"},              {11, 20, "VAT  "},
    {12, 1, "Nominal Account No"}, {13, 1, "Bank reconciliation"},
    {15, 1, "NB Press return to enter 0 defaults"},
    {16, 1, "This input facility will calculate the VAT & net payment/receipt"},
    {18, 1, "This input form always shows gross values as"},
    {19, 1, " nil after calculating the net & VAT"},
};

// The places of the gross form's amounts.
constexpr int kGrossRow = 8, kAmountCol = 25, kNetCol = 5;

class VatEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(make_cashbook_ledger(dir_.path()));
    before_ = cashbook_on_disk(dir_.path()).records;
    ASSERT_EQ(before_.size(), kCashbookItems.size());
    ASSERT_TRUE(start_varnholt(term_, dir_.path()));
  }
  testing::AssertionResult keys(std::initializer_list<std::string_view> names) {
    return press_and_settle(term_, names);
  }
  // Types text into the field being edited (a field it fills is left by itself).
  testing::AssertionResult typed(std::string_view text) { return term_.type(text); }
  std::string at(int inner_row, int inner_col, int length) const {
    return term_.text(screen_row(inner_row), screen_col(inner_col), length);
  }
  std::vector<std::string> records() const { return cashbook_on_disk(dir_.path()).records; }

  TempDir dir_;
  Terminal term_;
  std::vector<std::string> before_;
};

TEST_F(VatEntry, TheGrossFormIsDrawnExactlyWithTheGrossAmountsAtNil) {
  ASSERT_TRUE(enter_from_main_menu(term_, '4'));
  const ScreenModel m = form_model(
      " Use this screen to enter Gross amounts", false, kGrossLabels,
      {{2, 20, "CHQ001"}, {3, 20, " 1"}, {4, 20, "05/01/26"}, {5, 20, " 1"},
       {6, 20, "Office chairs  "}, {7, 20, "1"}, {8, 25, "    0.00"}, {9, 5, "    0.00"},
       {9, 25, "    0.00"}, {10, 25, "    0.00"}, {11, 5, "   50.00"}, {11, 25, "    8.75"},
       {12, 22, "  5"}, {13, 22, " 0"}},
      {{3, 50, slot_of("Bank Account")}, {12, 50, slot_of("Office Costs")}});
  EXPECT_TRUE(screen_matches(term_, m));
  EXPECT_EQ(term_.cursor().row, screen_row(2));
  EXPECT_EQ(term_.cursor().col, screen_col(20));
  // The calculated amounts say so while they are edited.
  ASSERT_TRUE(keys({"M", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter"}));
  EXPECT_EQ(term_.text(kMessageRow, 0, 39), "The program will calculate this amount.");
  ASSERT_TRUE(keys({"Esc"}));
  ASSERT_TRUE(leave_to_main_menu(term_));
  EXPECT_TRUE(main_menu_shown(term_));
}

// The road of one item: added on the gross form at code 5, split into 100.00 net and 17.50
// VAT, appended with every index, and shown again with the gross amount at nil.
TEST_F(VatEntry, AGrossAmountOf117_50AtCode5IsStoredAs100_00And17_50InEveryIndex) {
  ASSERT_TRUE(enter_from_main_menu(term_, '4'));
  ASSERT_TRUE(keys({"A"}));
  ASSERT_TRUE(typed("INV100"));         // fills the reference
  ASSERT_TRUE(typed("1\r"));            // cash book
  ASSERT_TRUE(typed("150126"));         // fills the date
  ASSERT_TRUE(typed("1\rSales invoice\r"));
  ASSERT_TRUE(typed("5"));              // fills the VAT code
  ASSERT_TRUE(typed("117.5\r"));        // gross amount received
  ASSERT_TRUE(typed("\r\r\r\r\r"));     // net, VAT, gross paid, net and VAT paid
  ASSERT_TRUE(typed("200"));            // fills the nominal account
  ASSERT_TRUE(keys({"Enter"}));         // through the last field: accepted
  EXPECT_EQ(at(2, 20, 6), "INV100");
  EXPECT_EQ(at(kGrossRow, kAmountCol, 8), "    0.00");
  EXPECT_EQ(at(9, kNetCol, 8), "  100.00");
  EXPECT_EQ(at(9, kAmountCol, 8), "   17.50");
  EXPECT_EQ(slot_text(term_, 3), slot_of("Bank Account"));
  EXPECT_EQ(slot_text(term_, 12), slot_of("Sales"));

  const std::vector<std::string> after = records();
  ASSERT_EQ(after.size(), before_.size() + 1);
  for (std::size_t i = 0; i < before_.size(); ++i) EXPECT_EQ(after[i], before_[i]) << i + 1;
  const std::string& item = after.back();
  EXPECT_EQ(item[0], ' ');
  EXPECT_EQ(field_of(item, kRef), "INV100");
  EXPECT_EQ(field_of(item, kBook), " 1");
  EXPECT_EQ(field_of(item, kDate), "20260115");
  EXPECT_EQ(field_of(item, kPeriod), " 1");
  EXPECT_EQ(field_of(item, kDetails), "Sales invoice  ");
  EXPECT_EQ(field_of(item, kVatCode), "5");
  EXPECT_EQ(field_of(item, kNetRecd), "  100.00");
  EXPECT_EQ(field_of(item, kVatRecd), "   17.50");
  EXPECT_EQ(field_of(item, kNetPaid), "    0.00");
  EXPECT_EQ(field_of(item, kVatPaid), "    0.00");
  EXPECT_EQ(field_of(item, kNominal), "200");
  EXPECT_EQ(field_of(item, kBankRec), " 0");
  EXPECT_EQ(every_index_holds(dir_.path(), static_cast<long>(after.size())), "ok");
  EXPECT_EQ(cashbook_indexes_agree(dir_.path()), "ok");
  ASSERT_TRUE(leave_to_main_menu(term_));
  EXPECT_TRUE(main_menu_shown(term_));
  EXPECT_EQ(records(), after);
}

TEST_F(VatEntry, AGrossAmountPaidSplitsIntoTheNetAndVatPaidOfTheRecordModified) {
  ASSERT_TRUE(enter_from_main_menu(term_, '4'));  // on CHQ001, code 1
  ASSERT_TRUE(keys({"M"}));
  ASSERT_TRUE(typed("\r\r\r\r\r\r\r\r\r"));       // to the gross amount paid
  ASSERT_TRUE(typed("10.00"));                    // fills it
  ASSERT_TRUE(typed("\r\r\r"));
  ASSERT_TRUE(keys({"Enter"}));
  EXPECT_EQ(at(11, kNetCol, 8), "    8.51");
  EXPECT_EQ(at(11, kAmountCol, 8), "    1.49");
  EXPECT_EQ(at(10, kAmountCol, 8), "    0.00");
  const std::vector<std::string> after = records();
  ASSERT_EQ(after.size(), before_.size());
  EXPECT_EQ(field_of(after[0], kNetPaid), "    8.51");
  EXPECT_EQ(field_of(after[0], kVatPaid), "    1.49");
  EXPECT_EQ(field_of(after[0], kNetRecd), "    0.00");
  EXPECT_EQ(cashbook_indexes_agree(dir_.path()), "ok");
}

// A gross amount whose net and VAT, each rounded on its own, would not add up to it: 369.87
// at 20 per cent is 308.225 net and 61.645 VAT, whose doubles both lie above the half. The
// VAT is stored as worked out and the net as the gross less the VAT, so the item holds
// what the bank paid. VAT2 of the ledger is set to 20.00 for it.
class VatEntryAt20 : public VatEntry {
 protected:
  void SetUp() override {
    ASSERT_TRUE(make_cashbook_ledger(dir_.path()));
    {
      LedgerSession ledger(dir_.path());
      dbase::select_table(ledger::OPTION1);
      (void)dbase::go_top();
      (void)dbase::write_field(ledger::VAT2, 20.0);
      ASSERT_EQ(dbase::flush(), 0);
      ASSERT_TRUE(ledger.ok());
    }
    before_ = cashbook_on_disk(dir_.path()).records;
    ASSERT_TRUE(start_varnholt(term_, dir_.path()));
  }
};

TEST_F(VatEntryAt20, AGrossAmountOf369_87IsStoredAsANetAndVatThatAddUpToIt) {
  ASSERT_TRUE(enter_from_main_menu(term_, '4'));
  ASSERT_TRUE(keys({"A"}));
  ASSERT_TRUE(typed("INV200"));
  ASSERT_TRUE(typed("1\r"));
  ASSERT_TRUE(typed("150126"));
  ASSERT_TRUE(typed("1\rSales invoice\r"));
  ASSERT_TRUE(typed("2"));              // VAT2, at 20.00
  ASSERT_TRUE(typed("369.87"));         // fills the gross amount received
  ASSERT_TRUE(typed("\r\r\r\r\r"));
  ASSERT_TRUE(typed("200"));
  ASSERT_TRUE(keys({"Enter"}));
  EXPECT_EQ(at(2, 20, 6), "INV200");
  EXPECT_EQ(at(kGrossRow, kAmountCol, 8), "    0.00");
  EXPECT_EQ(at(9, kNetCol, 8), "  308.22");
  EXPECT_EQ(at(9, kAmountCol, 8), "   61.65");

  const std::vector<std::string> after = records();
  ASSERT_EQ(after.size(), before_.size() + 1);
  const std::string& item = after.back();
  EXPECT_EQ(field_of(item, kRef), "INV200");
  EXPECT_EQ(field_of(item, kVatCode), "2");
  EXPECT_EQ(field_of(item, kNetRecd), "  308.22");
  EXPECT_EQ(field_of(item, kVatRecd), "   61.65");
  EXPECT_EQ(field_of(item, kNetPaid), "    0.00");
  EXPECT_EQ(field_of(item, kVatPaid), "    0.00");
  EXPECT_EQ(cashbook_indexes_agree(dir_.path()), "ok");
  ASSERT_TRUE(leave_to_main_menu(term_));
  EXPECT_EQ(records(), after);
}

// What the user abandons is never stored: the gross amounts typed into an edit or an
// addition left with Esc or Ctrl+Q go with it, so neither the record shown next nor the one
// the table moves on from is changed.
struct Abandoned {
  const char* name;
  const char* start;  // M or A
  const char* cancel;
};

void PrintTo(const Abandoned& abandoned, std::ostream* out) { *out << abandoned.name; }

class AbandonedGrossEdit : public VatEntry, public ::testing::WithParamInterface<Abandoned> {};

TEST_P(AbandonedGrossEdit, ChangesNothingOnDisk) {
  ASSERT_TRUE(enter_from_main_menu(term_, '4'));  // on CHQ001: nothing received
  ASSERT_TRUE(keys({GetParam().start}));
  ASSERT_TRUE(typed("\r\r\r\r\r\r"));  // to the gross amount received
  ASSERT_TRUE(typed("117.5\r"));
  ASSERT_TRUE(typed("1.5\r"));        // a net amount too
  ASSERT_TRUE(keys({GetParam().cancel}));
  // The record is shown as it is on file, with the gross amount at nil.
  EXPECT_EQ(at(2, 20, 6), "CHQ001");
  EXPECT_EQ(at(kGrossRow, kAmountCol, 8), "    0.00");
  EXPECT_EQ(at(9, kNetCol, 8), "    0.00");
  EXPECT_EQ(at(9, kAmountCol, 8), "    0.00");
  EXPECT_EQ(records(), before_);
  // Moving on and back, and leaving, writes nothing either.
  ASSERT_TRUE(keys({"PgDn"}));
  EXPECT_EQ(at(2, 20, 6), "CHQ002");
  ASSERT_TRUE(keys({"PgUp"}));
  EXPECT_EQ(at(9, kNetCol, 8), "    0.00");
  ASSERT_TRUE(leave_to_main_menu(term_));
  EXPECT_EQ(records(), before_);
  EXPECT_EQ(cashbook_indexes_agree(dir_.path()), "ok");
}

INSTANTIATE_TEST_SUITE_P(EscAndCtrlQ, AbandonedGrossEdit,
                         ::testing::Values(Abandoned{"ModifyEsc", "M", "Esc"},
                                           Abandoned{"ModifyCtrlQ", "M", "Ctrl+Q"},
                                           Abandoned{"AddEsc", "A", "Esc"},
                                           Abandoned{"AddCtrlQ", "A", "Ctrl+Q"}),
                         [](const testing::TestParamInfo<Abandoned>& info) { return info.param.name; });

// --- the net VAT form ---------------------------------------------------------------------

constexpr int kFlagRow = 7, kFlagCol = 40;

TEST_F(VatEntry, TheNetVatFormWorksTheVatOutOnlyWhenAskedAndShowsTheFlagAsF) {
  ASSERT_TRUE(enter_from_main_menu(term_, '5'));
  EXPECT_EQ(term_.text(1, 20, 40), " This screen will calculate the net VAT ");
  EXPECT_EQ(at(kFlagRow, 23, 14), "Calculate VAT?");
  EXPECT_EQ(at(kFlagRow, kFlagCol, 1), "F");
  // To CHQ003 (40.00 paid, 5.00 VAT typed by hand at code 1), then modified without the flag.
  ASSERT_TRUE(keys({"PgDn", "PgDn"}));
  ASSERT_TRUE(term_.wait_text_at(screen_row(2), screen_col(20), "CHQ003"));
  ASSERT_TRUE(keys({"M"}));
  ASSERT_TRUE(typed("\r\r\r\r\r\r"));
  ASSERT_TRUE(term_.wait_stable());
  EXPECT_EQ(term_.text(kMessageRow, 0, 36), "Enter Y or T to calculate VAT on net");
  ASSERT_TRUE(typed("\r\r\r\r\r\r"));  // the flag left at F, and on
  ASSERT_TRUE(keys({"Enter"}));            // through the last field
  EXPECT_EQ(at(11, kAmountCol, 8), "    5.00");
  EXPECT_EQ(field_of(records()[3], kVatPaid), "    5.00");
  // Again with Y: 40.00 at 17.50 is 7.00, and the flag shows F once more.
  ASSERT_TRUE(keys({"M"}));
  ASSERT_TRUE(typed("\r\r\r\r\r\rY"));  // the flag is one character: Y fills it
  ASSERT_TRUE(typed("\r\r\r\r\r"));
  ASSERT_TRUE(keys({"Enter"}));
  EXPECT_EQ(at(11, kAmountCol, 8), "    7.00");
  EXPECT_EQ(at(kFlagRow, kFlagCol, 1), "F");
  const std::vector<std::string> after = records();
  EXPECT_EQ(field_of(after[3], kVatPaid), "    7.00");
  EXPECT_EQ(field_of(after[3], kNetPaid), "   40.00");
  EXPECT_EQ(field_of(after[3], kVatRecd), "    0.00");  // no net received: left as it was
  for (int i = 0; i < 3; ++i) EXPECT_EQ(after[i], before_[i]) << i + 1;
  EXPECT_EQ(cashbook_indexes_agree(dir_.path()), "ok");
}

TEST_F(VatEntry, AnAbandonedEditWithTheFlagSetChangesNothingOnDisk) {
  ASSERT_TRUE(enter_from_main_menu(term_, '5'));
  ASSERT_TRUE(keys({"PgDn", "PgDn", "M"}));
  ASSERT_TRUE(typed("\r\r\r\r\r\rY"));
  ASSERT_TRUE(keys({"Esc"}));
  EXPECT_EQ(at(kFlagRow, kFlagCol, 1), "F");
  EXPECT_EQ(at(11, kAmountCol, 8), "    5.00");
  ASSERT_TRUE(keys({"PgUp", "PgDn"}));
  ASSERT_TRUE(leave_to_main_menu(term_));
  EXPECT_EQ(records(), before_);
}

}  // namespace
}  // namespace e2e
