// Private to platform/: the curses state shared by terminal, screen, window and key code,
// and the one place where bytes become curses cells.
#pragma once

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>
#include <ncursesw/panel.h>

#include <cstdio>
#include <string_view>

namespace platform::detail {

// What terminal_init set up; one instance for the process. Everything in platform/ checks
// `active` before touching curses, so the window bookkeeping also runs without a terminal.
struct CursesState {
  bool active = false;
  bool utf8 = false;        // the locale's character set is UTF-8: draw Unicode
  bool colours = false;     // the terminal has colours: attribute bytes map to colour pairs
  int pairs = 0;            // COLOR_PAIRS at start-up
  SCREEN* screen = nullptr;
  FILE* out = nullptr;      // the terminal's output stream
  int in_fd = 0;            // the descriptor keys come from
  WINDOW* input = nullptr;  // 1x1 pad that keys are read through (a pad is never refreshed
                            // by a read, so reading cannot paint over the panels)
  // The cursor as the program last placed it, in screen coordinates; the terminal shows it
  // there at the next flush when visible.
  int cursor_row = 0;
  int cursor_col = 0;
  bool show_cursor = false;
  int curs_set_state = -1;  // what curs_set was last told (-1 = not yet)
  // The cursor's shape: 0 as the terminal had it, 1 a block, 2 an underline; what the program
  // wants and what was last sent to the terminal.
  int cursor_shape = 0;
  int cursor_shape_sent = 0;
  // Between terminal_suspend and terminal_resume: curses has let go of the terminal, so
  // nothing may be drawn (a flush would take the terminal back in the middle of plain output).
  bool suspended = false;
};

CursesState& curses_state();

// Curses attributes and colour pair for a CGA attribute byte.
attr_t curses_attrs_of(int attr);
short curses_pair_of(int attr);
// The attribute byte of a curses cell's attributes and pair (inverse of the two above).
int attr_of_curses(attr_t attrs, int pair);

// Writes bytes (code page 437) into w from (y, x) along one row, clipped to the window, in
// exactly the attribute `attr`: the window's background is set to the same attribute while
// writing, because curses combines the background's attributes into every cell written.
void draw_bytes(WINDOW* w, int y, int x, std::string_view bytes, int attr);
// `count` blanks in `attr` from (y, x), clipped.
void draw_blanks(WINDOW* w, int y, int x, int count, int attr);
// Sets w's background to a blank in `attr` (what erase and clear fill with).
void set_window_background(WINDOW* w, int attr);

// Writes along one screen row onto the bare screen and into every shown window there, so
// that the text shows whatever covers it.
void draw_through_windows(int row, int col, std::string_view bytes, int attr);

// Sends the wanted cursor shape with the terminal's cursor-style sequence (terminfo Ss), if
// its description has one.
void send_cursor_shape();

// The terminal's size against the screen (terminal.cpp). follow_terminal_size, called before
// every flush, takes in a change of size that SIGWINCH announced: on a terminal of at least
// 25x80 the whole screen is drawn again; a smaller one is cleared and shows only a line that
// says what is needed, and while it is too small (screen_too_small) nothing is drawn and no
// key is taken (the user cannot see what it would do).
void follow_terminal_size();
bool screen_too_small();

// Hooks from terminal start-up and shutdown into the window registry.
void windows_forget_all();

// The first key pushed back by key_push_back, taken out of the queue; false when none is.
bool take_pushed_key(int* key);

}  // namespace platform::detail
