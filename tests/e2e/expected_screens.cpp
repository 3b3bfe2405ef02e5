/*
 * Builds expected screens in memory and compares them with what a Terminal shows. A model starts
 * blank and is painted in layers, later puts and fills replacing earlier ones, so the order of
 * drawing decides the result. The shown functions pass a finished model to screen_matches and then
 * check the cursor, which the model does not hold. They look at the screen once and do not wait,
 * so the matching wait function has to come first, or a half-drawn screen is compared.
 */
#include "tests/e2e/expected_screens.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace e2e {

ScreenModel::ScreenModel()
    : cells_(kRows * kCols, " "), attrs_(kRows * kCols, 0x07), check_attr_(kRows * kCols, true) {}

// Walks the text by UTF-8 lead byte, so that a character of several bytes takes one cell: "═" is
// three bytes and moves col by one. Text past the right edge is dropped instead of running into
// the next row. The row is not checked, so the caller must keep it within the screen. Empty text
// changes nothing, not even the attribute.
void ScreenModel::put(int row, int col, std::string_view text, int attr) {
  std::size_t i = 0;
  while (i < text.size() && col < kCols) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    cells_[row * kCols + col] = std::string(text.substr(i, length));
    attrs_[row * kCols + col] = attr;
    i += length;
    ++col;
  }
}

void ScreenModel::fill(int top, int left, int bottom, int right, std::string_view text, int attr) {
  for (int row = top; row <= bottom; ++row)
    for (int col = left; col <= right; ++col) put(row, col, text, attr);
}

// Stops at the right edge, since the cells lie row after row in one vector and going on would
// exempt the start of the next row. The text of these cells is still compared.
void ScreenModel::any_attr(int row, int col, int length) {
  for (int i = 0; i < length && col + i < kCols; ++i) check_attr_[row * kCols + col + i] = false;
}

testing::AssertionResult screen_matches(const Terminal& term, const ScreenModel& model) {
  std::ostringstream diff;
  int differences = 0;
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      const std::string text = term.cell_text(row, col);
      const int attr = term.attr(row, col);
      if (text == model.text_at(row, col) &&
          (!model.attr_checked(row, col) || attr == model.attr_at(row, col))) {
        continue;
      }
      // Every difference is counted, but only the first 12 are written out, so a wholly wrong
      // screen still gives a readable message with the true total.
      if (++differences > 12) continue;
      char line[160];
      std::snprintf(line, sizeof line, "row %d, column %d: \"%s\" %02X, expected \"%s\" %02X\n", row,
                    col, text.c_str(), attr, model.text_at(row, col).c_str(), model.attr_at(row, col));
      diff << line;
    }
  }
  if (differences == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << differences << " cells differ:\n" << diff.str() << term.dump();
}

ScreenModel snapshot(const Terminal& term) {
  ScreenModel model;
  for (int row = 0; row < kRows; ++row)
    for (int col = 0; col < kCols; ++col) model.put(row, col, term.cell_text(row, col), term.attr(row, col));
  return model;
}

// --- the main menu ------------------------------------------------------------------------

const std::vector<MainMenuRow> kMainMenuRows = {
    {"Use cursor keys and press enter    ", 0, ""},
    {"", 0, ""},
    {"Enter or Browse:-", 0, ""},
    {"0 Browse Cashbook                  ", '0', ""},
    {"1 Names                            ", '1', ""},
    {"2 Cashbook                         ", '2', ""},
    {"3 Cashbook >> NON VAT              ", '3', "The Reports include VAT but should be nil values"},
    {"4 Cashbook -- Gross amounts        ", '4', "Calculates Net & VAT"},
    {"5 Cashbook -- Net  amounts         ", '5', "Calculates Net VAT"},
    {"6 Multiple Cashbook Analysis Entry ", '6', ""},
    {"7 Reconcile Cashbook               ", '7', ""},
    {"8 Options & Setup VAT etc          ", '8', "Modify option before reviewing reports"},
    {"", 0, ""},
    {"9 Reports Menu                     ", '9', ""},
    {"", 0, ""},
    {"Other:-", 0, ""},
    {"P Pack items awaiting deletion     ", 'P', "AWAYS backup data before using.Program deletes entries"},
    {"R Reindex Options,Cashbook & Names ", 'R', "Please wait a few minutes .Depends on number of entries"},
    {"Q Quit                             ", 'Q',
     "......................Remember to make a backup copy of your data today!"},
};

