// Number fields: the decimal point rule, signs, blank numbers, the stored text and the
// variables of type d, i and l.
#include <gtest/gtest.h>

#include <cstdint>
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

// Builds a field over a double, by default eight characters with two decimals, so that 12 shows as
// "   12.00". The field keeps only the pointer: the variable must outlive the read, which stores
// its result through it.
EntryField double_field(double* v, int length = 8, int decimals = 2) {
  EntryField f;
  f.type = FieldType::kDouble;
  f.variable = v;
  // Equal length and width leave the whole text in view, so scrolling plays no part in these
  // tests.
  f.length = f.width = length;
  f.decimals = decimals;
  return f;
}

// One amount typed over a starting value. A row with text describes a read still in progress, and
// its `after` is not compared, because the variable is checked once the read has ended.
struct AmountCase {
  const char* name;
  double before;
  std::vector<int> keys;
  const char* text;  // edit text when the keys ran out (empty: the read ended)
  double after;
};

TEST(Numbers, TheDecimalPointRightAlignsWhatWasTyped) {
  // In the first row 0 starts as "    0.00" and typing 12 makes it "12  0.00"; the point then
  // moves the 12 against the decimals and zeroes them, giving "   12.00". In the row that blanks
  // everything, five Rights are needed because the first Ctrl+Y stops at the point: they lead over
  // positions 1 to 4 to the decimals at 6, where the second Ctrl+Y can act.
  const AmountCase cases[] = {
      {"1, 2 and the point give 12.00", 0, key_list({"12."}), "   12.00", 12},
      {"then the decimals", 0, key_list({"12.5", kKeyEnter}), "", 12.5},
      {"a full amount moves on", 0, key_list({"-3.25"}), "", -3.25},
      {"the point at the start keeps the whole part, zeroes the decimals", 12.5, key_list({"."}),
       "   12.00", 12},
      {"typed over old digits", 12.5, key_list({"5."}), "    5.00", 5},
      {"a plus sign", 0, key_list({"+7.", kKeyEnter}), "", 7},
      {"the point in the decimals zeroes them", 0, key_list({"1.", "5", "."}), "    1.00", 1},
      {"Ctrl+Y blanks the whole part, up to the point", 12.5, key_list({kKeyCtrlY, kKeyEnter}), "", 0.5},
      {"a blank amount reads 0", 12.5,
       key_list({kKeyCtrlY, kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyCtrlY, kKeyEnter}), "", 0},
      {"reading stops at a blank", 0, key_list({"12 34", kKeyEnter}), "", 12},
      {"letters are refused", 0, key_list({"a1b.", kKeyEnter}), "", 1},
      {"Home and a new amount", 99.99, key_list({kKeyHome, "4.2", kKeyEnter}), "", 4.2},
  };
  for (const AmountCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The read writes through the field's pointer, so it gets a copy and the table row stays as it
    // was.
    double v = c.before;
    std::vector<EntryField> fields = {double_field(&v)};
    bool insert = false;
    const ReadOutcome out = run_read(&fields, c.keys, &insert);
    EXPECT_EQ(out.text, c.text);
    // run_read() leaves the text empty when the read has ended, so this picks out the rows whose
    // variable has been stored.
    if (*c.text == 0) {
      EXPECT_DOUBLE_EQ(v, c.after);
    }
  }
}

TEST(Numbers, AMinusSignIsRefusedAtANinePosition) {
  double v = 0;
  std::vector<EntryField> fields = {double_field(&v)};
  // Without a picture the sign is accepted, as the -3.25 row above shows; the 9 at the first
  // position is what refuses it.
  fields[0].picture = "99999.99";
  bool insert = false;
  const ReadOutcome out = run_read(&fields, key_list({"-", "12.", kKeyEnter}), &insert);
  // The bell rings for the sign alone: the refused key leaves the cursor in place, and the digits
  // and the point are then taken as usual.
  EXPECT_EQ(out.bells, 1);
  EXPECT_DOUBLE_EQ(v, 12);
}

