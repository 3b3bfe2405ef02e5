// Numbers and dates as dBASE III stores them in record text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dbase {

// Numbers are rounded as the double holds them: the exact binary value, not the decimal it
// was typed or printed as. A value is half-way between two last places only when the double
// is exactly so: 0.125 and 0.375 are, and go to the even digit ("0.12", "0.38"); the double
// of 2.675 is 2.67499999999999982..., below the half, and rounds down to 2.67; 1.00 x 17.5 / 100
// is the double 0.17499999999999998889..., which rounds to 0.17.

// value x 10^decimals (decimals 0 to 18), rounded by that rule to a whole number. False, with
// units untouched, when value is not finite or the whole number is beyond a 64-bit integer
// (and then value has no fraction at that many decimals that a double could show).
[[nodiscard]] bool round_to_units(double value, int decimals, std::int64_t& units);

// Right-aligned text of value in width characters with decimals places, rounded by the rule
// above. A value that does not fit is width asterisks; "-0.00" is written "0.00".
std::string format_number(double value, int width, int decimals);

// The double nearest to value rounded to decimals places by the same rule: the number that
// format_number writes, as parse_number reads it back.
double round_half_even(double value, int decimals);

// Reads leading blanks, an optional sign, digits and an optional decimal part; anything
// after that is ignored. Blank (or no number) reads as 0.
double parse_number(std::string_view text);

// Day number (Julian day: 2000-01-01 is 2451545) of a CCYYMMDD text; 0 for a blank or
// invalid date.
long date_to_day(std::string_view ccyymmdd);

// CCYYMMDD of a day number; eight blanks for 0 or less.
std::string day_to_date(long day);

// A number as a whole number, cut towards zero: beyond the range of long it is the nearest
// end of that range, and not a number at all is 0 (a plain conversion would be undefined).
long whole_number(double value);

// True when text is eight digits naming a real calendar date.
bool is_valid_date(std::string_view ccyymmdd);

}  // namespace dbase
