// Today's date and the time of day from the system clock (local time), as the screens show
// them. The libc clock is read on every call, so a clock faked for the process (faketime)
// is what the screens show.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace platform {

std::tm clock_now();            // the local time now
std::string clock_date_text();  // today as the dBASE date text CCYYMMDD
std::string clock_time_text();  // now as hh:mm:ss, 24-hour clock, leading zeros

// The same texts for a given broken-down time (pure).
std::string date_text_of(const std::tm& t);
std::string time_text_of(const std::tm& t);

// A CCYYMMDD text in the picture "DD/MM/YY": day, month and the last two digits of the
// year with slashes between them. A text that is not eight digits (a blank date) shows as
// blanks with the slashes in place, "  /  /  ".
std::string date_ddmmyy(std::string_view ccyymmdd);

}  // namespace platform
