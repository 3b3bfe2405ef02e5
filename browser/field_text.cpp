/*
 * Converts between the data behind an entry field and the text the user sees and edits.
 * shown_text() builds that text from the data, edit_template() gives the rule for each of its
 * positions, and store_text() turns the edited text back into record bytes or a variable. Dates
 * pass through a picture both ways: date_through_picture() lays out a CCYYMMDD value and
 * date_of_text() reassembles one, using the text and value from before the edit to keep what the
 * picture does not show. Storing does not judge a date; date_valid() is a separate step.
 */
#include "browser/field_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>

#include "dbase/numeric.h"
#include "platform/number_text.h"

namespace browser::detail {
namespace {

constexpr std::string_view kPictureChars = "!9#ALNYXCMD";
constexpr std::string_view kDefaultDatePicture = "DD/MM/YY";
constexpr const char* kMonthNames[12] = {"January", "February", "March",     "April",
                                         "May",     "June",     "July",      "August",
                                         "September", "October", "November", "December"};

std::string_view date_picture_of(const EntryField& field) {
  return field.picture.empty() ? kDefaultDatePicture : std::string_view(field.picture);
}

// The characters of a variable or buffer, up to a zero byte, blank-padded to length.
std::string text_of_bytes(const char* bytes, int length) {
  std::string s(length, ' ');
  if (!bytes) return s;
  for (int i = 0; i < length && bytes[i] != '\0'; ++i) s[i] = bytes[i];
  return s;
}

bool is_blank(std::string_view s) {
  // Zero bytes count as blanks, so a zero-filled date variable is treated as an empty date.
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\0'; });
}

int count_of(std::string_view s, char c) { return static_cast<int>(std::count(s.begin(), s.end(), c)); }

// More than two M in the picture: the month is shown and typed as its name.
bool month_by_name(std::string_view picture) { return count_of(picture, 'M') > 2; }

int to_int(std::string_view digits) {
  int v = 0;
  // Any character that is not a digit counts as 0 but keeps its place: " 5" gives 5 and "5 " gives
  // 50.
  for (char c : digits) v = v * 10 + (c >= '0' && c <= '9' ? c - '0' : 0);
  return v;
}

// The month whose English name starts with the letters (either case); 0 for none.
int month_of_name(std::string_view letters) {
  std::string want;
  for (char c : letters)
    if (c != ' ') want.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (want.empty()) return 0;
  // The first match in calendar order wins, so "Ju" gives June and "Ma" gives March; "Jul" is
  // needed to reach July.
  for (int m = 0; m < 12; ++m) {
    std::string name = kMonthNames[m];
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name.compare(0, want.size(), want) == 0) return m + 1;
  }
  return 0;
}

// The characters of `text` under each of the picture's C, Y, M and D.
struct DateParts {
  std::string century, year, month, day;
};

// Pairs text and picture position by position: "25/12/47" under "DD/MM/YY" gives day "25", month
// "12", year "47" and an empty century.
DateParts parts_of(std::string_view text, std::string_view picture) {
  DateParts p;
  for (std::size_t i = 0; i < picture.size() && i < text.size(); ++i) {
    const char c = text[i];
    switch (picture[i]) {
      case 'C': p.century.push_back(c); break;
      case 'Y': p.year.push_back(c); break;
      case 'M': p.month.push_back(c); break;
      case 'D': p.day.push_back(c); break;
      default: break;
    }
  }
  return p;
}

template <typename T>
T clamp_whole(long long v) {
  // Out-of-range values stop at the limit of the type instead of wrapping: 40000 stored into 16
  // bits becomes 32767.
  return static_cast<T>(std::clamp<long long>(v, std::numeric_limits<T>::min(),
                                              std::numeric_limits<T>::max()));
}

void copy_into(char* bytes, std::string_view text, int length) {
  if (!bytes) return;
  // Writes exactly length bytes and no terminating zero; short text is padded with blanks and long
  // text cut.
  for (int i = 0; i < length; ++i) bytes[i] = i < static_cast<int>(text.size()) ? text[i] : ' ';
}

}  // namespace

bool is_picture_char(char c) { return c != kFree && kPictureChars.find(c) != std::string_view::npos; }

int point_place(const EntryField& field) {
  if (field.type != FieldType::kNumber && field.type != FieldType::kDouble) return -1;
  // No point is placed when the decimals would fill the whole length. Otherwise 8 columns with 2
  // decimals put it at index 5.
  if (field.decimals <= 0 || field.decimals >= field.length) return -1;
  return field.length - field.decimals - 1;
}

std::string date_value(const EntryField& field) {
  if (field.type != FieldType::kDate) return {};
  // Eight characters whatever field.length is, since that length counts the edited text and not
  // the CCYYMMDD value.
  return text_of_bytes(field.bytes(), 8);
}