// Entry '0' is at index 3, which gives screen row 2 + 3 = 5, the same as kEntry0Row. The match is
// exact, and a hot key of 0 would find the first plain line, so pass only real keys.
int menu_row_of(char hot_key) {
  for (std::size_t i = 0; i < kMainMenuRows.size(); ++i)
    if (kMainMenuRows[i].hot_key == hot_key) return kFirstMenuRow + static_cast<int>(i);
  return -1;
}

std::string menu_message_of(char hot_key) {
  for (const MainMenuRow& row : kMainMenuRows)
    if (row.hot_key == hot_key) return std::string(row.message);
  return {};
}

// Judges a row by the attribute of its first text cell alone. Both -1 and -2 lie outside the
// screen, so a wait for a real row goes on while no row or several rows are highlighted.
int highlighted_row(const Terminal& term) {
  int found = -1;
  for (int row = kFirstMenuRow; row < kMenuBottomRow; ++row) {
    if (term.attr(row, kMenuTextCol) != 0x70) continue;
    if (found != -1) return -2;
    found = row;
  }
  return found;
}

testing::AssertionResult start_varnholt(Terminal& term, const std::string& dir) {
  testing::AssertionResult started =
      term.start(Launch(varnholt_path()).in(dir).at("2026-02-01 09:05:03"));
  if (!started) return started;
  return wait_main_menu(term);
}

testing::AssertionResult wait_main_menu(Terminal& term, int row) {
  testing::AssertionResult drawn = term.wait_until(
      [&] {
        return term.text(kMenuTopRow, kMenuTitleCol, static_cast<int>(kMenuTitle.size())) ==
                   kMenuTitle &&
               highlighted_row(term) == row;
      },
      "the main menu with row " + std::to_string(row) + " highlighted");
  if (!drawn) return drawn;
  // The title and the highlight can be there while other cells are still to be drawn, so the
  // screen must also settle before it is compared whole.
  return term.wait_stable();
}

ScreenModel backdrop_model() {
  ScreenModel model;
  model.fill(1, 1, 23, 78, " ", 0x1E);
  return model;
}

ScreenModel main_menu_model(int highlighted, const char* message) {
  ScreenModel m = backdrop_model();
  // The borders run the full width first; the corners and the title then replace some of their
  // cells.
  m.fill(kMenuTopRow, kMenuLeftCol, kMenuTopRow, kMenuRightCol, "═", 0x07);
  m.fill(kMenuBottomRow, kMenuLeftCol, kMenuBottomRow, kMenuRightCol, "═", 0x07);
  m.put(kMenuTopRow, kMenuLeftCol, "╒", 0x07);
  m.put(kMenuTopRow, kMenuRightCol, "╕", 0x07);
  m.put(kMenuBottomRow, kMenuLeftCol, "╘", 0x07);
  m.put(kMenuBottomRow, kMenuRightCol, "╛", 0x07);
  m.put(kMenuTopRow, kMenuTitleCol, kMenuTitle, 0x0F);
  for (std::size_t i = 0; i < kMainMenuRows.size(); ++i) {
    const int row = kFirstMenuRow + static_cast<int>(i);
    m.put(row, kMenuLeftCol, "│", 0x07);
    m.put(row, kMenuRightCol, "│", 0x07);
    // A row with empty text leaves the backdrop as it is, in 0x1E.
    m.put(row, kMenuTextCol, kMainMenuRows[i].text, row == highlighted ? 0x70 : 0x0E);
  }
  if (message != nullptr) {
    // Bytes serve as columns here, which holds as long as the messages are plain ASCII.
    const int length = static_cast<int>(std::string_view(message).size());
    m.put(kMessageRow, 0, message, 0x0E);
    m.any_attr(kMessageRow, length, kCols - length);
  }
  return m;
}

