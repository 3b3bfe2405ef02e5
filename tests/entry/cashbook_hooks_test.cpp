// The per-record hooks of the cash-book forms on a scratch ledger: the names lookup's slots,
// and the gross and net VAT calculations on the record buffer with their screen variables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbase/dbase.h"
#include "entry/names_lookup.h"
#include "entry/vat.h"
#include "entry/vat_entry.h"
#include "ledger/ledger.h"
#include "tests/browser/scratch_ledger.h"

namespace entry {
namespace {

using browser::testing::ScratchLedger;
using namespace ledger;

// Twenty characters, the same width as a found name such as "Bank Account" with its eight trailing
// spaces. The slots are compared whole, so the padding is part of the expected value.
constexpr const char* kNotFound = " Not found ????     ";

// Runs the hooks without a form: a test puts values into the record buffer and the screen
// variables, calls the hook itself, then reads both back. The rates and screen variables live
// outside the fixture, so they are set before and cleared after a test; otherwise one test's rates
// would carry into the next.
class CashbookHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ledger_.created);
    // Codes 1 and 5 carry 17.5 per cent and the other codes nothing, so the cases can use two
    // codes that give the same VAT.
    set_vat_rates({17.5, 0, 0, 0, 17.5, 0, 0, 0, 0});
    clear_screen_variables();
  }
  void TearDown() override {
    set_vat_rates({});
    clear_screen_variables();
  }
  static void add_name(const char* name, int cash_book, int nominal) {
    dbase::select_table(NAMES1);
    // Record 0 is the buffer for a new record; append() then makes a stored record of what was
    // written into it.
    ASSERT_EQ(dbase::go_record(0), 0);
    ASSERT_EQ(dbase::write_field(ALLNAMES, name), 0);
    ASSERT_EQ(dbase::write_field(CASHB_NO, static_cast<double>(cash_book)), 0);
    ASSERT_EQ(dbase::write_field(NOMINAL_NO, static_cast<double>(nominal)), 0);
    ASSERT_EQ(dbase::append(), 0);
    ASSERT_EQ(dbase::flush(), 0);
  }
  // A record in the CASHB1 buffer, as the user typed it: code and the four amounts.
  static void typed(const char* code, double nr, double vr, double np, double vp) {
    dbase::select_table(CASHB1);
    // No append follows, so the amounts stay in the buffer, where the calculations read and change
    // them. All five fields are written again on each call, so nothing of the previous case shows
    // through.
    ASSERT_EQ(dbase::go_record(0), 0);
    ASSERT_EQ(dbase::write_field(VAT_CODE, code), 0);
    ASSERT_EQ(dbase::write_field(NETRECD, nr), 0);
    ASSERT_EQ(dbase::write_field(VATRECD, vr), 0);
    ASSERT_EQ(dbase::write_field(NETPAID, np), 0);
    ASSERT_EQ(dbase::write_field(VATPAID, vp), 0);
  }
  static std::string amounts() {
    // Joins the stored texts, eight characters an amount, so that one comparison covers value,
    // decimals and padding, and also shows a change to an amount that should have been left alone.
    std::string s;
    for (dbase::FieldHandle f : {NETRECD, VATRECD, NETPAID, VATPAID}) s += dbase::field_text(f);
    return s;
  }
  ScratchLedger ledger_;
};