std::string shown_text(const EntryField& field) {
  const int n = field.length;
  std::string s;
  switch (field.type) {
    case FieldType::kText:
      s = text_of_bytes(field.bytes(), n);
      for (int i = 0; i < n && i < static_cast<int>(field.picture.size()); ++i)
        if (is_literal(field.picture[i])) s[i] = field.picture[i];
      break;
    case FieldType::kNumber: {
      s = text_of_bytes(field.bytes(), n);
      const int p = point_place(field);
      // Set even when the data are blank, so an empty number of 8 columns with 2 decimals shows
      // only a point at index 5.
      if (p >= 0) s[p] = '.';
      break;
    }
    case FieldType::kDate:
      s = date_through_picture(date_value(field), date_picture_of(field));
      break;
    case FieldType::kLogical: {
      const bool yes_no = !field.picture.empty() && field.picture[0] != 'L';
      const bool truth = field.variable && *static_cast<const std::int16_t*>(field.variable) != 0;
      s.assign(1, yes_no ? (truth ? 'Y' : 'N') : (truth ? 'T' : 'F'));
      break;
    }
    case FieldType::kDouble:
      s = platform::format_fixed(field.variable ? *static_cast<const double*>(field.variable) : 0,
                                 n, field.decimals);
      break;
    case FieldType::kShort:
      s = platform::format_fixed(
          field.variable ? *static_cast<const std::int16_t*>(field.variable) : 0, n, 0);
      break;
    case FieldType::kLong:
      s = platform::format_fixed(
          field.variable ? *static_cast<const std::int32_t*>(field.variable) : 0, n, 0);
      break;
  }
  // A date text comes out as long as its picture, so it is padded or cut here to the field's
  // length.
  s.resize(n, ' ');
  return s;
}

std::string edit_template(const EntryField& field) {
  const int n = field.length;
  std::string t(n, kFree);
  std::string_view picture = field.picture;
  if (picture.empty()) {
    switch (field.type) {
      case FieldType::kDate: picture = kDefaultDatePicture; break;
      case FieldType::kLogical: picture = "L"; break;
      case FieldType::kNumber:
      case FieldType::kDouble:
      case FieldType::kShort: {
        t.assign(n, '#');
        const int p = point_place(field);
        // The point is a literal in the template, so the cursor skips it and digits cannot replace
        // it.
        if (p >= 0) t[p] = '.';
        return t;
      }
      default: return t;
    }
  }
  // Positions beyond a short picture stay kFree and admit any character; a picture longer than the
  // field is cut.
  for (int i = 0; i < n && i < static_cast<int>(picture.size()); ++i) t[i] = picture[i];
  return t;
}

// entry_text and entry_value matter only for a date. A null variable or null bytes leave nothing
// stored.
void store_text(const EntryField& field, std::string_view text, std::string_view entry_text,
                std::string_view entry_value, int current_year) {
  const int n = field.length;
  switch (field.type) {
    case FieldType::kText: copy_into(field.bytes(), text, n); break;
    case FieldType::kNumber:
      // The text is parsed and written anew, so the record gets the field's own number layout and
      // not the characters as typed.
      copy_into(field.bytes(), dbase::format_number(dbase::parse_number(text), n, field.decimals), n);
      break;
    case FieldType::kDate:
      copy_into(field.bytes(),
                date_of_text(text, date_picture_of(field), entry_text, entry_value, current_year), 8);
      break;
    case FieldType::kLogical:
      if (field.variable) {
        const char c = text.empty() ? ' ' : text[0];
        *static_cast<std::int16_t*>(field.variable) = (c == 'Y' || c == 'y' || c == 'T' || c == 't');
      }
      break;
    case FieldType::kDouble:
      if (field.variable) *static_cast<double*>(field.variable) = dbase::parse_number(text);
      break;
    case FieldType::kShort:
      if (field.variable)
        *static_cast<std::int16_t*>(field.variable) =
            clamp_whole<std::int16_t>(whole_of_text(text.substr(0, std::min<std::size_t>(n, text.size()))));
      break;
    case FieldType::kLong:
      if (field.variable)
        *static_cast<std::int32_t*>(field.variable) = clamp_whole<std::int32_t>(whole_of_text(text));
      break;
  }
}

int year_of_two_digits(int yy, int current_year) {
  const int first = current_year - 79;
  // The remainder of a negative number is negative in C++, hence the added 100. With current year
  // 2026, first is 1947: for 46, -1901 % 100 is -1, which becomes 99 and gives 2046.
  return first + ((yy - first) % 100 + 100) % 100;
}

