// Main-menu entry 8 on a real terminal: the options form with the VAT rates and the options
// list, drawn cell by cell, the field messages, and an edited rate on disk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/disk_check.h"
#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/ledger_fixture.h"
#include "tests/e2e/record_screens.h"

namespace e2e {
namespace {

// The options record varnholt-setup writes: option 1, no name, accounts 0-999, periods 1-12,
// page 23, no pause, screen, rates 20 0 5 0 20 0 5 0 0.
struct FormCell {
  int row;  // window row
  int col;
  const char* text;
};

constexpr FormCell kLabels[] = {
    {2, 1, "Option "},         {3, 1, "Your Name"},      {4, 1, "From Account No"},
    {5, 1, "To Account No"},   {6, 1, "From Period No"}, {7, 1, "To Period No"},
    {8, 1, "Break  at line no"}, {9, 1, "Pause at line "}, {10, 1, "Report type "},
    {11, 1, "Purchases VAT1 rate "}, {11, 35, "VAT2 rate "}, {12, 1, "Purchases VAT3 rate "},
    {12, 35, "VAT4 rate "},   {13, 1, "Sales VAT5 rate "}, {13, 35, "VAT6 rate "},
    {14, 1, "Sales VAT7 rate "}, {14, 35, "VAT8 rate "}, {15, 1, "Special VAT9 rate "},
    {18, 1, "NB  Use this entry form for your reporting requirements"},
    {19, 1, "  Modify From Account No & To Account No,Type of report etc"},
};

constexpr FormCell kFields[] = {
    {2, 20, "1"},      {3, 20, "               "}, {4, 20, "  0"},   {5, 20, "999"},
    {6, 20, " 1"},     {7, 20, "12"},    {8, 20, "23"},     {9, 25, "0"},     {10, 20, "0"},
    {11, 25, "20.00"}, {11, 45, " 0.00"}, {12, 25, " 5.00"}, {12, 45, " 0.00"},
    {13, 25, "20.00"}, {13, 45, " 0.00"}, {14, 25, " 5.00"}, {14, 45, " 0.00"},
    {15, 25, " 0.00"},
};

// The form's window: outer rows 1-23, columns 0-78, so window (r, c) is screen (r + 2, c + 1).
ScreenModel options_form_model() {
  ScreenModel m;
  put_menu_bar(&m, kEditBar);
  put_frame(&m, 1, 0, 23, 78, " Use this screen to enter or modify data ");
  put_date_time_line(&m, 1, 0);
  put_memory_line(&m, 1, 0);
  for (const FormCell& c : kLabels) m.put(c.row + 2, c.col + 1, c.text, 0x1E);
  for (const FormCell& c : kFields) m.put(c.row + 2, c.col + 1, c.text, 0x07);
  return m;
}

class OptionsEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(make_ledger(dir_.path()));
    ASSERT_TRUE(start_varnholt(term_, dir_.path()));
    ASSERT_TRUE(enter_from_main_menu(term_, '8'));
  }
  TempDir dir_;
  Terminal term_;
};

TEST_F(OptionsEntry, StartsOnTheFormWithTheRatesDrawnExactly) {
  EXPECT_TRUE(screen_matches(term_, options_form_model()));
  const Cursor cursor = term_.cursor();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.row, 4);  // the first field, OPTION
  EXPECT_EQ(cursor.col, 21);
  ASSERT_TRUE(leave_to_main_menu(term_));
  EXPECT_TRUE(main_menu_shown(term_));
}

TEST_F(OptionsEntry, TheListShowsTheRecordUnderItsHeadings) {
  ASSERT_TRUE(press_and_settle(term_, {"Z"}));
  ScreenModel m;
  put_menu_bar(&m, kBrowseBar);
  put_frame(&m, 1, 0, 14, 78, " There should be only one option entry ", 0x87);
  put_date_time_line(&m, 1, 0);
  put_memory_line(&m, 1, 0);
  m.put(3, 1, "Opt From Acc  To Acc  From Per  To Per  Page  Pause  Reptype   Name ", 0x1E);
  // Eight lines (12 inner rows less 3 above and 1 below): line 0 on window row 3, the other
  // seven blank fields in 0x07.
  const FormCell kColumns[] = {{3, 1, "1"},  {3, 4, "  0"},  {3, 14, "999"}, {3, 22, " 1"},
                               {3, 32, "12"}, {3, 40, "23"}, {3, 46, "0"},   {3, 53, "0"},
                               {3, 62, "               "}};
  for (int line = 0; line < 8; ++line) {
    for (const FormCell& c : kColumns) {
      const std::string text = line == 0 ? c.text : std::string(std::string_view(c.text).size(), ' ');
      m.put(c.row + line + 2, c.col + 1, text, 0x07);
    }
  }
  EXPECT_TRUE(screen_matches(term_, m));
  EXPECT_EQ(term_.cursor().row, 5);
  EXPECT_EQ(term_.cursor().col, 2);
}

