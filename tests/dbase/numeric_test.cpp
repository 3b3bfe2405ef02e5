#include "dbase/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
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
      {2.675, 8, 2, "    2.68"},   // decimal halves count as halves, though not exact in binary
      {1.005, 8, 2, "    1.00"},
      {0.015, 8, 2, "    0.02"},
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