TEST_F(CashbookHooks, ANameSlotIsTheNameOfExactlyTheNumberSought) {
  add_name("Bank Account", 1, 901);
  add_name("Office Costs", 97, 5);
  add_name("Petty Cash", 5, 905);
  add_name("Second Bank", 1, 902);  // the same cash book again: the first in NAM2 order counts
  const struct {
    const char* what;
    int index;
    dbase::FieldHandle key;
    double number;
    std::string slot;
  } cases[] = {
      {"a cash book", NAM2, CASHB_NO, 1, "Bank Account        "},
      {"5 as a cash book", NAM2, CASHB_NO, 5, "Petty Cash          "},
      {"5 as a nominal account", NAM3, NOMINAL_NO, 5, "Office Costs        "},
      {"a nominal number only: no cash book", NAM2, CASHB_NO, 901, kNotFound},
      {"between two numbers", NAM3, NOMINAL_NO, 6, kNotFound},
      {"past the last", NAM2, CASHB_NO, 99, kNotFound},
      {"0", NAM3, NOMINAL_NO, 0, kNotFound},
  };
  // Index and key field go together: NAM2 with CASHB_NO, NAM3 with NOMINAL_NO. That is why 5 finds
  // Petty Cash by the one and Office Costs by the other.
  for (const auto& c : cases) {
    EXPECT_EQ(name_slot(c.index, c.key, c.number), c.slot) << c.what;
  }
  EXPECT_TRUE(ledger_.errors.empty());
}

TEST_F(CashbookHooks, AnEmptyNamesTableFindsNothing) {
  EXPECT_EQ(name_slot(NAM2, CASHB_NO, 0), kNotFound);
  EXPECT_EQ(name_slot(NAM3, NOMINAL_NO, 0), kNotFound);
}

TEST_F(CashbookHooks, TheLookupLeavesTheCashBookSelectedInItsOrderAndUnchanged) {
  add_name("Bank Account", 1, 901);
  ScratchLedger::add_item("CHQ001", "20260315", 117.5);
  dbase::select_table(CASHB1);
  dbase::select_index(CBA3);
  ASSERT_GE(dbase::go_top(), 0);
  // Gives the item a cash book number that has a name, so the lookup has something to find in the
  // other table before it must come back to this one.
  ASSERT_EQ(dbase::write_field(CB_NO, 1.0), 0);
  ASSERT_EQ(dbase::flush(), 0);
  const std::string before = amounts();
  names_lookup(-1, 3);
  EXPECT_EQ(dbase::selected_table(), CASHB1);
  EXPECT_EQ(dbase::selected_index(), CBA3);
  EXPECT_EQ(dbase::record_number(), 1);
  EXPECT_EQ(amounts(), before);
  EXPECT_TRUE(ledger_.errors.empty());
}

