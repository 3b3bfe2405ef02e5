/*
 * Turns amounts, whole numbers and stored dates into text of a fixed width. An amount is first
 * rounded to an integer count of its smallest unit, and from there on only integer arithmetic is
 * used, so no digit depends on floating point. Digits are produced from the right, then the sign
 * and blanks are put to their left; a number too wide for its field becomes asterisks. Two
 * decimals in the usual widths take a faster path that gives the same text. The buffer functions
 * add no terminating zero and return the length, which the string versions use.
 */
#include "reports/report_formats.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "dbase/numeric.h"

namespace reports {
namespace {

constexpr int kMaxDecimals = 9;
// Indexed by the number of decimals, so it needs an entry for each value from 0 to kMaxDecimals.
constexpr double kPow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
constexpr const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";

int clamp_width(int width) { return width > kMaxFormatWidth ? kMaxFormatWidth : width; }

int stars(char* out, int width) {
  std::memset(out, '*', static_cast<std::size_t>(width));
  return width;
}

// Writes the digits of u right-aligned to end just before `end`, at least `min_digits` of
// them (zeros in front); returns where they begin.
char* digits_before(char* end, unsigned long long u, int min_digits) {
  int n = 0;
  // The body runs at least once, so 0 still gives one digit; 5 with min_digits 3 gives "005".
  do {
    *--end = static_cast<char>('0' + u % 10);
    u /= 10;
    ++n;
  } while (u != 0 || n < min_digits);
  return end;
}

// Right-aligns [first, last) in width characters of out, with "-" before it when negative;
// asterisks when it does not fit in `room` characters.
int place(char* out, int width, int room, const char* first, const char* last, bool negative) {
  const int length = static_cast<int>(last - first) + (negative ? 1 : 0);
  // For width 10 and 2 decimals room is 7 and fraction 3. 12345678.00 has 11 characters, 8 of them
  // before the point, which is more than 7, so the field becomes asterisks.
  const int fraction = width - room;  // the point and the decimals, already in [first, last)
  if (length - fraction > room || length > width) return stars(out, width);
  const int pad = width - length;
  std::memset(out, ' ', static_cast<std::size_t>(pad));
  if (negative) out[pad] = '-';
  std::memcpy(out + pad + (negative ? 1 : 0), first, static_cast<std::size_t>(last - first));
  return width;
}

}  // namespace

int format_amount(char* out, double value, int width, int decimals) {
  if (width < 1) return 0;
  width = clamp_width(width);
  if (decimals < 0) decimals = 0;
  if (decimals > kMaxDecimals) decimals = kMaxDecimals;
  std::int64_t units = 0;
  // Infinity, not-a-number and a value whose rounding does not succeed have no units to print and
  // show as asterisks.
  if (!std::isfinite(value) || !dbase::round_to_units(value, decimals, units)) return stars(out, width);
  return format_units(out, units, width, decimals);
}

namespace {

// The two digits of n stand at offset 2 * n: 57 is at 114 and 115.
constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// format_units with two decimals in a width of 4 to 20, the reports' every amount: the digits
// written from the right straight into out, two at a time; the blanks to their left only when
// out does not hold them already.
int hundredths_in(char* out, std::int64_t units, int width, bool on_blanks) {
  // The magnitude is taken in unsigned arithmetic because the lowest 64-bit value has no positive
  // counterpart; negating it as signed would overflow. For -525 in width 10, "25" goes to places 8
  // and 9, the point to 7, "5" to 6, "-" to 5, and blanks fill 0 to 4.
  const bool negative = units < 0;
  unsigned long long u = negative ? 0ULL - static_cast<unsigned long long>(units)
                                  : static_cast<unsigned long long>(units);
  char* p = out + width;
  std::memcpy(p -= 2, kPairs + 2 * (u % 100), 2);
  *--p = '.';
  u /= 100;
  // The places before the point: width - 3 of them for the digits and the sign.
  while (u >= 100 && p - out >= 2) {
    std::memcpy(p -= 2, kPairs + 2 * (u % 100), 2);
    u /= 100;
  }
  if (u >= 10 && p - out >= 2) {
    std::memcpy(p -= 2, kPairs + 2 * u, 2);
    u = 0;
  } else if (u < 10 && p > out) {
    *--p = static_cast<char>('0' + u);
    u = 0;
  }
  // Digits left over, or no place for the sign, mean the amount does not fit. In width 10,
  // 1234567.00 fills the field exactly, so its negative becomes asterisks. They cover the whole
  // width and so overwrite the digits already set.
  if (u != 0 || (negative && p == out)) return stars(out, width);
  if (negative) *--p = '-';
  // When on_blanks is true the caller vouches for the blanks; older text there would stay beside
  // the number.
  if (!on_blanks) std::memset(out, ' ', static_cast<std::size_t>(p - out));
  return width;
}

}  // namespace

int format_units(char* out, std::int64_t units, int width, int decimals) {
  // Width 4 is the least that holds "0.00"; other widths and decimals take the general path below.
  if (decimals == 2 && width >= 4 && width <= 20) return hundredths_in(out, units, width, false);
  if (width < 1) return 0;
  width = clamp_width(width);
  if (decimals < 0) decimals = 0;
  if (decimals > kMaxDecimals) decimals = kMaxDecimals;
  const int room = decimals > 0 ? width - decimals - 1 : width;  // places before the point
  // At least one digit must stand before the point: width 3 with 2 decimals leaves no place and
  // gives "***".
  if (room < 1) return stars(out, width);
  const bool negative = units < 0;
  unsigned long long u = negative ? 0ULL - static_cast<unsigned long long>(units)
                                  : static_cast<unsigned long long>(units);
  char text[48];
  char* end = text + sizeof text;
  char* first = end;
  if (decimals > 0) {
    const unsigned long long scale = static_cast<unsigned long long>(kPow10[decimals]);
    // The decimals keep their leading zeros: 1005 units with 3 decimals split into 1 and 5, and
    // give "1.005".
    first = digits_before(end, u % scale, decimals);
    *--first = '.';
    u /= scale;
  }
  first = digits_before(first, u, 1);
  return place(out, width, room, first, end, negative);
}

void format_hundredths_on_blanks(char* out, std::int64_t units, int width) {
  if (width >= 4 && width <= 20) hundredths_in(out, units, width, true);
  else format_units(out, units, width, 2);
}

std::string units_text(std::int64_t units, int width, int decimals) {
  // Large enough for any width asked, since the formatter caps the width at this size and returns
  // the capped length.
  char out[kMaxFormatWidth];
  return std::string(out, static_cast<std::size_t>(format_units(out, units, width, decimals)));
}

std::string amount_text(double value, int width, int decimals) {
  char out[kMaxFormatWidth];
  return std::string(out, static_cast<std::size_t>(format_amount(out, value, width, decimals)));
}

int format_integer(char* out, long value, int width) {
  if (width < 1) return 0;
  width = clamp_width(width);
  const bool negative = value < 0;
  const unsigned long long u = negative ? 0ULL - static_cast<unsigned long long>(value)
                                        : static_cast<unsigned long long>(value);
  char text[32];
  char* end = text + sizeof text;
  // With room equal to width there is no fraction, so the digits and sign may use the whole field.
  return place(out, width, width, digits_before(end, u, 1), end, negative);
}

std::string integer_text(long value, int width) {
  char out[kMaxFormatWidth];
  return std::string(out, static_cast<std::size_t>(format_integer(out, value, width)));
}

int format_date(char* out, std::string_view d, DatePicture picture) {
  const int length = picture == DatePicture::kDayMonthYear ? 8 : 9;
  bool digits = d.size() == 8;
  // One character that is not a digit makes the whole date blank, at full length, so whatever
  // follows on the line keeps its column.
  for (std::size_t i = 0; digits && i < d.size(); ++i) digits = d[i] >= '0' && d[i] <= '9';
  if (!digits) {
    std::memset(out, ' ', static_cast<std::size_t>(length));
    return length;
  }
  const int month = (d[4] - '0') * 10 + (d[5] - '0');
  // Guards the index into kMonths: month 03 starts at (3 - 1) * 3 = 6, "Mar", while 00 or 13 would
  // read outside the names. The numeric picture copies the month digits unchecked.
  const bool known = month >= 1 && month <= 12;
  out[0] = d[6];
  out[1] = d[7];
  if (picture == DatePicture::kDayMonthYear) {
    out[2] = '/';
    out[3] = d[4];
    out[4] = d[5];
    out[5] = '/';
  } else {
    out[2] = ' ';
    std::memcpy(out + 3, known ? kMonths + (month - 1) * 3 : "???", 3);
    out[6] = ' ';
  }
  // The year goes in the last two places of either picture, without its century: 20240315 gives
  // "15/03/24" or "15 Mar 24".
  out[length - 2] = d[2];
  out[length - 1] = d[3];
  return length;
}

std::string date_text(std::string_view ccyymmdd, DatePicture picture) {
  char out[9];
  return std::string(out, static_cast<std::size_t>(format_date(out, ccyymmdd, picture)));
}

}  // namespace reports
