// Date fields: typed through "DD/MM/YY", checked when left, the two-digit year window, and
// stored dates that the cursor only passes through.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/field_model.h"
#include "browser/field_text.h"
#include "key_script.h"

namespace browser::testing {
namespace {

using namespace platform;
using detail::EntryField;
using detail::FieldType;

// The field keeps the caller's pointer, and the read edits that buffer in place, so the buffer
// must outlive the read. Length and width both come from the picture, separators included: 8 for
// DD/MM/YY, 10 for DD/MM/CCYY.
EntryField date_field(char* ccyymmdd, std::string picture = "DD/MM/YY") {
  EntryField f;
  f.type = FieldType::kDate;
  f.variable = ccyymmdd;
  f.picture = std::move(picture);
  f.length = f.width = static_cast<int>(f.picture.size());
  return f;
}

struct DateCase {
  const char* name;
  // Exactly eight characters, eight spaces for a blank date: the test copies nine bytes, the last
  // being the terminating null.
  const char* stored;  // before the read
  std::vector<int> keys;
  // A refused date is still in the buffer when the read is then abandoned: 290225 and Esc leave
  // 20250229.
  const char* want;    // stored after it
  int illegal;         // " Illegal Date: " boxes
  // Also kKeyEnter when the last digit fills the field, though no Enter is among the keys.
  int result;          // key that ended the read
};

// Typed digits land at the cursor's place in the picture and are rearranged to year, month, day.
// In the second case 1, Right, 1, 026 leaves the day as 1 and a blank, which reads as 10, then
// month 10 and year 26: 20261010. Where 3102 is typed and the year left blank, the year reads as
// 00 and so 2000, giving 20000231.
TEST(Dates, TypedDatesAreCheckedAndStored) {
  const DateCase cases[] = {
      {"a full date moves on by itself", "        ", key_list({"251226"}), "20261225", 0, kKeyEnter},
      {"the cursor skips both slashes; a blank among the digits is 0", "        ",
       key_list({"1", kKeyRight, "1", "026"}), "20261010", 0, kKeyEnter},
      {"31 February is refused, then mended", "        ", key_list({"310226", "280226"}), "20260228", 1,
       kKeyEnter},
      {"29 February of a leap year is accepted", "        ", key_list({"290224"}), "20240229", 0,
       kKeyEnter},
      {"29 February of 2000 is accepted", "        ", key_list({"290200"}), "20000229", 0, kKeyEnter},
      {"29 February of a common year is refused", "        ", key_list({"290225", kKeyEsc}),
       "20250229", 1, kKeyEsc},
      {"month 13 is refused", "        ", key_list({"011326", kKeyCtrlQ}), "20261301", 1, kKeyCtrlQ},
      {"a blank month becomes 0 and is refused", "        ", key_list({"01", kKeyRight, kKeyRight, "26", kKeyEsc}),
       "20260001", 1, kKeyEsc},
      {"digits are the only characters admitted", "        ", key_list({"a-0", "1", "0126"}), "20260101", 0,
       kKeyEnter},
      {"Esc leaves an illegal date unchecked", "        ", key_list({"3102", kKeyEsc}), "20000231", 0,
       kKeyEsc},
      {"Ctrl+W checks it", "        ", key_list({"3102", kKeyCtrlW, kKeyEsc}), "20000231", 1, kKeyEsc},
      {"a blank date stays blank", "        ", key_list({kKeyEnter}), "        ", 0, kKeyEnter},
      {"blanking every digit gives the blank date", "20260315", key_list({kKeyCtrlY, kKeyRight, kKeyRight,
       kKeyCtrlY, kKeyRight, kKeyRight, kKeyCtrlY, kKeyEnter}), "        ", 0, kKeyEnter},
      {"a date typed as 05 is read as 2005", "        ", key_list({"010105"}), "20050101", 0, kKeyEnter},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.name);
    char value[9];
    std::memcpy(value, c.stored, 9);
    std::vector<EntryField> fields = {date_field(value)};
    bool insert = false;
    // The current year is passed in as 2026, so the expected centuries do not depend on the day
    // the test runs.
    const ReadOutcome out = run_read(&fields, c.keys, &insert, 2026);
    EXPECT_EQ(std::string(value, 8), c.want);
    EXPECT_EQ(out.illegal_dates, c.illegal);
    EXPECT_EQ(out.result, c.result);
  }
}

// A blank date keeps the separators of its picture. CCYY and YYYY both show four digits; MMM shows
// the short month name, and nine Ms have just enough room for September.
TEST(Dates, ShownThroughThePicture) {
  EXPECT_EQ(detail::date_through_picture("20261225", "DD/MM/YY"), "25/12/26");
  EXPECT_EQ(detail::date_through_picture("        ", "DD/MM/YY"), "  /  /  ");
  EXPECT_EQ(detail::date_through_picture("19470301", "DD.MM.CCYY"), "01.03.1947");
  EXPECT_EQ(detail::date_through_picture("19470301", "DD/MM/YYYY"), "01/03/1947");
  EXPECT_EQ(detail::date_through_picture("20260915", "DD MMM YY"), "15 Sep 26");
  EXPECT_EQ(detail::date_through_picture("20260915", "MMMMMMMMM"), "September");
}

// The window holds exactly one year for each pair of digits. For 2026 it runs from 1947 to 2046,
// so 46 gives 2046 and 47 gives 1947; for 2099 it runs from 2020 to 2119, so 19 falls in the next
// century.
TEST(Dates, TwoDigitYearsFallInTheHundredYearsAroundToday) {
  // From 79 years before the current year to 20 years after it.
  const struct {
    int yy, current, want;
  } cases[] = {
      {26, 2026, 2026}, {46, 2026, 2046}, {47, 2026, 1947}, {95, 2026, 1995}, {0, 2026, 2000},
      {99, 2026, 1999}, {50, 2030, 2050}, {51, 2030, 1951}, {20, 2000, 2020}, {21, 2000, 1921},
      {79, 2099, 2079}, {20, 2099, 2020}, {19, 2099, 2119},
  };
  for (const auto& c : cases)
    EXPECT_EQ(detail::year_of_two_digits(c.yy, c.current), c.want) << c.yy << " in " << c.current;
}

// The same limits reached through a whole read: with 2030 as the current year the window is 1951
// to 2050.
TEST(Dates, TheWindowAtItsTwoEdgesWhenTyped) {
  const struct {
    const char* keys;
    int current;
    const char* want;
  } cases[] = {
      {"010147", 2026, "19470101"}, {"311246", 2026, "20461231"},
      {"010151", 2030, "19510101"}, {"311250", 2030, "20501231"},
  };
  for (const auto& c : cases) {
    char value[9] = "        ";
    std::vector<EntryField> fields = {date_field(value)};
    bool insert = false;
    run_read(&fields, key_list({c.keys}), &insert, c.current);
    EXPECT_EQ(std::string(value, 8), c.want) << c.keys << " in " << c.current;
  }
}

// The picture shows only 26 for 1926, and the window would turn that into 2026. The stored century
// therefore stands as long as the two year digits end up the same, even when they are typed again;
// 27 over 26 differs, so the window applies and gives 2027.
TEST(Dates, ADateTheUserDoesNotTypeOverKeepsItsCentury) {
  const struct {
    const char* name;
    const char* stored;
    std::vector<int> keys;
    const char* want;
  } cases[] = {
      {"passed through with Enter", "19260315", key_list({kKeyEnter}), "19260315"},
      {"passed through with Esc", "19260315", key_list({kKeyEsc}), "19260315"},
      {"a stored 2026 date in a later read", "20260315", key_list({kKeyTab}), "20260315"},
      {"a year beyond the window", "18990101", key_list({kKeyEnter}), "18990101"},
      {"the same digits typed again", "19260315", key_list({"150326"}), "19260315"},
      {"only the day changed", "19260315", key_list({"16", kKeyEnter}), "19260316"},
      {"the year typed over", "19260315", key_list({kKeyRight, kKeyRight, kKeyRight, kKeyRight, "27"}),
       "20270315"},
      {"the year typed over with the digits it had, day changed", "19260315", key_list({"160326"}),
       "19260316"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char value[9];
    std::memcpy(value, c.stored, 9);
    std::vector<EntryField> fields = {date_field(value)};
    bool insert = false;
    run_read(&fields, c.keys, &insert, 2026);
    EXPECT_EQ(std::string(value, 8), c.want);
  }
}

// 1850 lies far outside the window for 2026, so the result shows that the window plays no part
// when the century is typed.
TEST(Dates, APictureWithTheCenturyTakesItAsTyped) {
  char value[9] = "        ";
  std::vector<EntryField> fields = {date_field(value, "DD/MM/CCYY")};
  bool insert = false;
  run_read(&fields, key_list({"01021850"}), &insert, 2026);
  EXPECT_EQ(std::string(value, 8), "18500201");
}

TEST(Dates, MonthNamesAreTypedAsLetters) {
  char value[9] = "        ";
  std::vector<EntryField> fields = {date_field(value, "DD MMM YY")};
  bool insert = false;
  // The 9 is refused with a bell because the cursor is then on the month letters; sep is taken in
  // lower case and stored as 09.
  const ReadOutcome out = run_read(&fields, key_list({"15", "9", "sep", "26"}), &insert, 2026);
  EXPECT_EQ(out.bells, 1);
  EXPECT_EQ(std::string(value, 8), "20260915");
}

}  // namespace
}  // namespace browser::testing
