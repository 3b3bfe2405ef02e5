// The number, integer and date formats of the reports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "dbase/numeric.h"
#include "reports/report_formats.h"

namespace reports {
namespace {

struct AmountCase {
  double value;
  int width, decimals;
  const char* text;
};

TEST(AmountFormat, WidthsTenAndNine) {
  const AmountCase kCases[] = {
      {234.5, 10, 2, "    234.50"},    {-5.25, 10, 2, "     -5.25"},    {0, 10, 2, "      0.00"},
      {0.5, 10, 2, "      0.50"},      {-0.5, 10, 2, "     -0.50"},    {0.05, 10, 2, "      0.05"},
      {-0.05, 9, 2, "    -0.05"},      {9999999.99, 10, 2, "9999999.99"}, {10000000, 10, 2, "**********"},
      {12345678, 10, 2, "**********"}, {-999999.99, 10, 2, "-999999.99"}, {-1000000, 10, 2, "**********"},
      {-1234567, 10, 2, "**********"}, {999999.99, 9, 2, "999999.99"},  {1000000, 9, 2, "*********"},
      {-99999.99, 9, 2, "-99999.99"},  {-100000, 9, 2, "*********"},    {17.5, 9, 2, "    17.50"},
      // Rounded to the hundredth, an exact half to the even one, as amounts are stored.
      // The double's exact value is rounded: those of 2.675, 9999999.995 and 1.005 lie below
      // the half; 9999999.996 rounds up to eight integer digits.
      {0.125, 10, 2, "      0.12"},  {0.375, 10, 2, "      0.38"},  {2.675, 10, 2, "      2.67"},
      {-0.125, 10, 2, "     -0.12"}, {9999999.995, 10, 2, "9999999.99"}, {1.005, 10, 2, "      1.00"},
      {9999999.996, 10, 2, "**********"},
      // A value that rounds to zero is not negative.
      {-0.001, 10, 2, "      0.00"}, {-0.004, 9, 2, "     0.00"},
      // Sums of many amounts are not exact in binary, yet show their hundredths.
      {0.1 + 0.2, 10, 2, "      0.30"}, {100.0 - 30.0 - 0.01 * 3, 10, 2, "     69.97"},
      // Other widths and decimals.
      {5, 4, 0, "   5"}, {-5, 2, 0, "-5"}, {-15, 2, 0, "**"}, {3.14159, 8, 3, "   3.142"},
      {1.5, 3, 2, "***"}, {0.5, 4, 2, "0.50"}, {-0.5, 4, 2, "****"},
  };
  for (const AmountCase& c : kCases) {
    EXPECT_EQ(amount_text(c.value, c.width, c.decimals), c.text)
        << c.value << " in " << c.width << "." << c.decimals;
  }
}

// An amount already in hundredths (or other units) is written as format_amount writes the
// value it stands for.
TEST(AmountFormat, UnitsAreWrittenAsTheValueTheyStandFor) {
  const struct {
    std::int64_t units;
    int width, decimals;
    const char* text;
  } kCases[] = {
      {23450, 10, 2, "    234.50"}, {-525, 10, 2, "     -5.25"}, {0, 10, 2, "      0.00"},
      {5, 9, 2, "     0.05"},      {-5, 9, 2, "    -0.05"},    {999999999, 10, 2, "9999999.99"},
      {1000000000, 10, 2, "**********"}, {-99999999, 10, 2, "-999999.99"}, {-100000000, 10, 2, "**********"},
      {99999999, 9, 2, "999999.99"}, {100000000, 9, 2, "*********"}, {50, 4, 2, "0.50"}, {-50, 4, 2, "****"},
      {5, 4, 0, "   5"},           {3142, 8, 3, "   3.142"},    {150, 3, 2, "***"},
      {std::numeric_limits<std::int64_t>::max(), 10, 2, "**********"},
      {std::numeric_limits<std::int64_t>::min(), 10, 2, "**********"},
      {std::numeric_limits<std::int64_t>::min(), 30, 2, "         -92233720368547758.08"},
  };
  for (const auto& c : kCases) EXPECT_EQ(units_text(c.units, c.width, c.decimals), c.text) << c.units;
  for (const double value : {0.0, 0.01, -0.01, 117.5, -5.25, 99999.99, 1234567.89, -999999.99, 0.125, 2.675}) {
    std::int64_t units = 0;
    ASSERT_TRUE(dbase::round_to_units(value, 2, units));
    for (const int width : {4, 9, 10, 12})
      EXPECT_EQ(units_text(units, width, 2), amount_text(value, width, 2)) << value << " in " << width;
  }
  EXPECT_EQ(units_text(5, 0, 2), "");
}

// Hundredths in every width the reports might use, at the edges of each count of digits,
// against the figure worked out here: the sign, the whole part, the point and two digits,
// right-aligned, or asterisks when that is wider than the width.
TEST(AmountFormat, HundredthsAtTheEdgesOfEveryWidth) {
  std::vector<std::int64_t> values = {0, std::numeric_limits<std::int64_t>::max(),
                                      std::numeric_limits<std::int64_t>::min()};
  for (std::int64_t p = 1; p <= 1000000000000000000; p *= 10)
    for (const std::int64_t v : {p - 1, p, p + 1, 5 * p}) values.insert(values.end(), {v, -v});
  for (const std::int64_t v : values) {
    const unsigned long long u = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    const std::string fraction = std::to_string(u % 100);
    const std::string figure = (v < 0 ? "-" : "") + std::to_string(u / 100) + "." + (u % 100 < 10 ? "0" : "") + fraction;
    for (int width = 1; width <= 24; ++width) {
      const std::size_t w = static_cast<std::size_t>(width);
      const std::string expected = figure.size() <= w ? std::string(w - figure.size(), ' ') + figure : std::string(w, '*');
      EXPECT_EQ(units_text(v, width, 2), expected) << v << " in " << width;
    }
  }
}

TEST(AmountFormat, NotANumberAndInfinityAreAsterisks) {
  EXPECT_EQ(amount_text(std::numeric_limits<double>::quiet_NaN(), 10, 2), "**********");
  EXPECT_EQ(amount_text(std::numeric_limits<double>::infinity(), 9, 2), "*********");
  EXPECT_EQ(amount_text(-std::numeric_limits<double>::infinity(), 10, 2), "**********");
  EXPECT_EQ(amount_text(1e300, 10, 2), "**********");
  EXPECT_EQ(amount_text(5, 0, 2), "");
}

TEST(IntegerFormat, RightAlignedWithItsSignOrAsterisks) {
  const struct {
    long value;
    int width;
    const char* text;
  } kCases[] = {
      {3, 3, "  3"},   {999, 3, "999"},   {1000, 3, "***"}, {0, 3, "  0"},   {-5, 3, " -5"},
      {-99, 3, "-99"}, {-100, 3, "***"},  {12, 2, "12"},    {7, 1, "7"},     {-1, 1, "*"},
      {std::numeric_limits<long>::min(), 20, "-9223372036854775808"},
      {42, 0, ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(integer_text(c.value, c.width), c.text) << c.value;
}

TEST(DateFormat, Pictures) {
  const struct {
    const char* stored;
    DatePicture picture;
    const char* text;
  } kCases[] = {
      {"19930305", DatePicture::kDayMonthNameYear, "05 Mar 93"},
      {"19930305", DatePicture::kDayMonthYear, "05/03/93"},
      {"20260101", DatePicture::kDayMonthNameYear, "01 Jan 26"},
      {"20261231", DatePicture::kDayMonthNameYear, "31 Dec 26"},
      {"20000229", DatePicture::kDayMonthNameYear, "29 Feb 00"},
      {"        ", DatePicture::kDayMonthNameYear, "         "},
      {"        ", DatePicture::kDayMonthYear, "        "},
      {"", DatePicture::kDayMonthNameYear, "         "},
      {"2026 101", DatePicture::kDayMonthYear, "        "},
      {"20261305", DatePicture::kDayMonthNameYear, "05 ??? 26"},
      {"20260005", DatePicture::kDayMonthNameYear, "05 ??? 26"},
      {"20261305", DatePicture::kDayMonthYear, "05/13/26"},
  };
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (const auto& c : kCases) EXPECT_EQ(date_text(c.stored, c.picture), c.text) << c.stored;
  for (int m = 1; m <= 12; ++m) {
    const std::string stored = "2025" + std::string(m < 10 ? "0" : "") + std::to_string(m) + "17";
    EXPECT_EQ(date_text(stored, DatePicture::kDayMonthNameYear), std::string("17 ") + months[m - 1] + " 25");
  }
}

}  // namespace
}  // namespace reports
