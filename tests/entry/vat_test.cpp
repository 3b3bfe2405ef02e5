// The VAT arithmetic as tables of cases, and the rates as they come from the options record
// and a record's VAT code.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "dbase/dbase.h"
#include "entry/vat.h"
#include "ledger/ledger.h"
#include "tests/browser/scratch_ledger.h"

namespace entry {
namespace {

using browser::testing::ScratchLedger;

// Index 0 holds the rate of code 1, so codes 1 and 5 both give 17.5, code 3 gives 5, code 7 gives
// 60, code 9 gives 99.99 and the even codes give 0.
constexpr VatRates kRates = {17.5, 0, 5, 0, 17.5, 0, 60, 0, 99.99};

// What a case expects of each amount: a value, or left as typed.
using Amount = std::optional<double>;
// Not the same as 0.00: an empty optional says that the calculation set nothing for that amount,
// while 0.00 is a result that was worked out.
constexpr Amount kLeft = std::nullopt;

// Compares all four amounts, so a case also fails when a side it expects to be left alone gets a
// value. The doubles must be equal exactly, with no tolerance, because results are meant to be
// already rounded to stored amounts.
void expect_worked(const WorkedAmounts& got, Amount net_received, Amount vat_received,
                   Amount net_paid, Amount vat_paid) {
  EXPECT_EQ(got.net_received, net_received);
  EXPECT_EQ(got.vat_received, vat_received);
  EXPECT_EQ(got.net_paid, net_paid);
  EXPECT_EQ(got.vat_paid, vat_paid);
}

// The rates are state shared by the whole process, not held in an object, so they are set before
// each test and put back to zeros after it; otherwise one test's rates would reach the next.
class VatArithmetic : public ::testing::Test {
 protected:
  void SetUp() override { set_vat_rates(kRates); }
  void TearDown() override { set_vat_rates({}); }
};

TEST_F(VatArithmetic, TheCodeChoosesTheRate) {
  const struct {
    long code;
    double rate;
  } cases[] = {
      {0, 0}, {1, 17.5}, {2, 0}, {3, 5}, {5, 17.5}, {7, 60}, {9, 99.99},
      {10, 0}, {-1, 0}, {-5, 0},  // outside 1 to 9: no VAT
  };
  for (const auto& c : cases) EXPECT_EQ(vat_rate(c.code), c.rate) << "code " << c.code;
}

// The two sides are worked out independently, and the amount decides, not the rate: a positive net
// at rate 0 gives a VAT of 0.00, while a zero or negative net gives no VAT value at all.
TEST_F(VatArithmetic, VatOnNetAmounts) {
  const struct {
    const char* what;
    double net_received, net_paid, rate;
    Amount vat_received, vat_paid;
  } cases[] = {
      {"17.50 on 100.00", 100.00, 0, 17.5, 17.50, kLeft},
      {"1.75175 stored as 1.75", 10.01, 0, 17.5, 1.75, kLeft},
      {"just above a half penny goes up", 10.03, 0, 17.5, 1.76, kLeft},  // 1.75525
      {"just below it goes down", 10.02, 0, 17.5, 1.75, kLeft},          // 1.7535
      // The double of a decimal half penny lies above or below it: no tie.
      {"0.005's double is above the half", 0.10, 0, 5, 0.01, kLeft},
      {"0.015's double is below the half", 0.30, 0, 5, 0.01, kLeft},
      {"0.025's double is above the half", 0.50, 0, 5, 0.03, kLeft},
      {"0.125 is 0.12", 1.25, 0, 10, 0.12, kLeft},
      {"2.675's double is below the half: 2.67", 26.75, 0, 10, 2.67, kLeft},
      {"paid side alone", 0, 50.00, 17.5, kLeft, 8.75},
      {"both sides positive: both worked out", 100.00, 50.00, 17.5, 17.50, 8.75},
      {"rate 0 gives 0.00 VAT", 100.00, 40.00, 0, 0.00, 0.00},
      {"negative net left as typed", -20.00, 0, 17.5, kLeft, kLeft},
      {"zero net left as typed", 0, 0, 17.5, kLeft, kLeft},
      {"negative paid, positive received", 100.00, -3.00, 17.5, 17.50, kLeft},
      {"largest amount at the largest rate", 99999.99, 0, 99.99, 99989.99, kLeft},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The net amounts are inputs here, so both are expected to stay unset in the result.
    expect_worked(vat_on_net_amounts(c.net_received, c.net_paid, c.rate), kLeft, c.vat_received,
                  kLeft, c.vat_paid);
  }
}

// Only one side is ever split: the received one if it is positive, else the paid one if that is
// positive. The VAT is rounded and the net is what remains: 369.87 at 20 has a VAT of 61.645,
// stored as 61.65, and a net of 369.87 - 61.65 = 308.22, where rounding 308.225 by itself would
// give 308.23 and a sum a penny too high.
TEST_F(VatArithmetic, GrossAmountsSplitIntoNetAndVat) {
  const struct {
    const char* what;
    double gross_received, gross_paid, rate;
    Amount net_received, vat_received, net_paid, vat_paid;
  } cases[] = {
      {"117.50 at 17.50", 117.50, 0, 17.5, 100.00, 17.50, kLeft, kLeft},
      {"10.00 at 17.50, each rounded on its own", 10.00, 0, 17.5, 8.51, 1.49, kLeft, kLeft},
      {"369.87 at 20: the net is the gross less the VAT", 369.87, 0, 20, 308.22, 61.65, kLeft, kLeft},
      {"paid side", 0, 58.75, 17.5, kLeft, kLeft, 50.00, 8.75},
      {"both filled: received only", 117.50, 58.75, 17.5, 100.00, 17.50, kLeft, kLeft},
      {"0.025's double above the half, 0.015's below", 0.04, 0, 60, 0.03, 0.01, kLeft, kLeft},
      {"a penny at 17.50", 0.01, 0, 17.5, 0.01, 0.00, kLeft, kLeft},
      {"rate 0: net is the gross", 123.45, 0, 0, 123.45, 0.00, kLeft, kLeft},
      {"negative received, paid worked out", -117.50, 58.75, 17.5, kLeft, kLeft, 50.00, 8.75},
      {"negative paid alone", 0, -58.75, 17.5, kLeft, kLeft, kLeft, kLeft},
      {"both zero", 0, 0, 17.5, kLeft, kLeft, kLeft, kLeft},
      {"largest gross at the largest rate", 99999.99, 0, 99.99, 50002.50, 49997.49, kLeft, kLeft},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expect_worked(split_gross_amounts(c.gross_received, c.gross_paid, c.rate), c.net_received,
                  c.vat_received, c.net_paid, c.vat_paid);
  }
}

// The values go into the record buffer of the selected table and are read back from there; no
// record is appended. 99999.99 at rate 0 gives a net that fills all eight characters of the field.
TEST_F(VatArithmetic, ResultsAreWhatTheFieldStores) {
  // Every result, written into an N 8.2 field and read back, is the same double.
  const double amounts[] = {10.01, 10.03, 0.10, 0.30, 1.25, 26.75, 117.50, 10.00, 0.04, 99999.99};
  ScratchLedger ledger;
  ASSERT_TRUE(ledger.created);
  dbase::select_table(ledger::CASHB1);
  for (double amount : amounts) {
    for (double rate : kRates) {
      const GrossSplit split = split_gross(amount, rate);
      for (double v : {vat_on_net(amount, rate), split.net, split.vat}) {
        ASSERT_EQ(dbase::write_field(ledger::NETRECD, v), 0);
        EXPECT_EQ(dbase::field_number(ledger::NETRECD), v) << amount << " at " << rate;
      }
    }
  }
  EXPECT_TRUE(ledger.errors.empty());
}

// --- rates from the ledger -----------------------------------------------------------------

class VatRatesFromLedger : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs on a ledger that was
  // not created.
  void SetUp() override { ASSERT_TRUE(ledger_.created); }
  void TearDown() override { set_vat_rates({}); }
  // Appends one options record whose nine rates rise by one from first_rate, so a rate read from
  // the wrong field shows up as a wrong number. An ASSERT that fails in here returns from this
  // helper only; the test that called it carries on.
  static void add_options(int option, double first_rate) {
    dbase::select_table(ledger::OPTION1);
    ASSERT_EQ(dbase::go_record(0), 0);
    ASSERT_EQ(dbase::write_field(ledger::OPTION, static_cast<double>(option)), 0);
    // In code order: entry i is the field for code i + 1, the same order as VatRates.
    const dbase::FieldHandle rates[] = {ledger::VAT1, ledger::VAT2, ledger::VAT3,
                                        ledger::VAT4, ledger::VAT5, ledger::VAT6,
                                        ledger::VAT7, ledger::VAT8, ledger::VAT9};
    for (int i = 0; i < kVatRateCount; ++i) ASSERT_EQ(dbase::write_field(rates[i], first_rate + i), 0);
    ASSERT_EQ(dbase::append(), 0);
    ASSERT_EQ(dbase::flush(), 0);
  }
  // GoogleTest builds a new fixture for each test, so each starts with its own ledger and sees no
  // options records added by another.
  ScratchLedger ledger_;
};

// Option 2 is added first, so the record wanted is not the first one in the table; taking the
// first record would give 30 to 38 instead of 10 to 18.
TEST_F(VatRatesFromLedger, LoadReadsTheOptionsRecordKeyedOne) {
  add_options(2, 30);
  add_options(1, 10);
  set_vat_rates(kRates);
  load_vat_rates();
  const VatRates expected = {10, 11, 12, 13, 14, 15, 16, 17, 18};
  EXPECT_EQ(vat_rates(), expected);
  // Loading leaves the options table selected, so a caller that was working in another table has
  // to select it again.
  EXPECT_EQ(dbase::selected_table(), ledger::OPTION1);
  EXPECT_TRUE(ledger_.errors.empty());
}

// With option 3 as the only record there is no key 1 to find, and its rates, 40 to 48, are loaded
// all the same.
TEST_F(VatRatesFromLedger, WithoutRecordOneTheRecordTheSearchStopsOnCounts) {
  add_options(3, 40);
  load_vat_rates();
  EXPECT_EQ(vat_rates()[0], 40);
  EXPECT_EQ(vat_rates()[8], 48);
}

TEST_F(VatRatesFromLedger, AnEmptyOptionsTableGivesRatesOfZero) {
  // Rates other than zero are set first, so that the zeros expected below can only come from the
  // load replacing them.
  set_vat_rates(kRates);
  load_vat_rates();
  EXPECT_EQ(vat_rates(), VatRates{});
}

// The rate is taken from the current record of the selected table, hence the cash book is selected
// and its blank record loaded before the code is read.
TEST_F(VatRatesFromLedger, TheCurrentRecordsCodeAsTypedChoosesTheRateAndBlankIsZero) {
  set_vat_rates(kRates);
  dbase::select_table(ledger::CASHB1);
  ASSERT_EQ(dbase::go_record(0), 0);
  EXPECT_EQ(std::string(dbase::field_text(ledger::VAT_CODE)), " ");
  EXPECT_EQ(current_vat_rate(), 0);  // a blank code is code 0
  const struct {
    char typed;
    double rate;
  } cases[] = {{'5', 17.5}, {'3', 5}, {'0', 0}, {'9', 99.99}};
  for (const auto& c : cases) {
    // Typed into the buffer in place, as an entry field does.
    dbase::field_pointer(ledger::VAT_CODE)[0] = c.typed;
    EXPECT_EQ(current_vat_rate(), c.rate) << c.typed;
  }
}

}  // namespace
}  // namespace entry
