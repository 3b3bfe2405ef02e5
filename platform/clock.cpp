/*
 * Turns the local time into fixed-width date and time texts; the clock_ functions read the clock
 * and pass it to the pure date_text_of() and time_text_of().
 */
#include "platform/clock.h"

#include <cstdio>

namespace platform {
std::string date_text_of(const std::tm& t) {
  char buf[32];
  // std::tm counts years from 1900 and months from 0, so 127 and 3 give 2027 and 04.
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", (t.tm_year + 1900) % 10000, t.tm_mon + 1,
                t.tm_mday);
  return buf;
}

std::string time_text_of(const std::tm& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  return buf;
}

std::tm clock_now() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return t;
}

std::string clock_date_text() { return date_text_of(clock_now()); }
std::string clock_time_text() { return time_text_of(clock_now()); }

std::string date_ddmmyy(std::string_view d) {
  bool digits = d.size() == 8;
  for (char c : d) digits = digits && c >= '0' && c <= '9';
  if (!digits) return "  /  /  ";
  // The slashes at positions 2 and 5 stay; only the letters are overwritten.
  std::string out = "DD/MM/YY";
  out[0] = d[6];
  out[1] = d[7];
  out[3] = d[4];
  out[4] = d[5];
  out[6] = d[2];
  out[7] = d[3];
  return out;
}

}  // namespace platform