testing::AssertionResult main_menu_shown(const Terminal& term, int highlighted, const char* message) {
  testing::AssertionResult drawn = screen_matches(term, main_menu_model(highlighted, message));
  if (!drawn) return drawn;
  if (term.cursor().visible)
    return testing::AssertionFailure() << "the cursor is shown over the menu\n" << term.dump();
  return testing::AssertionSuccess();
}

// --- the message box ----------------------------------------------------------------------

void put_message_box(ScreenModel* model, std::string_view line) {
  put_message_box(model, std::vector<std::string_view>{line});
}

// One line of 20 characters gives n = 2 and w = 20: top 10, left 27, bottom 14, right 52, with the
// text at row 12, column 30. The width is counted in bytes, so a line with characters beyond ASCII
// would widen the box. Cells outside the box keep what the model already had.
void put_message_box(ScreenModel* model, const std::vector<std::string_view>& lines) {
  // The strings are the empty title and the lines: n of them, w the longest.
  const int n = static_cast<int>(lines.size()) + 1;
  int w = 0;
  for (std::string_view line : lines) w = std::max(w, static_cast<int>(line.size()));
  const int top = (kRows - n - 3) / 2, left = (kCols - w - 5) / 2;
  const int bottom = top + n + 2, right = left + w + 5;
  // This covers the whole rectangle; the sides, corners and inner area drawn next replace all but
  // the top and bottom edges.
  model->fill(top, left, bottom, right, "═", 0x07);
  model->fill(top + 1, left, bottom - 1, left, "║", 0x07);
  model->fill(top + 1, right, bottom - 1, right, "║", 0x07);
  model->put(top, left, "╔", 0x07);
  model->put(top, right, "╗", 0x07);
  model->put(bottom, left, "╚", 0x07);
  model->put(bottom, right, "╝", 0x07);
  model->fill(top + 1, left + 1, bottom - 1, right - 1, " ", 0x1E);
  for (int i = 0; i < n - 1; ++i) model->put(top + 2 + i, left + 3, lines[i], 0x1E);
}

// --- the error box ------------------------------------------------------------------------

ScreenModel error_box_model(int code, const std::string& text, const std::vector<std::string>& extra) {
  ScreenModel model;
  model.fill(0, 0, kRows - 1, kCols - 1, " ", 0x1E);
  char head[32];
  std::snprintf(head, sizeof head, "Error Number:%7d", code);
  model.put(1, 10, head, 0x1E);
  // An empty text takes no row, so the extra lines then start at row 3. With a text and no extra
  // line, row ends at 4 and the prompt stands on row 5.
  int row = 3;
  if (!text.empty()) model.put(row++, 10, text, 0x1E);
  for (const std::string& line : extra) model.put(row++, 10, line, 0x1E);
  model.put(row + 1, 10, "Press a key ...", 0x1E);
  return model;
}

testing::AssertionResult error_box_shown(const Terminal& term, int code, const std::string& text,
                                         const std::vector<std::string>& extra) {
  testing::AssertionResult drawn = screen_matches(term, error_box_model(code, text, extra));
  if (!drawn) return drawn;
  // Repeats the row count of error_box_model and must change with it. Column 25 is 10 plus the 15
  // characters of the prompt.
  const int press_row = 3 + (text.empty() ? 0 : 1) + static_cast<int>(extra.size()) + 1;
  const Cursor cursor = term.cursor();
  if (!cursor.visible || cursor.row != press_row || cursor.col != 25) {
    return testing::AssertionFailure() << "the cursor is not shown after \"Press a key ...\" (row "
                                       << press_row << ", column 25)\n" << term.dump();
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult wait_error_box(Terminal& term, const std::string& name) {
  testing::AssertionResult shown = term.wait_until(
      [&] {
        int row = 0, col = 0;
        // The name must start at column 10, where the box's lines begin, so the same name
        // elsewhere on a screen does not end the wait. The prompt is the last line of the box.
        return term.find(name, &row, &col) && col == 10 && term.find("Press a key ...");
      },
      "an error box naming " + name);
  if (!shown) return shown;
  return term.wait_stable();
}

}  // namespace e2e
