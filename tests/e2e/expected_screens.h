// What the screens of the core must look like, cell by cell: a ScreenModel of the whole 25x80
// screen (text and attribute byte of every cell) and the models of the main menu, the
// message box and the whole-screen error box, with the waits that go with them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/harness.h"

namespace e2e {

// The expected screen. Starts as the whole-screen clear: every cell blank in 0x07.
class ScreenModel {
 public:
  ScreenModel();
  // `text` (UTF-8, one cell per character) from row, col in `attr`.
  void put(int row, int col, std::string_view text, int attr);
  // Every cell of the rectangle (inclusive) set to `text` (one character) in `attr`.
  void fill(int top, int left, int bottom, int right, std::string_view text, int attr);
  // The cells from row, col on for `length` cells: their attribute is not compared.
  void any_attr(int row, int col, int length);

  const std::string& text_at(int row, int col) const { return cells_[row * kCols + col]; }
  int attr_at(int row, int col) const { return attrs_[row * kCols + col]; }
  bool attr_checked(int row, int col) const { return check_attr_[row * kCols + col]; }

 private:
  std::vector<std::string> cells_;
  std::vector<int> attrs_;
  std::vector<bool> check_attr_;
};

// Every cell of the screen as the model has it; otherwise the first differing cells and the
// screen.
testing::AssertionResult screen_matches(const Terminal& term, const ScreenModel& model);
// The screen as it is now, every attribute compared.
ScreenModel snapshot(const Terminal& term);

// --- the main menu ------------------------------------------------------------------------
// The menu window: corner at row 1, column 20; border rows 1 and 21, columns 20 and 58; one
// row per menu row from screen row 2, each text from column 22 (inner column 1).
inline constexpr int kMenuTopRow = 1, kMenuBottomRow = 21;
inline constexpr int kMenuLeftCol = 20, kMenuRightCol = 58;
inline constexpr int kFirstMenuRow = 2;
inline constexpr int kMenuTextCol = 22;
// Centred over the 39 columns of the window: 20 + (39 - 14) / 2.
inline constexpr int kMenuTitleCol = 32;
inline constexpr std::string_view kMenuTitle = " Varnholt v6e ";
inline constexpr int kMessageRow = 24;

struct MainMenuRow {
  std::string_view text;
  char hot_key;  // 0 for a line, which can never be highlighted
  std::string_view message;
};

// The 19 rows, top to bottom.
extern const std::vector<MainMenuRow> kMainMenuRows;

// The screen row of the entry with that hot key (upper case), or -1.
int menu_row_of(char hot_key);
// The message of the entry with that hot key (empty for none).
std::string menu_message_of(char hot_key);
// The entry 0 row, where the highlight stands whenever the menu is (re)built.
inline constexpr int kEntry0Row = 5;

// The screen row of the one highlighted (0x70) menu row; -1 when none is, -2 when several are.
int highlighted_row(const Terminal& term);

// Starts varnholt in `dir` under a frozen clock and waits for the first menu to settle.
testing::AssertionResult start_varnholt(Terminal& term, const std::string& dir);

// Waits until the menu is drawn with the highlight on `row` and the screen has settled.
testing::AssertionResult wait_main_menu(Terminal& term, int row = kEntry0Row);

// The backdrop alone: rows 1-23, columns 1-78 blank in 0x1E on the cleared screen.
ScreenModel backdrop_model();
// The main menu over the backdrop with the highlight on `highlighted`: the border 0x07, the
// title 0x0F, each row's text in 0x0E (0x70 when highlighted), the rest of the inner area
// 0x1E. Row 24: with `message` null, blank in 0x07 as the clear left it; otherwise that text
// at column 0 in 0x0E followed by blanks (their colour not compared). main_menu_shown also
// wants the cursor hidden.
ScreenModel main_menu_model(int highlighted = kEntry0Row, const char* message = nullptr);
testing::AssertionResult main_menu_shown(const Terminal& term, int highlighted = kEntry0Row,
                                         const char* message = nullptr);

// --- the message box ----------------------------------------------------------------------
// Draws onto `model` the box of one line without title: centred, standard double border in
// 0x07, inner area 0x1E, the line at inner row 1, column 2.
void put_message_box(ScreenModel* model, std::string_view line);
// The same box with several lines, one below the other, as wide as the longest.
void put_message_box(ScreenModel* model, const std::vector<std::string_view>& lines);

// --- the error box ------------------------------------------------------------------------
// The whole screen in 0x1E: "Error Number:" and the code in 7 columns at row 1, column 10,
// the code's text on row 3 and each extra line below it from row 4, "Press a key ..." two
// rows below the last line.
ScreenModel error_box_model(int code, const std::string& text, const std::vector<std::string>& extra);
// The model, and the cursor shown just after "Press a key ...".
testing::AssertionResult error_box_shown(const Terminal& term, int code, const std::string& text,
                                         const std::vector<std::string>& extra);
// Waits for an error box naming `name` and for the screen to settle.
testing::AssertionResult wait_error_box(Terminal& term, const std::string& name);

}  // namespace e2e
