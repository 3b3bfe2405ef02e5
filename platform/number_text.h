// Numbers as the windows show them.
#pragma once

#include <string>

namespace platform {

// The value right-aligned in `width` characters with `decimals` places after the point,
// rounded to the nearest last place; a value exactly half-way between two last places goes
// to the even one (2.125 -> "2.12", 2.375 -> "2.38"). A value whose text is wider than
// `width` (or that is not finite) is `width` asterisks. Never "-0": a negative value that
// rounds to zero shows as zero. A width of 0 or less gives "".
std::string format_fixed(double value, int width, int decimals);

}  // namespace platform