std::string date_of_text(std::string_view text, std::string_view picture,
                         std::string_view entry_text, std::string_view entry_value,
                         int current_year) {
  // Must come before the parsing, which would lose parts the picture leaves out: 20260315 under
  // "MM/YY" shows "03/26" and would come back as 20260301.
  if (text == entry_text && entry_value.size() == 8) return std::string(entry_value);
  const DateParts p = parts_of(text, picture);
  const std::string all = p.century + p.year + p.month + p.day;
  // Only digits count here, so a text holding nothing but a month name also gives a blank date.
  if (std::none_of(all.begin(), all.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::string(8, ' ');
  const int day = p.day.empty() ? 1 : to_int(p.day);
  // A part missing from the picture defaults to 1, while a month name that matches nothing gives
  // month 00.
  const int month = p.month.empty() ? 1 : month_by_name(picture) ? month_of_name(p.month) : to_int(p.month);
  int year = 0;
  if (!p.century.empty()) {
    year = to_int(p.century) * 100 + (p.year.empty() ? 1 : to_int(p.year) % 100);
  } else if (p.year.size() > 2) {
    year = to_int(p.year);
  } else {
    const int yy = p.year.empty() ? 1 : to_int(p.year);
    const DateParts was = parts_of(entry_text, picture);
    // Keeps the century when only day or month was edited: 19250310 with its day changed to 11
    // stays in 1925, where the hundred-year window of 2026 would give 2025.
    const bool kept = !p.year.empty() && p.year == was.year && dbase::is_valid_date(entry_value);
    year = kept ? to_int(entry_value.substr(0, 2)) * 100 + yy : year_of_two_digits(yy, current_year);
  }
  char out[16];
  // The limits hold each number to its columns, so the result has exactly 8 characters. An
  // impossible day such as 45 passes through unchanged for date_valid() to judge.
  std::snprintf(out, sizeof out, "%04d%02d%02d", std::clamp(year, 0, 9999), std::clamp(month, 0, 99),
                std::clamp(day, 0, 99));
  return out;
}

std::string date_through_picture(std::string_view value, std::string_view picture) {
  std::string s(picture);
  const bool blank = is_blank(value) || value.size() < 8;
  // Three or more Y without a C draw on all four year digits; otherwise Y shows the last two and C
  // supplies the century.
  const bool full_year = count_of(picture, 'C') == 0 && count_of(picture, 'Y') > 2;
  const std::string_view year = full_year ? value.substr(0, std::min<std::size_t>(4, value.size()))
                                          : value.substr(std::min<std::size_t>(2, value.size()), 2);
  const int years = count_of(picture, 'Y');
  int c = 0, y = 0, m = 0, d = 0;
  // The blank test also covers values under 8 characters, for which substr(4, 2) could throw.
  const int month = blank ? 0 : to_int(value.substr(4, 2));
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char pc = picture[i];
    if (pc != 'C' && pc != 'Y' && pc != 'M' && pc != 'D') continue;
    if (blank) {
      s[i] = ' ';
      continue;
    }
    char out = ' ';
    if (pc == 'C') {
      out = c < 2 ? value[c] : ' ';
      ++c;
    } else if (pc == 'Y') {
      // Aligns the year digits to the right of the Y positions: for 1947, "YYY" shows "947" and a
      // single "Y" shows "7".
      const int at = static_cast<int>(year.size()) - years + y++;
      out = at >= 0 && at < static_cast<int>(year.size()) ? year[at] : ' ';
    } else if (pc == 'M' && month_by_name(picture)) {
      // Position within this run of M.
      std::size_t run_start = i;
      while (run_start > 0 && picture[run_start - 1] == 'M') --run_start;
      const std::size_t k = i - run_start;
      const char* name = month >= 1 && month <= 12 ? kMonthNames[month - 1] : "";
      // A run of M takes the name from its first letter: "MMM" shows "Mar" for March. Positions
      // past the end of the name, and months outside 1 to 12, show blanks.
      out = k < std::strlen(name) ? name[k] : ' ';
    } else if (pc == 'M') {
      out = m < 2 ? value[4 + m] : ' ';
      ++m;
    } else {
      out = d < 2 ? value[6 + d] : ' ';
      ++d;
    }
    s[i] = out;
  }
  return s;
}

bool date_valid(std::string_view ccyymmdd) {
  // An empty date is legal, so the user can leave a date field blank.
  return is_blank(ccyymmdd) || dbase::is_valid_date(ccyymmdd);
}

double number_of_text(std::string_view text) { return dbase::parse_number(text); }

long long whole_of_text(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  // Accepts a single sign after the blanks and steps past it; parsing then ends at the first
  // character that is not a digit, so " -12x" gives -12 and a text without digits gives 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long v = 0;
  // Below this cap one more digit cannot overflow a long long. Further digits are dropped, but the
  // value is by then far beyond 32 bits, so clamp_whole() still yields the limit of the target
  // type.
  constexpr long long kCap = std::numeric_limits<long long>::max() / 10 - 10;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    if (v < kCap) v = v * 10 + (text[i] - '0');
  return negative ? -v : v;
}

}  // namespace browser::detail
