// Main-menu entry 1 on a real terminal: the names edit form it starts on and the names
// browse screen, drawn cell by cell.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/names_fixture.h"
#include "tests/e2e/record_screens.h"

namespace e2e {
namespace {

// Each test begins on the edit form of entry 1, with the ledger written before the program starts
// in its directory. Members are destroyed in reverse order, so term_ goes before dir_.
class NamesEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(make_names_ledger(dir_.path()));
    ASSERT_TRUE(start_varnholt(term_, dir_.path()));
    ASSERT_TRUE(enter_from_main_menu(term_, '1'));
  }
  TempDir dir_;
  Terminal term_;
};

// Right-aligned, as the numeric fields are drawn: number(1, 2) is " 1". The digits must fit in
// width, because the count of blanks is unsigned.
std::string number(int value, int width) {
  std::string text = std::to_string(value);
  return std::string(width - text.size(), ' ') + text;
}

// Left-aligned, under the same limit on length. "Account 01" has ten characters, so width 15 adds
// five blanks, which the model then holds in the field's colour too.
std::string padded(const std::string& text, int width) { return text + std::string(width - text.size(), ' '); }

TEST_F(NamesEntry, StartsOnTheEditFormWithTheFirstNameDrawnExactly) {
  ScreenModel m;
  put_menu_bar(&m, kEditBar);
  put_frame(&m, 1, 0, 23, 50, "Enter or modify data");
  put_date_line(&m, 1, 0);
  m.put(kEditNameRow, 2, "Allnames ", 0x1E);
  m.put(kEditCashBookRow, 2, "Cashbook No", 0x1E);
  m.put(kEditNominalRow, 2, "Nominal No", 0x1E);
  // Account 1 gives cash book " 1" and nominal "101".
  m.put(kEditNameRow, kEditFieldCol, padded(account_name(1), 15), 0x07);
  m.put(kEditCashBookRow, kEditFieldCol, number(account_cash_book(1), 2), 0x07);
  m.put(kEditNominalRow, kEditFieldCol, number(account_nominal(1), 3), 0x07);
  EXPECT_TRUE(screen_matches(term_, m));
  EXPECT_EQ(term_.cursor().row, kEditNameRow);
  EXPECT_EQ(term_.cursor().col, kEditFieldCol);
  ASSERT_TRUE(leave_to_main_menu(term_));
  EXPECT_TRUE(main_menu_shown(term_));
}

TEST_F(NamesEntry, TheBrowseScreenListsSeventeenNamesInNameOrder) {
  ASSERT_TRUE(press_and_settle(term_, {"Z"}));
  ScreenModel m;
  put_menu_bar(&m, kBrowseBar);
  put_frame(&m, 1, 51, 23, 79, " Browse names  ");
  m.put(3, 53, "Allnames ", 0x1E);
  m.put(3, 72, "CB ", 0x1E);
  m.put(3, 75, "Nom", 0x1E);
  for (int line = 0; line < kBrowseLines; ++line) {
    const int n = line + 1, row = kFirstLineRow + line;
    m.put(row, kBrowseNameCol, padded(account_name(n), 15), 0x07);
    // For accounts 5, 10 and 15 the remainder is 0, so " 0" is expected there, not a blank field.
    m.put(row, kBrowseCashBookCol, number(account_cash_book(n), 2), 0x07);
    m.put(row, 75, number(account_nominal(n), 3), 0x07);
  }
  EXPECT_TRUE(screen_matches(term_, m));
  EXPECT_EQ(term_.cursor().row, kFirstLineRow);
  EXPECT_EQ(term_.cursor().col, kBrowseNameCol);
}

}  // namespace
}  // namespace e2e
