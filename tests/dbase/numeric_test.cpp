#include "dbase/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <limits>
#include <random>

namespace dbase {
namespace {

struct FormatCase {
  double value;
  int width, decimals;
  const char* text;
};

TEST(NumberText, FormatsRoundsAndOverflows) {
  const FormatCase cases[] = {
      {0.125, 8, 2, "    0.12"},   // an exact half goes to the even digit
      {0.375, 8, 2, "    0.38"},
      {2.675, 8, 2, "    2.67"},   // the double of 2.675 is 2.67499999999999982...: below the half
      {1.005, 8, 2, "    1.00"},
      {0.015, 8, 2, "    0.01"},   // 0.01499999999999999944...
      {17.5, 8, 2, "   17.50"},
      {-1.5, 8, 2, "   -1.50"},
      {-0.001, 8, 2, "    0.00"},  // never "-0.00"
      {0.0, 8, 2, "    0.00"},
      {99999.99, 8, 2, "99999.99"},
      {-9999.99, 8, 2, "-9999.99"},
      {100000.0, 8, 2, "********"},
      {-99999.99, 8, 2, "********"},
      {7, 2, 0, " 7"},
      {100, 2, 0, "**"},
      {2.5, 1, 0, "2"},
      {3.5, 1, 0, "4"},
      {-3, 1, 0, "*"},
      {20, 5, 2, "20.00"},
      {5, 5, 2, " 5.00"},
  };
  for (const FormatCase& c : cases)
    EXPECT_EQ(format_number(c.value, c.width, c.decimals), c.text) << c.value << " in " << c.width << "." << c.decimals;
}

// Rounding takes the double's exact binary value: a tie is a double exactly half-way.
TEST(NumberText, RoundsTheExactValueOfTheDouble) {
  const double kHalfBelowTwoTo52 = 4503599627370495.5;  // 2^52 - 1/2, a double exactly
  const struct {
    double value;
    int decimals;
    bool fits;
    std::int64_t units;
  } cases[] = {
      {0.125, 2, true, 12},  {0.375, 2, true, 38},  {-0.125, 2, true, -12}, {-0.375, 2, true, -38},
      {std::nextafter(0.125, 1.0), 2, true, 13},     {std::nextafter(0.375, 0.0), 2, true, 37},
      {0.175, 2, true, 17},                          // 0.17499999999999998889...
      {std::nextafter(0.175, 1.0), 2, true, 18},     // 0.17500000000000001665...
      {2.675, 2, true, 267},  {1.005, 2, true, 100}, {0.015, 2, true, 1},   {1.015, 2, true, 101},
      {0.5, 0, true, 0},      {1.5, 0, true, 2},     {2.5, 0, true, 2},     {-2.5, 0, true, -2},
      {kHalfBelowTwoTo52, 0, true, 4503599627370496},  // odd below, even above
      {kHalfBelowTwoTo52 - 1, 0, true, 4503599627370494},
      {0.0, 2, true, 0},      {-0.0, 2, true, 0},    {5e-324, 2, true, 0},  {0.004999, 2, true, 0},
      {1e-300, 18, true, 0},  {0.5, 18, true, 500000000000000000},
      {9.2e18, 0, true, 9200000000000000000},        // a whole double: nothing to round
      {9.3, 18, false, 0},    {1e19, 0, false, 0},    {-1e300, 2, false, 0},
      {std::numeric_limits<double>::infinity(), 2, false, 0},
      {std::nan(""), 2, false, 0},
  };
  for (const auto& c : cases) {
    std::int64_t units = -7;
    EXPECT_EQ(round_to_units(c.value, c.decimals, units), c.fits) << c.value;
    EXPECT_EQ(units, c.fits ? c.units : -7) << c.value << " at " << c.decimals << " decimals";
  }
  EXPECT_EQ(round_half_even(0.175, 2), 0.17);
  EXPECT_EQ(round_half_even(std::nextafter(0.175, 1.0), 2), 0.18);
  EXPECT_EQ(round_half_even(2.5, 0), 2);
  EXPECT_EQ(round_half_even(1e300, 2), 1e300);
}

// The C library writes a double's exact binary expansion rounded to the places asked for,
// an exact tie to the even digit: the same rule, by other means. Random doubles of every
// size, and the doubles at and beside decimal halves (k + 1/2) / 10^d, which are where a
// rounding by a tolerance goes wrong.
TEST(NumberText, FormatAgreesWithTheCLibraryOnExactValues) {
  std::mt19937_64 rng(15);
  const auto check = [](double value, int decimals) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    std::string expected = buf;
    if (expected[0] == '-' && expected.find_first_not_of("-0.") == std::string::npos) expected.erase(0, 1);
    const std::string text = format_number(value, 40, decimals);
    if (expected.size() > 40) {
      ASSERT_EQ(text, std::string(40, '*')) << value;
      return;
    }
    ASSERT_EQ(text, std::string(40 - expected.size(), ' ') + expected) << value << " at " << decimals;
    // round_half_even gives the double that text reads back as.
    ASSERT_EQ(round_half_even(value, decimals), std::strtod(expected.c_str(), nullptr)) << expected;
  };
  for (int i = 0; i < 100000; ++i) {
    const int decimals = static_cast<int>(rng() % 16);
    const double mantissa = static_cast<double>(rng() >> 11);  // 53 bits
    const int exponent = static_cast<int>(rng() % 140) - 120;
    const double value = std::ldexp(mantissa, exponent) * (rng() % 2 ? 1 : -1);
    check(value, decimals);
    const double half = (static_cast<double>(rng() % 100000000) + 0.5) / std::pow(10.0, decimals % 6 + 1);
    for (double near : {std::nextafter(half, 0.0), half, std::nextafter(half, 1e9)}) check(near, decimals % 6 + 1);
  }
}

TEST(NumberText, ParsesBlankSignsAndJunk) {
  const std::pair<const char*, double> cases[] = {
      {"   12.50", 12.5}, {"", 0},        {"        ", 0},  {"-  1.5", -1.5}, {"  -42", -42},
      {"**", 0},        {" 1.2.3", 1.2}, {"abc", 0},       {"7", 7},         {"  0.10", 0.1},
      {"+3", 3},        {".5", 0.5},
  };
  for (const auto& [text, value] : cases) EXPECT_DOUBLE_EQ(parse_number(text), value) << '"' << text << '"';
}

// Numbers read from damaged records or worked out by key expressions can be anything: their
// whole numbers stay defined.
TEST(WholeNumbers, CutTowardsZeroAndHeldWithinLong) {
  constexpr long kMax = std::numeric_limits<long>::max(), kMin = std::numeric_limits<long>::min();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    long whole;
  } cases[] = {
      {0.0, 0},          {2.9, 2},          {-2.9, -2},
      {2461073.0, 2461073},
      {9223372036854774784.0, 9223372036854774784L},  // the largest double below 2^63
      {9223372036854775808.0, kMax},                  // 2^63
      {6.66001e21, kMax}, {-1e300, kMin}, {kInf, kMax}, {-kInf, kMin},
      {-9223372036854775808.0, kMin},                 // -2^63 is a long
      {std::nan(""), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(whole_number(c.value), c.whole) << c.value;
}

TEST(DayNumbers, KnownDatesAndRoundTrip) {
  EXPECT_EQ(date_to_day("20000101"), 2451545);
  EXPECT_EQ(date_to_day("19000101"), 2415021);
  EXPECT_EQ(date_to_day("20260201"), 2461073);
  EXPECT_EQ(date_to_day("        "), 0);
  EXPECT_EQ(date_to_day("20230229"), 0);  // not a date
  EXPECT_EQ(date_to_day("2024022"), 0);
  EXPECT_EQ(day_to_date(2451545), "20000101");
  EXPECT_EQ(day_to_date(0), "        ");
  // The first and last days that have a date text, and day numbers beyond them.
  EXPECT_EQ(day_to_date(date_to_day("00010101")), "00010101");
  EXPECT_EQ(day_to_date(date_to_day("99991231")), "99991231");
  for (long day : {date_to_day("00010101") - 1, date_to_day("99991231") + 1, -5L,
                   std::numeric_limits<long>::max(), std::numeric_limits<long>::min()})
    EXPECT_EQ(day_to_date(day), "        ") << day;
  for (long day = date_to_day("18991225"); day < date_to_day("21010105"); day += 17)
    ASSERT_EQ(date_to_day(day_to_date(day)), day);
  EXPECT_TRUE(is_valid_date("20240229"));
  EXPECT_FALSE(is_valid_date("21000229"));
  EXPECT_FALSE(is_valid_date("20241301"));
}

}  // namespace
}  // namespace dbase

namespace dbase {
namespace {

// The reading of stored numbers must agree with the C library's to the last bit.
TEST(NumberText, ParseAgreesWithStrtodOnStoredNumbers) {
  std::mt19937 rng(5);
  for (int i = 0; i < 200000; ++i) {
    const int width = 1 + static_cast<int>(rng() % 24);
    const int decimals = static_cast<int>(rng() % 6);
    const double value = (static_cast<double>(rng()) * 4294967296.0 + rng()) / std::pow(10.0, rng() % 16) * (rng() % 2 ? 1 : -1);
    const std::string text = format_number(value, width, decimals);
    if (text[0] == '*') continue;
    ASSERT_EQ(parse_number(text), std::strtod(text.c_str(), nullptr)) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace dbase
