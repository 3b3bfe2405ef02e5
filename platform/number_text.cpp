#include "platform/number_text.h"

#include <cmath>
#include <cstdio>

namespace platform {
namespace {

constexpr int kMaxDecimals = 15;

// Rounds value * 10^decimals to a whole number, half to even. A decimal half such as 0.125
// seldom survives the conversion to binary exactly, so a fraction within a few units of the
// double's last place of .5 counts as exactly half-way.
double scaled_round_half_even(double value, int decimals) {
  const double scaled = value * std::pow(10.0, decimals);
  if (std::fabs(scaled) >= 9e15) return std::nearbyint(scaled);  // no fraction left
  const double floor_part = std::floor(scaled);
  const double fraction = scaled - floor_part;
  const double tolerance = 1e-12 * std::fmax(1.0, std::fabs(scaled));
  if (std::fabs(fraction - 0.5) <= tolerance)
    return std::fmod(floor_part, 2.0) == 0 ? floor_part : floor_part + 1;
  return std::floor(scaled + 0.5);
}

}  // namespace

std::string format_fixed(double value, int width, int decimals) {
  if (width <= 0) return "";
  if (decimals < 0) decimals = 0;
  if (decimals > kMaxDecimals) decimals = kMaxDecimals;
  if (!std::isfinite(value)) return std::string(width, '*');
  double rounded = scaled_round_half_even(value, decimals) / std::pow(10.0, decimals);
  if (rounded == 0) rounded = 0;  // turns -0 into 0
  char buf[400];
  const int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, rounded);
  if (n <= 0 || n >= static_cast<int>(sizeof buf) || n > width) return std::string(width, '*');
  return std::string(width - n, ' ') + std::string(buf, n);
}

}  // namespace platform
