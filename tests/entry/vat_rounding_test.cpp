// The VAT arithmetic against an exact model of its binary steps (exact_vat_model.h): the
// amounts the screens store are the doubles of the extended-precision results rounded by
// their exact values, so a result is a half only when its double is exactly half-way; and a
// gross amount always splits into a net and a VAT that add up to it.
#include <gtest/gtest.h>

#include <cstdint>

#include "dbase/numeric.h"
#include "entry/vat.h"
#include "tests/entry/exact_vat_model.h"

namespace entry {
namespace {

// The rates swept: every rate the ledgers have carried. At 5, 12.5, 15 and 17.5 per cent no
// gross amount has a net of an exact half penny; at 20 per cent (a divisor of 1.2) many do.
constexpr double kSweptRates[] = {5, 12.5, 15, 17.5, 20};

double amount_of(std::int64_t pence) { return static_cast<double>(pence) / 100; }

// The hundredths of an amount the code gave, checking on the way that it is a stored amount:
// the very double the N 8.2 field reads back.
std::int64_t pence_of(double amount) {
  std::int64_t pence = 0;
  EXPECT_TRUE(dbase::round_to_units(amount, 2, pence)) << amount;
  EXPECT_EQ(amount, dbase::parse_number(dbase::format_number(amount, 8, 2))) << amount;
  return pence;
}

// Worked out once with exact fractions (Python's fractions module): the amount's double and
// the rate's double as exact binary fractions, each product and quotient rounded to a 64-bit
// significand, the quotient then to a 53-bit one, and that rounded to the hundredth, a tie to
// the even one. The model must agree with them as well as the code.
struct NetCase {
  const char* what;
  std::int64_t net;  // pence
  double rate;
  std::int64_t vat;  // pence
};
constexpr NetCase kNetCases[] = {
    {"10.01 at 17.50: 1.75175 is 1.75", 1001, 17.5, 175},
    {"100.00 at 17.50", 10000, 17.5, 1750},
    {"1.00 at 17.50: the double of 0.175 is below the half", 100, 17.5, 17},
    {"5.40 at 17.50: 0.945's double is above", 540, 17.5, 95},
    {"8.20 at 17.50: 1.435's double is below", 820, 17.5, 143},
    {"0.70 at 5: 0.035's double is below", 70, 5, 3},
    {"2.10 at 5: 0.105's double is above", 210, 5, 11},
    {"4.70 at 15: 0.705's double is above", 470, 15, 71},
    {"0.04 at 12.50: 0.005's double is above", 4, 12.5, 1},
    {"0.12 at 12.50: 0.015's double is below", 12, 12.5, 1},
    {"1.25 at 10: 0.125 exactly, to the even 0.12", 125, 10, 12},
    {"3.75 at 10: 0.375 exactly, to the even 0.38", 375, 10, 38},
    {"26.75 at 10: 2.675's double is below", 2675, 10, 267},
    {"99999.99 at 99.99", 9999999, 99.99, 9998999},
};

TEST(VatRounding, NetCasesWorkedOutWithExactFractions) {
  for (const NetCase& c : kNetCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(exact::vat_on_net(amount_of(c.net), c.rate), c.vat);
    EXPECT_EQ(pence_of(vat_on_net(amount_of(c.net), c.rate)), c.vat);
  }
}

TEST(VatRounding, ExactHalvesGoToTheEvenHundredthAndNearHalvesDoNot) {
  // 0.125 and 0.375 are doubles exactly half-way; the doubles next to them are not.
  EXPECT_EQ(stored_amount(0.125L), 0.12);
  EXPECT_EQ(stored_amount(0.375L), 0.38);
  EXPECT_EQ(stored_amount(std::nextafter(0.125, 1.0)), 0.13);
  EXPECT_EQ(stored_amount(std::nextafter(0.375, 0.0)), 0.37);
  // An extended value is taken as a double first: 0.175 in extended precision is nearer to
  // the double below 0.175 than to any other.
  EXPECT_EQ(stored_amount(0.175L), 0.17);
  EXPECT_EQ(stored_amount(17.5L / 100), 0.17);
}

TEST(VatRounding, EveryNetAmountTo200AtEachRateAgreesWithTheModel) {
  for (double rate : kSweptRates) {
    int mismatches = 0;
    for (std::int64_t net = 1; net <= 20000 && mismatches < 5; ++net) {
      const std::int64_t expected = exact::vat_on_net(amount_of(net), rate);
      const double vat = vat_on_net(amount_of(net), rate);
      std::int64_t got = 0;
      ASSERT_TRUE(dbase::round_to_units(vat, 2, got));
      if (got != expected || vat != amount_of(expected)) {
        ++mismatches;
        ADD_FAILURE() << net << " pence at " << rate << ": " << got << " pence VAT, the model " << expected;
      }
    }
  }
}

// --- gross amounts --------------------------------------------------------------------------

struct GrossCase {
  const char* what;
  std::int64_t gross;
  double rate;
  exact::Split each_on_its_own;  // the two roundings
  std::int64_t net;               // the gross less the VAT
};
constexpr GrossCase kGrossCases[] = {
    {"117.50 at 17.50", 11750, 17.5, {10000, 1750}, 10000},
    {"10.00 at 17.50", 1000, 17.5, {851, 149}, 851},
    {"10.17 at 20: 8.475's double is below", 1017, 20, {847, 170}, 847},
    {"11.55 at 20: 1.925's double is above", 1155, 20, {962, 193}, 962},
    {"369.87 at 20: the doubles of 308.225 and 61.645 both above the half", 36987, 20, {30823, 6165}, 30822},
    {"73.47 at 20", 7347, 20, {6123, 1224}, 6123},
    {"0.04 at 60", 4, 60, {3, 1}, 3},
    {"a penny at 17.50", 1, 17.5, {1, 0}, 1},
    {"99999.99 at 99.99", 9999999, 99.99, {5000250, 4999749}, 5000250},
};

TEST(VatRounding, GrossCasesWorkedOutWithExactFractions) {
  for (const GrossCase& c : kGrossCases) {
    SCOPED_TRACE(c.what);
    const exact::Split model = exact::split_each_on_its_own(amount_of(c.gross), c.rate);
    EXPECT_EQ(model.net, c.each_on_its_own.net);
    EXPECT_EQ(model.vat, c.each_on_its_own.vat);
    const GrossSplit split = split_gross(amount_of(c.gross), c.rate);
    EXPECT_EQ(pence_of(split.vat), c.each_on_its_own.vat);
    EXPECT_EQ(pence_of(split.net), c.net);
  }
}

// Every gross amount to 500.00: net and VAT add up to it, the VAT is the model's, and where
// the two roundings add up by themselves the net is theirs as well. At 20 per cent the sweep
// meets splits that the two roundings leave a penny out, so the mend is exercised.
TEST(VatRounding, EveryGrossAmountTo500AtEachRateAddsUp) {
  for (double rate : kSweptRates) {
    SCOPED_TRACE(rate);
    int mismatches = 0, mended = 0;
    for (std::int64_t gross = 1; gross <= 50000 && mismatches < 5; ++gross) {
      const exact::Split model = exact::split_each_on_its_own(amount_of(gross), rate);
      const GrossSplit split = split_gross(amount_of(gross), rate);
      std::int64_t net = 0, vat = 0;
      ASSERT_TRUE(dbase::round_to_units(split.net, 2, net) && dbase::round_to_units(split.vat, 2, vat));
      const bool adds_up = model.net + model.vat == gross;
      if (!adds_up) ++mended;
      if (net + vat != gross || vat != model.vat || (adds_up && net != model.net) ||
          split.net != amount_of(net) || split.vat != amount_of(vat)) {
        ++mismatches;
        ADD_FAILURE() << gross << " pence: " << net << " + " << vat << ", the two roundings " << model.net
                      << " + " << model.vat;
      }
    }
    if (rate == 20) {
      EXPECT_GT(mended, 1000);
    } else {
      EXPECT_EQ(mended, 0);
    }
  }
}

TEST(VatRounding, TheGrossScreensCalculationAddsUpOnEitherSide) {
  const WorkedAmounts received = split_gross_amounts(369.87, 0, 20);
  EXPECT_EQ(received.net_received, 308.22);
  EXPECT_EQ(received.vat_received, 61.65);
  const WorkedAmounts paid = split_gross_amounts(0, 369.87, 20);
  EXPECT_EQ(paid.net_paid, 308.22);
  EXPECT_EQ(paid.vat_paid, 61.65);
  EXPECT_FALSE(paid.net_received.has_value());
}

}  // namespace
}  // namespace entry
