/*
 * Passes text, cursor and cell reads between the program and curses. The cursor functions only
 * record what is wanted in the shared CursesState, and screen_flush brings the terminal into line
 * with it. A flush draws nothing while curses is inactive or suspended or the terminal is too
 * small, so the recorded state waits for a later one.
 */
#include "platform/screen.h"

#include <algorithm>

#include "platform/cp437.h"
#include "platform/curses_internal.h"
#include "platform/window.h"

namespace platform {

using detail::curses_state;

void screen_flush() {
  detail::CursesState& s = curses_state();
  if (!s.active || s.suspended) return;
  detail::follow_terminal_size();
  if (detail::screen_too_small()) return;  // drawn whole once the terminal is large enough
  // update_panels builds the next screen in memory and doupdate sends it, so the cursor has to be
  // placed between the two.
  update_panels();
  const int want = s.show_cursor ? 1 : 0;
  if (s.curs_set_state != want) {
    curs_set(want);
    s.curs_set_state = want;
  }
  // Panels leave the terminal's cursor wherever the top panel's window had it; put it where
  // the program wants it instead.
  if (s.cursor_row >= 0 && s.cursor_row < LINES && s.cursor_col >= 0 && s.cursor_col < COLS)
    setsyx(s.cursor_row, s.cursor_col);
  doupdate();
  if (s.cursor_shape != s.cursor_shape_sent) detail::send_cursor_shape();
}

void screen_clear() { window_clear(-1); }

void screen_write(int row, int col, std::string_view text, int attr) {
  if (!curses_state().active || row < 0 || col < 0) return;
  // Column 85 becomes column 5 of the next row. 100 characters at row 3, column 70 split into 10,
  // 80 and 10 on rows 3 to 5; what passes the last row is dropped.
  row += col / kScreenCols;
  col %= kScreenCols;
  while (!text.empty() && row < kScreenRows) {
    const std::size_t n = std::min<std::size_t>(text.size(), kScreenCols - col);
    detail::draw_through_windows(row, col, text.substr(0, n), attr);
    text.remove_prefix(n);
    ++row;
    col = 0;
  }
}

void screen_set_cursor(int row, int col) {
  detail::CursesState& s = curses_state();
  s.cursor_row = row;
  s.cursor_col = col;
  s.show_cursor = true;
}

void screen_hide_cursor() { curses_state().show_cursor = false; }

bool screen_cursor(int* row, int* col) {
  const detail::CursesState& s = curses_state();
  // The position is given even while the cursor is hidden, as screen_hide_cursor leaves it alone.
  // Either pointer may be null.
  if (row) *row = s.cursor_row;
  if (col) *col = s.cursor_col;
  return s.show_cursor;
}

void screen_set_cursor_shape(CursorShape shape) {
  curses_state().cursor_shape = static_cast<int>(shape);
}

CursorShape screen_cursor_shape() { return static_cast<CursorShape>(curses_state().cursor_shape); }

void screen_bell() {
  if (!curses_state().active) return;
  beep();
}

bool screen_read_cell(int row, int col, int* byte, int* attr) {
  if (!curses_state().active || row < 0 || col < 0 || row >= LINES || col >= COLS) return false;
  update_panels();  // composes every shown panel into newscr
  cchar_t cell;
  if (mvwin_wch(newscr, row, col, &cell) == ERR) return false;
  wchar_t text[CCHARW_MAX + 1] = {};
  attr_t attrs = 0;
  short pair_short = 0;
  int pair = 0;
  if (getcchar(&cell, text, &attrs, &pair_short, &pair) == ERR) return false;
  // ncurses gives the full pair number through the last argument; the short one serves where that
  // stays 0.
  if (pair == 0) pair = pair_short;
  int b = -1;
  // Tested before the text, since such a cell holds an ordinary letter, such as q for a horizontal
  // line.
  if (attrs & A_ALTCHARSET) {
    b = -1;  // a line-drawing stand-in: no exact byte
  } else if (text[0] == L' ' || text[0] == 0) {
    b = ' ';
  } else {
    b = unicode_to_cp437(static_cast<char32_t>(text[0]));
  }
  if (byte) *byte = b;
  if (attr) *attr = detail::attr_of_curses(attrs & ~A_ALTCHARSET, pair);
  return true;
}

}  // namespace platform