TEST(Numbers, AWholeNumberWithoutDecimalsRefusesThePoint) {
  std::int16_t v = 0;
  EntryField f;
  f.type = FieldType::kShort;
  f.variable = &v;
  f.length = f.width = 3;
  std::vector<EntryField> fields = {f};
  bool insert = false;
  // Ctrl+Y clears the "  0" the field starts with. The 1 gives "1  ", the point is refused, and
  // the 2 gives "12 ", which reads 12; without the clearing the old 0 would stay in the last place
  // and make it 120.
  const ReadOutcome out = run_read(&fields, key_list({kKeyCtrlY, "1.", "2", kKeyEnter}), &insert);
  EXPECT_EQ(out.bells, 1);
  EXPECT_EQ(v, 12);
}

TEST(Numbers, VariablesShowRightAlignedAndStarsWhenTheyDoNotFit) {
  // With two decimals this is 123456.79, nine characters for a field of eight.
  double d = 123456.789;
  std::int16_t i = -42;
  // Nine digits, again one more than the field holds; stars are shown so that a cut number cannot
  // pass for a real one.
  std::int32_t l = 123456789;
  EntryField fd = double_field(&d);
  EntryField fi;
  fi.type = FieldType::kShort;
  fi.variable = &i;
  // The width is left unset, since the text is laid out over the data length.
  fi.length = 4;
  EntryField fl;
  fl.type = FieldType::kLong;
  fl.variable = &l;
  fl.length = 8;
  EXPECT_EQ(detail::shown_text(fd), "********");
  EXPECT_EQ(detail::shown_text(fi), " -42");
  EXPECT_EQ(detail::shown_text(fl), "********");
  d = 0.125;
  // 0.125 is exact in binary, so this is a true tie and not a value slightly below or above the
  // half.
  EXPECT_EQ(detail::shown_text(fd), "    0.12");  // half-way to the even hundredth
  l = 17;
  EXPECT_EQ(detail::shown_text(fl), "      17");
}

TEST(Numbers, WholeNumbersAreReadFromTheirText) {
  std::int32_t l = 0;
  EntryField fl;
  fl.type = FieldType::kLong;
  fl.variable = &l;
  fl.length = 8;
  const struct {
    const char* text;
    std::int32_t want;
  } cases[] = {{"      42", 42}, {"  -7 3  ", -7}, {"12.9    ", 12}, {"abc     ", 0},
               {"        ", 0},  {"99999999", 99999999}};
  for (const auto& c : cases) {
    // Leading blanks are skipped and reading stops at the first character that cannot continue a
    // whole number: "  -7 3  " gives -7, and "12.9" gives 12 without rounding up.
    detail::store_text(fl, c.text, "", "", 2026);
    EXPECT_EQ(l, c.want) << c.text;
  }
  std::int16_t i = 0;
  EntryField fi;
  fi.type = FieldType::kShort;
  fi.variable = &i;
  fi.length = 6;
  detail::store_text(fi, "999999", "", "", 2026);
  // Plain narrowing of 999999 to 16 bits would wrap round to 16959, a plausible but wrong number.
  EXPECT_EQ(i, 32767) << "held within 16 bits";
}

TEST(Numbers, LogicalVariablesAreTrueForYAndT) {
  std::int16_t truth = 0;
  EntryField f;
  f.type = FieldType::kLogical;
  f.variable = &truth;
  f.length = f.width = 1;
  EXPECT_EQ(detail::shown_text(f), "F");
  for (const char* keys : {"y", "T", "n", "f"}) {
    // The copied field still points at `truth`, so the four reads change one variable in turn:
    // true, true, false, false.
    std::vector<EntryField> fields = {f};
    bool insert = false;
    const ReadOutcome out = run_read(&fields, key_list({keys}), &insert);
    // The field has one position, so a single accepted letter fills it and ends the read as Enter
    // would.
    EXPECT_EQ(out.result, kKeyEnter);
    EXPECT_EQ(truth, keys[0] == 'y' || keys[0] == 'T') << keys;
  }
  truth = 1;
  EXPECT_EQ(detail::shown_text(f), "T");
  // The picture changes the letters and not the value: the same true variable shows as T without
  // it and as Y with it.
  f.picture = "Y";
  EXPECT_EQ(detail::shown_text(f), "Y");
  std::vector<EntryField> fields = {f};
  bool insert = false;
  const ReadOutcome out = run_read(&fields, key_list({"x", "n"}), &insert);
  // The x is refused and the read goes on, so the n that follows is what gets stored.
  EXPECT_EQ(out.bells, 1);
  EXPECT_EQ(truth, 0);
}

}  // namespace
}  // namespace browser::testing