TEST_F(OptionsEntry, EachFieldShowsItsMessageWhileEdited) {
  const struct {
    const char* key;  // moves to the next field
    const char* message;
  } kSteps[] = {
      {nullptr, "Enter 1 here -ONLY one record needed"}, {"Enter", ""},
      {"Enter", "For Analysis reports only."}, {"Enter", "For Analysis reports only."},
      {"Enter", "For VAT Summary and Analysis reports only."},
      {"Enter", "For VAT Summary and Analysis reports only."},
      {"Enter", "Try 23 for screen, 54 or 60 for printer"},
      {"Enter", "Enter 1 if you wish to pause at page break"},
      {"Enter", "Enter 0 for screen or 1 for printer"}, {"Enter", ""},
  };
  ASSERT_TRUE(press_and_settle(term_, {"M"}));
  for (const auto& step : kSteps) {
    SCOPED_TRACE(step.message);
    if (step.key) {
      ASSERT_TRUE(press_and_settle(term_, {step.key}));
    }
    const std::string message = step.message;
    EXPECT_EQ(term_.row_text(24), message + std::string(kCols - message.size(), ' '));
  }
  // The field being edited is in 0x70, the others in 0x07.
  EXPECT_EQ(term_.attr(13, 26), 0x70);  // VAT1
  EXPECT_EQ(term_.attr(12, 21), 0x70);
  ASSERT_TRUE(press_and_settle(term_, {"Esc"}));
  EXPECT_EQ(term_.row_text(24), std::string(kCols, ' '));
  EXPECT_EQ(term_.attr(13, 26), 0x07);
}

TEST_F(OptionsEntry, ARateTypedOnTheFormIsOnDiskWithItsIndexWhenTheFormIsShownAgain) {
  // To VAT5 (the thirteenth field), blank it, 17.5 and on through the last field.
  ASSERT_TRUE(press_and_settle(term_, {"M"}));
  for (int i = 0; i < 13; ++i) ASSERT_TRUE(term_.press("Enter"));
  ASSERT_TRUE(term_.press_keys({"Ctrl+Y", "1", "7", ".", "5"}));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(term_.press("Enter"));
  ASSERT_TRUE(term_.wait_text_at(15, 26, "17.50"));
  ASSERT_TRUE(term_.wait_stable());
  EXPECT_EQ(term_.attr(15, 26), 0x07);
  const DbfImage options = read_dbf(dir_.file("OPTION1.DBF"));
  ASSERT_TRUE(options.valid);
  ASSERT_EQ(options.records.size(), 1u);
  // VAT5 follows OPTION 1, YOURN 15, the accounts 3 + 3, periods 2 + 2, PAGE 2, PAUSE and
  // REPTYPE 1 each and VAT1 to VAT4 5 each.
  EXPECT_EQ(record_field(options.records[0], 1 + 1 + 15 + 6 + 4 + 2 + 2 + 20, 5), "17.50");
  EXPECT_EQ(indexes_agree(dir_.path(), options, kOptionsIndexes), "ok");
  ASSERT_TRUE(leave_to_main_menu(term_));
}

// OPTION1 is a table like any other to the facility: a second record can be added, ordered by
// OPT1, and marked for deletion.
TEST_F(OptionsEntry, ASecondRecordTakesItsPlaceInOpt1AndCanBeMarked) {
  ASSERT_TRUE(press_and_settle(term_, {"C"}));
  ASSERT_TRUE(term_.type("0"));  // OPTION 0 (the field is full: on to the name)
  ASSERT_TRUE(term_.type("Second"));
  ASSERT_TRUE(press_and_settle(term_, {"Ctrl+W"}));
  DbfImage options = read_dbf(dir_.file("OPTION1.DBF"));
  ASSERT_EQ(options.records.size(), 2u);
  EXPECT_EQ(record_field(options.records[1], 1, 7), "0Second");
  EXPECT_EQ(record_field(options.records[1], 17, 6), record_field(options.records[0], 17, 6));
  EXPECT_EQ(indexes_agree(dir_.path(), options, kOptionsIndexes), "ok");
  EXPECT_EQ(index_order(dir_.path(), kOptionsIndexes[0]), (std::vector<long>{2, 1}));
  // In OPT1 order the new record comes first: on the list it stands on line 0.
  ASSERT_TRUE(press_and_settle(term_, {"Z"}));
  EXPECT_EQ(term_.text(5, 2, 1), "0");
  EXPECT_EQ(term_.text(6, 2, 1), "1");
  ASSERT_TRUE(press_and_settle(term_, {"D"}));
  EXPECT_EQ(term_.text(5, 1, 2), "*0");
  options = read_dbf(dir_.file("OPTION1.DBF"));
  EXPECT_EQ(options.records[1][0], '*');
  EXPECT_EQ(options.records[0][0], ' ');
  ASSERT_TRUE(leave_to_main_menu(term_));
}

}  // namespace
}  // namespace e2e
