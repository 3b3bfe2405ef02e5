// The dates and amounts a statement's lines are written in.
#include <cctype>
#include <cstdio>
#include <string>

#include "tools/reconcile/statement.h"

namespace reconcile {
namespace {

bool all_digits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table; checked tests the month before it calls this.
int days_in_month(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

// The lengths are tested before std::stoi, which would throw on a number too long for an int. Day
// and month may have one digit, the year needs four and begins at 1900. 29/02/2024 passes,
// 29/02/2023 gives nullopt.
std::optional<long> checked(const std::string& d, const std::string& m, const std::string& y) {
  if (!all_digits(d) || !all_digits(m) || !all_digits(y) || d.size() > 2 || m.size() > 2 || y.size() != 4)
    return std::nullopt;
  const int day = std::stoi(d), month = std::stoi(m), year = std::stoi(y);
  if (year < 1900 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return std::nullopt;
  return day_number(year, month, day);
}

int month_of(const std::string& name) {
  static const char* kNames[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  if (name.size() != 3) return 0;
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (int i = 0; i < 12; ++i)
    if (lower == kNames[i]) return i + 1;
  return 0;
}

}  // namespace

std::string trim(const std::string& text) {
  std::size_t a = 0, b = text.size();
  while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
  return text.substr(a, b - a);
}

// Days from civil (proleptic Gregorian), 1970-01-01 being 0.
long day_number(int year, int month, int day) {
  // Counts years from March, so that the leap day falls at the end of one. 1 January 1970 becomes
  // year 1969 with era 4, yoe 369 and doy 306; doe is then 135080, and 4 * 146097 + 135080 -
  // 719468 is 0.
  const int y = year - (month <= 2 ? 1 : 0);
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153L * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Undoes day_number step by step: for 0, era is 4, doe 135080, yoe 369, doy 306 and mp 10, which
// gives 1970-01-01. Year, month and day are padded with zeros, so that a caller such as
// item_records can cut the text at fixed places.
std::string day_text(long z) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const long d = doy - (153 * mp + 2) / 5 + 1;
  const long m = mp < 10 ? mp + 3 : mp - 9;
  const long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  auto two = [](long n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
  std::string year = std::to_string(y);
  while (year.size() < 4) year = "0" + year;
  return year + "-" + two(m) + "-" + two(d);
}

std::optional<long> parse_date(const std::string& raw) {
  const std::string t = trim(raw);
  if (t.size() == 10 && t[2] == '/' && t[5] == '/') return checked(t.substr(0, 2), t.substr(3, 2), t.substr(6));
  if (t.size() == 10 && t[4] == '-' && t[7] == '-') return checked(t.substr(8), t.substr(5, 2), t.substr(0, 4));
  const std::size_t first = t.find(' '), second = t.rfind(' ');
  // Just three characters may stand between the first and the last blank: in "5 Mar 2024" the
  // blanks are at 1 and 5. Any further blank inside the date makes it fail here.
  if (first != std::string::npos && second == first + 4) {
    const int month = month_of(t.substr(first + 1, 3));
    if (month > 0) return checked(t.substr(0, first), std::to_string(month), t.substr(second + 1));
  }
  return std::nullopt;
}

std::optional<long long> parse_amount(const std::string& raw) {
  std::string t = trim(raw);
  int sign = 1;
  bool signed_by_text = false;
  // The mark comes off before the digits are looked at: "12.50 DR" sets sign to -1 and leaves
  // "12.50".
  if (t.size() > 2) {
    const std::string tail = t.substr(t.size() - 2);
    if (tail == "CR" || tail == "cr" || tail == "DR" || tail == "dr") {
      sign = (tail[0] == 'D' || tail[0] == 'd') ? -1 : 1;
      signed_by_text = true;
      t = trim(t.substr(0, t.size() - 2));
    }
  }
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    if (signed_by_text) return std::nullopt;  // "-12.00 DR" says its sign twice
    if (t[0] == '-') sign = -1;
    t = t.substr(1);
  }
  const std::size_t point = t.find('.');
  const std::string whole = t.substr(0, point);
  const std::string decimals = point == std::string::npos ? "" : t.substr(point + 1);
  // A point needs digits on both sides, so ".50" and "5." are refused.
  if (whole.empty() || decimals.size() > 2 || (point != std::string::npos && decimals.empty())) return std::nullopt;
  if (!decimals.empty() && !all_digits(decimals)) return std::nullopt;
  std::string digits;
  if (whole.find(',') != std::string::npos) {
    // Thousands separators: a first group of one to three digits, then groups of three.
    std::size_t at = 0;
    bool first_group = true;
    // The bound includes whole.size(), so that a comma at the end yields an empty group, which
    // all_digits refuses. "1,234" gives "1234"; "12,34" is refused for its group of two.
    while (at <= whole.size()) {
      const std::size_t comma = whole.find(',', at);
      const std::string group = whole.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
      if (!all_digits(group) || (first_group ? group.size() > 3 : group.size() != 3)) return std::nullopt;
      digits += group;
      first_group = false;
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
  } else {
    if (!all_digits(whole)) return std::nullopt;
    digits = whole;
  }
  // Fifteen digits times 100 stay below 10^17, well within long long.
  if (digits.size() > 15) return std::nullopt;
  long long pence = std::stoll(digits) * 100;
  // A single decimal counts tens of pence: "12.5" is 1250, while "12.05" is 1205.
  if (decimals.size() == 1) pence += (decimals[0] - '0') * 10;
  if (decimals.size() == 2) pence += std::stoll(decimals);
  return sign * pence;
}

std::string pence_text(long long pence) {
  const long long a = pence < 0 ? -pence : pence;
  char text[32];
  // The sign is written apart because -5 / 100 is 0 and would lose it; -5 comes out as "-0.05".
  std::snprintf(text, sizeof text, "%s%lld.%02lld", pence < 0 ? "-" : "", a / 100, a % 100);
  return text;
}

}  // namespace reconcile
