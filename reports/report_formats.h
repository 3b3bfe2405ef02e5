// How reports write numbers and dates: the one place where an amount, a whole number or a
// date becomes report text.
//
// Each formatter has two faces: one that fills a caller's buffer (the reports call it for
// every line, so it allocates nothing) and one that returns a string (for tests and the
// occasional caller). Widths are capped at kMaxFormatWidth.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace reports {

constexpr int kMaxFormatWidth = 64;

// An amount in exactly `width` characters: the value rounded to `decimals` places (an exact
// half to the even last place, as amounts are stored), the decimal point at position
// width - decimals - 1 from the left, `decimals` digits after it, the integer part
// right-aligned before the point with blanks to its left, a single "0" when the integer part
// is zero, and "-" immediately left of the first digit of a negative value. A value that
// rounds to zero is never negative. When the integer digits (with the "-" of a negative
// value) do not fit in the width - decimals - 1 positions, the field is `width` asterisks.
// With decimals 0 there is no point and the whole width holds the integer part.
//   format_amount(234.5, 10, 2)  "    234.50"      format_amount(-5.25, 10, 2)  "     -5.25"
//   format_amount(12345678, 10, 2) "**********"    format_amount(-1234567, 10, 2) "**********"
// Returns the number of characters written (width, or 0 when width < 1).
int format_amount(char* out, double value, int width, int decimals);
std::string amount_text(double value, int width, int decimals);
// The same format of a number already rounded: `units` of 10^-decimals (hundredths with
// decimals 2). format_amount(value) is format_units of value rounded by the engine's rule.
int format_units(char* out, std::int64_t units, int width, int decimals);
std::string units_text(std::int64_t units, int width, int decimals);
// format_units(out, units, width, 2) where the `width` characters at out are blanks already
// (a line being set in one pass): only what is not a blank is written.
void format_hundredths_on_blanks(char* out, std::int64_t units, int width);

// A whole number right-aligned in `width` characters, blanks to its left and "-" immediately
// left of its digits; `width` asterisks when it does not fit. Returns the characters written.
int format_integer(char* out, long value, int width);
std::string integer_text(long value, int width);

// Pictures for a date held as its stored digits CCYYMMDD.
enum class DatePicture {
  kDayMonthYear,    // "DD/MM/YY": 8 characters
  kDayMonthNameYear // "DD MMM YY": day, blank, Jan .. Dec, blank, two-digit year: 9 characters
};

// The date in the picture, from its digits as they stand. A date that is not eight digits
// (an empty date) gives blanks of the picture's length; in "DD MMM YY" a month outside 1 to
// 12 shows as "???".
// Returns the characters written.
int format_date(char* out, std::string_view ccyymmdd, DatePicture picture);
std::string date_text(std::string_view ccyymmdd, DatePicture picture);

}  // namespace reports
