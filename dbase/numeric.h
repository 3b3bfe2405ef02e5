// Numbers and dates as dBASE III stores them in record text.
#pragma once

#include <string>
#include <string_view>

namespace dbase {

// Right-aligned text of value in width characters with decimals places, rounded to the
// nearest last place; a value exactly half-way goes to the even digit (0.125 -> "0.12",
// 0.375 -> "0.38"). A value that does not fit is width asterisks.
std::string format_number(double value, int width, int decimals);

// Rounds to decimals places by the same rule as format_number.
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
