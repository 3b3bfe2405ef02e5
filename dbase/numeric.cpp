#include "dbase/numeric.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace dbase {
namespace {

constexpr double kPow10[] = {1,   1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                             1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};

bool is_blank(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\0') return false;
  return true;
}

}  // namespace

double round_half_even(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  if (decimals < 0) decimals = 0;
  if (decimals > 18) decimals = 18;
  const double scale = kPow10[decimals];
  const double scaled = value * scale;
  if (std::fabs(scaled) >= 9e15) return value;  // beyond exact integers: nothing to round
  const double floor_part = std::floor(scaled);
  const double diff = scaled - floor_part;
  // A decimal half (0.125, 2.675) rarely survives binary exactly: treat anything within a
  // few units of the last place of the double as exactly half-way.
  const double tolerance = 1e-9 * std::fmax(1.0, std::fabs(scaled)) * 1e-3;
  double rounded;
  if (std::fabs(diff - 0.5) <= tolerance)
    rounded = std::fmod(floor_part, 2.0) == 0 ? floor_part : floor_part + 1;
  else
    rounded = std::floor(scaled + 0.5);
  return rounded / scale;
}

std::string format_number(double value, int width, int decimals) {
  if (width <= 0) return "";
  if (decimals < 0) decimals = 0;
  if (decimals > 15) decimals = 15;
  std::string text;
  if (std::isfinite(value)) {
    double r = round_half_even(value, decimals);
    if (r == 0) r = 0;  // no "-0.00"
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, r);
    if (n > 0 && n < static_cast<int>(sizeof buf)) text.assign(buf, n);
  }
  if (text.empty() || static_cast<int>(text.size()) > width) return std::string(width, '*');
  return std::string(width - text.size(), ' ') + text;
}

double parse_number(std::string_view text) {
  // Blanks, a sign, blanks (dBASE right-aligns "-  1.50" that way), digits, a point, digits.
  // The reports read every amount of every record through here: two tight loops, and no
  // division for a zero or a whole number.
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end && (*p == ' ' || *p == '\0')) ++p;
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) {
    negative = *p++ == '-';
    while (p < end && *p == ' ') ++p;
  }
  const char* const start = p;
  std::uint64_t mantissa = 0;  // wraps past 19 digits, when it is not used
  int digits = 0, decimals = 0;
  for (; p < end && static_cast<unsigned char>(*p - '0') < 10; ++p, ++digits) mantissa = mantissa * 10 + (*p - '0');
  if (p < end && *p == '.') {
    for (++p; p < end && static_cast<unsigned char>(*p - '0') < 10; ++p, ++digits, ++decimals)
      mantissa = mantissa * 10 + (*p - '0');
  }
  if (digits == 0) return 0;
  double v;
  if (digits < 16) {
    // An exact integer divided by an exact power of ten: the correctly rounded value, as
    // strtod would give it.
    static constexpr double kScale[] = {1,   1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (mantissa == 0) return 0;
    v = decimals == 0 ? static_cast<double>(mantissa) : static_cast<double>(mantissa) / kScale[decimals];
  } else {
    // 16 digits or more (leading zeros included) may not be exact in a double.
    std::string clean(start, static_cast<std::size_t>(std::min<std::ptrdiff_t>(p - start, 40)));
    v = std::strtod(clean.c_str(), nullptr);
  }
  if (v == 0) return 0;
  return negative ? -v : v;
}

bool is_valid_date(std::string_view s) {
  if (s.size() != 8) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  const int y = (s[0] - '0') * 1000 + (s[1] - '0') * 100 + (s[2] - '0') * 10 + (s[3] - '0');
  const int m = (s[4] - '0') * 10 + (s[5] - '0');
  const int d = (s[6] - '0') * 10 + (s[7] - '0');
  if (y < 1 || m < 1 || m > 12 || d < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  const int last = kDays[m - 1] + (m == 2 && leap ? 1 : 0);
  return d <= last;
}

long date_to_day(std::string_view s) {
  if (is_blank(s) || !is_valid_date(s)) return 0;
  const long y = (s[0] - '0') * 1000 + (s[1] - '0') * 100 + (s[2] - '0') * 10 + (s[3] - '0');
  const long m = (s[4] - '0') * 10 + (s[5] - '0');
  const long d = (s[6] - '0') * 10 + (s[7] - '0');
  // Gregorian calendar to Julian day number.
  const long a = (14 - m) / 12;
  const long yy = y + 4800 - a;
  const long mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

long whole_number(double value) {
  // 2^63 exactly: every double below it converts, and LONG_MIN is -2^63 exactly.
  constexpr double kBeyond = 9223372036854775808.0;
  if (std::isnan(value)) return 0;
  if (value >= kBeyond) return std::numeric_limits<long>::max();
  if (value < -kBeyond) return std::numeric_limits<long>::min();
  return static_cast<long>(value);
}

std::string day_to_date(long day) {
  // The day numbers of 0001-01-01 and 9999-12-31: no CCYYMMDD text lies outside them, and the
  // arithmetic below would overflow far beyond them.
  constexpr long kFirstDay = 1721426, kLastDay = 5373484;
  if (day < kFirstDay || day > kLastDay) return std::string(8, ' ');
  const long a = day + 32044;
  const long b = (4 * a + 3) / 146097;
  const long c = a - 146097 * b / 4;
  const long d = (4 * c + 3) / 1461;
  const long e = c - 1461 * d / 4;
  const long m = (5 * e + 2) / 153;
  const long dd = e - (153 * m + 2) / 5 + 1;
  const long mm = m + 3 - 12 * (m / 10);
  const long yy = 100 * b + d - 4800 + m / 10;
  std::string text(8, '0');
  const auto put = [&text](int at, int digits, long v) {
    for (int i = at + digits - 1; i >= at; --i, v /= 10) text[i] = static_cast<char>('0' + v % 10);
  };
  put(0, 4, yy);
  put(4, 2, mm);
  put(6, 2, dd);
  return text;
}

}  // namespace dbase
