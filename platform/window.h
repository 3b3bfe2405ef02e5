// Text windows on the 25-row, 80-column screen.
//
// A window is a rectangle of the screen, referred to by a small integer handle that
// window_define returns. Handles are never reused, so a stale handle is simply invalid
// (operations on it return kErrNoWindow) and can never reach a newer window. The window
// layer owns every window; the code that defines one closes it.
//
// Coordinates. Screen rows run 0..24 and columns 0..79; on a larger terminal this screen
// is its top-left corner. A window is defined by its outer rectangle. A border is drawn on
// the outer rectangle and shrinks the inner area by one on each side; every text position
// (row, column) given to a write is counted from 0 at the top-left corner of the inner area.
//
// Current window. Most operations act on the current window: a newly defined window becomes
// current, so do an activated and a selected one; closing a window makes the most recently
// activated window that is still shown current (none: no current window). Where a handle is
// passed, -1 (kCurrentWindow) means the current window. With no current window, writes go to
// the bare screen as if to a borderless 25x80 window.
//
// Showing. A window is shown by window_activate, on top of all others, and taken down by
// window_deactivate, which shows again what it covered. An activated window's inner area is
// cleared to its colour (kColourWindow unless set) and its border and title are drawn, unless
// it keeps its contents (window_keep_contents) and has been shown before: then it comes back
// as it was. Activating a window that is shown only raises it.
//
// Writes go into the window whether it is shown or not; a window that is not shown and keeps
// its contents shows them when next activated. The whole-screen clear (window_clear(-1))
// blanks the screen including every shown window: those stay shown, and current, but
// hold blanks in kColourScreen until written or activated afresh.
//
// Status codes: 0 or a handle for success, negative for failure.
#pragma once

#include <string_view>

namespace platform {

constexpr int kCurrentWindow = -1;
constexpr int kNoWindow = -1;
constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;

constexpr int kErrNoWindow = -2;   // the handle names no window (or there is no current one)
constexpr int kErrBadBorder = -3;  // a border must be exactly eight characters
constexpr int kErrNoCurses = -4;   // curses could not create the window

// An inclusive rectangle in screen coordinates.
struct WindowRect {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

// The rectangle that a definition stands for: a last row smaller than the first row means
// row 24, a last column smaller than the first column means column 79.
WindowRect resolve_rect(int first_row, int first_col, int last_row, int last_col);

// Column (in the same coordinates as outer_left) where a centred title starts:
// outer_left + (outer_width - length) / 2, rounded down, never left of outer_left.
int centred_title_column(int outer_left, int outer_width, int length);

// Defines a window by its outer rectangle (see resolve_rect); it becomes current and is not
// shown yet. Returns its handle, or a negative status.
int window_define(int first_row, int first_col, int last_row, int last_col);

// Gives the current window a border: eight code page 437 characters (top line, bottom line,
// left side, right side, top-left, top-right, bottom-left and bottom-right corner; for
// example kBorderDouble) drawn in `attr`. The inner area shrinks by one on each side.
int window_border(std::string_view chars, int attr);

// Sets the current window's title, drawn when the window is activated. `row` counts outer
// rows (0 = the top border row); `col` counts outer columns from the left border column, and
// -1 centres the title over the outer width (centred_title_column).
int window_title(int row, int col, std::string_view text, int attr);

// The current window keeps its image: when activated again it comes back as it was.
int window_keep_contents();

// Sets the current window's colour (its inner area and the text of window_write);
// kColourWindow by default. Takes effect at the next clear or activation.
int window_colour(int attr);

// Shows window w on top and makes it current (see Showing above).
int window_activate(int w);

// Makes w current (-1: no change). Returns the window that was current before, kNoWindow if
// none was, or kErrNoWindow (and changes nothing) if w names no window.
int window_select(int w);

// Takes w off the screen; what it covered shows again. It stays defined (and current if it
// was).
int window_deactivate(int w);

// Takes w off the screen and frees it; the most recently activated window still shown
// becomes current.
int window_close(int w);

// row -1: clears the whole screen to blanks in kColourScreen (see above). Otherwise clears
// the current window's inner area from `row` down to blanks in its colour.
int window_clear(int row);

// Writes text (code page 437 bytes) at (row, col) of the current window's inner area in the
// window colour, or in `attr`. Text that reaches the right edge goes on at column 0 of the
// next row; a column beyond the right edge counts on into the following rows the same way;
// what falls below the last row is dropped.
int window_write(int row, int col, std::string_view text);
int window_write_attr(int row, int col, std::string_view text, int attr);
// As window_write, but exactly `length` characters: the text cut or padded with blanks.
int window_write_len(int row, int col, std::string_view text, int length);

// Writes a number right-aligned in `width` columns with `decimals` places (format_fixed:
// half-way values to the even digit, asterisks over the width when it does not fit).
int window_write_number(int row, int col, double value, int width, int decimals);

// Puts the text cursor at (row, col) of the current window's inner area and shows it;
// (-1, -1) hides it.
int window_set_cursor(int row, int col);

// Inner size of w (-1: current window), or kErrNoWindow.
int window_inner_height(int w);
int window_inner_width(int w);
// Outer rectangle of w, or false if w names no window.
bool window_outer_rect(int w, WindowRect* rect);

int window_current();         // the current window, or kNoWindow
int window_front();           // the shown window on top, or kNoWindow
bool window_is_shown(int w);  // w exists and is shown
int window_count();           // windows defined and not yet closed

}  // namespace platform
