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
// 5^0 to 5^18: 10^n is 5^n x 2^n, and 5^18 is below 2^42.
constexpr std::uint64_t kPow5[] = {1,           5,           25,           125,           625,
                                   3125,        15625,       78125,        390625,        1953125,
                                   9765625,     48828125,    244140625,    1220703125,    6103515625,
                                   30517578125, 152587890625, 762939453125, 3814697265625};
constexpr int kMaxDecimals = 18;
constexpr std::uint64_t kMaxUnits = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

bool is_blank(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\0') return false;
  return true;
}

}  // namespace

bool round_to_units(double value, int decimals, std::int64_t& units) {
  if (!std::isfinite(value)) return false;
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  if (value == 0) {
    units = 0;
    return true;
  }
  // |value| is mantissa x 2^(exponent - 53) exactly, with a 53-bit mantissa (fewer bits for
  // a subnormal), so |value| x 10^decimals is mantissa x 5^decimals x 2^shift: a product
  // below 2^95 and a power of two, which a 128-bit integer works out without a rounding.
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(value), &exponent);
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  const int shift = exponent - 53 + decimals;
  const unsigned __int128 product = static_cast<unsigned __int128>(mantissa) * kPow5[decimals];
  std::uint64_t whole;
  if (shift >= 0) {
    // A whole number already; beyond 63 bits it does not fit.
    if (shift >= 63 || (product >> (63 - shift)) != 0) return false;
    whole = static_cast<std::uint64_t>(product << shift);
  } else if (shift < -96) {
    whole = 0;  // below 2^-2: nearer 0 than 1
  } else {
    const int cut = -shift;
    const unsigned __int128 one = 1;
    const unsigned __int128 rest = product & ((one << cut) - 1);
    const unsigned __int128 half = one << (cut - 1);
    const unsigned __int128 below = product >> cut;
    if (below > kMaxUnits) return false;
    whole = static_cast<std::uint64_t>(below);
    if (rest > half || (rest == half && (whole & 1) != 0)) ++whole;
    if (whole > kMaxUnits) return false;
  }
  units = value < 0 ? -static_cast<std::int64_t>(whole) : static_cast<std::int64_t>(whole);
  return true;
}

double round_half_even(double value, int decimals) {
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  std::int64_t units = 0;
  // Not finite, or 2^63 units and more: the double's spacing there is far wider than a
  // last place, so the value is already the nearest double to its rounding.
  if (!round_to_units(value, decimals, units)) return value;
  constexpr std::int64_t kExact = std::int64_t{1} << 53;
  if (units > -kExact && units < kExact) {
    // Both exact doubles: the quotient is the double nearest units / 10^decimals.
    return static_cast<double>(units) / kPow10[decimals];
  }
  char text[48];
  std::snprintf(text, sizeof text, "%llde-%d", static_cast<long long>(units), decimals);
  return std::strtod(text, nullptr);  // correctly rounded where the quotient would not be
}

std::string format_number(double value, int width, int decimals) {
  if (width <= 0) return "";
  if (decimals < 0) decimals = 0;
  if (decimals > 15) decimals = 15;
  std::string text;
  std::int64_t units = 0;
  if (round_to_units(value, decimals, units)) {
    // The digits of the rounded value, from the last one back; no "-0.00".
    std::uint64_t u = units < 0 ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
    char buf[32];
    char* p = buf + sizeof buf;
    for (int i = 0; i < decimals; ++i, u /= 10) *--p = static_cast<char>('0' + u % 10);
    if (decimals > 0) *--p = '.';
    do {
      *--p = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u != 0);
    if (units < 0) *--p = '-';
    text.assign(p, buf + sizeof buf);
  } else if (std::isfinite(value)) {
    // So large that it has no fraction to round: the C library writes it exactly.
    char buf[400];
    const int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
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