TEST_F(CashbookHooks, TheGrossCalculationSetsOnlyWhatItWorksOutAndClearsTheGrossAmounts) {
  const struct {
    const char* what;
    const char* code;
    double gross_received, gross_paid;
    std::string after;  // NETRECD VATRECD NETPAID VATPAID as stored
  } cases[] = {
      {"code 5 received", "5", 117.50, 0, "  100.00   17.50    1.00    2.00"},
      {"code 1 paid", "1", 0, 58.75, "    3.00    4.00   50.00    8.75"},
      {"both: received only", "5", 10.00, 58.75, "    8.51    1.49    1.00    2.00"},
      {"code 0: net is the gross", "0", 123.45, 0, "  123.45    0.00    1.00    2.00"},
      {"a blank code is code 0", " ", 123.45, 0, "  123.45    0.00    1.00    2.00"},
      {"negative: as typed", "5", -117.50, 0, "    3.00    4.00    1.00    2.00"},
      {"zero: as typed", "5", 0, 0, "    3.00    4.00    1.00    2.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Four different amounts, 3 and 4 received, 1 and 2 paid, so a field the calculation leaves
    // alone is recognisable. With 10.00 received at 17.5, net is 1000 / 117.5 = 8.51 and VAT 175 /
    // 117.5 = 1.49, while the paid side keeps 1.00 and 2.00.
    typed(c.code, 3, 4, 1, 2);
    gross_received = c.gross_received;
    gross_paid = c.gross_paid;
    gross_calculation(-1, 9);
    EXPECT_EQ(amounts(), c.after);
    // Both are cleared even when unused, as with a negative gross or the 58.75 paid that gives way
    // to an amount received.
    EXPECT_EQ(gross_received, 0);
    EXPECT_EQ(gross_paid, 0);
    EXPECT_EQ(dbase::selected_table(), CASHB1);
  }
}

TEST_F(CashbookHooks, TheNetVatCalculationWorksOnlyWhenAskedAndClearsTheFlag) {
  const struct {
    const char* what;
    const char* code;
    bool flag;
    double net_received, net_paid;
    std::string after;
  } cases[] = {
      {"flag set, code 1", "1", true, 100.00, 0, "  100.00   17.50    0.00    9.00"},
      {"1.75175 is 1.75", "1", true, 10.01, 0, "   10.01    1.75    0.00    9.00"},
      {"both positive: both", "5", true, 100.00, 50.00, "  100.00   17.50   50.00    8.75"},
      {"flag clear: as typed", "1", false, 100.00, 50.00, "  100.00    9.00   50.00    9.00"},
      {"negative net: as typed", "1", true, -20.00, 0, "  -20.00    9.00    0.00    9.00"},
      {"code 0 gives 0.00", "0", true, 100.00, 0, "  100.00    0.00    0.00    9.00"},
      {"a blank code gives 0.00", " ", true, 100.00, 0, "  100.00    0.00    0.00    9.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The 9 in both VAT fields tells "not worked out" from "worked out as nothing": code 0 on a
    // net of 100.00 stores 0.00, while a net of zero or below leaves 9.00. Here both sides are
    // worked out in one call, unlike the gross calculation.
    typed(c.code, c.net_received, 9, c.net_paid, 9);
    calculate_vat = c.flag;
    net_vat_calculation(-1, 9);
    EXPECT_EQ(amounts(), c.after);
    EXPECT_EQ(calculate_vat, 0);
  }
}

// An amount worked out for a field the cash book lacks (said at start-up) is said again, by
// name, since the record is stored without it; the amounts that have their fields are set.
TEST_F(CashbookHooks, AnAmountWithoutItsFieldIsSaidAgainByName) {
  close_ledger();
  ASSERT_NO_FATAL_FAILURE(ScratchLedger::make_cashbook_without("NETRECD"));
  std::vector<std::vector<std::string>> reported;
  // Must be in place before the ledger is opened again, because the opening itself reports the
  // missing field. The code goes first in an entry, then the texts that came with it.
  dbase::set_error_handler([&](int code, const std::vector<std::string>& extra) {
    reported.push_back({std::to_string(code)});
    reported.back().insert(reported.back().end(), extra.begin(), extra.end());
  });
  open_ledger();
  EXPECT_EQ(reported, (std::vector<std::vector<std::string>>{{"270", "NETRECD"}}));  // at start-up
  // Emptied so that the next comparison sees the calculation's own report and not the one from
  // start-up.
  reported.clear();
  dbase::select_table(CASHB1);
  ASSERT_EQ(dbase::go_record(0), 0);
  ASSERT_EQ(dbase::write_field(VAT_CODE, "5"), 0);
  gross_received = 117.50;
  gross_calculation(-1, 9);
  EXPECT_EQ(reported, (std::vector<std::vector<std::string>>{{"270", "NETRECD"}}));
  // The net could not be stored, yet the VAT is: 117.50 x 17.5 / 117.5 = 17.50. A failed write of
  // one amount must not stop the other, nor the clearing of the gross.
  EXPECT_STREQ(dbase::field_text(VATRECD), "   17.50");
  EXPECT_EQ(gross_received, 0);
}

TEST_F(CashbookHooks, AbandoningClearsEveryScreenVariable) {
  // All three start non-zero, or the checks below would pass without anything being cleared.
  gross_received = 117.5;
  gross_paid = 58.75;
  calculate_vat = 1;
  clear_screen_variables();
  EXPECT_EQ(gross_received, 0);
  EXPECT_EQ(gross_paid, 0);
  EXPECT_EQ(calculate_vat, 0);
}

}  // namespace
}  // namespace entry
