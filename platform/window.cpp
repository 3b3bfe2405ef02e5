/*
 * Keeps a table of windows by handle, each backed by a curses window and panel clipped to the
 * 25x80 screen. Public functions look a window up through find, change its record, and draw in
 * outer coordinates that draw_outer and blank_outer shift into the curses window. Border and title
 * are only recorded when set; window_activate puts them on the window and raises its panel. The
 * current window and the activation counter are shared by all calls. Nothing here sends output to
 * the terminal; that waits for screen_flush.
 */
#include "platform/window.h"

#include <algorithm>
#include <map>
#include <string>

#include "platform/colours.h"
#include "platform/curses_internal.h"
#include "platform/number_text.h"

namespace platform {
namespace {

struct Window {
  WindowRect outer;
  bool has_border = false;
  std::string border_chars;
  int border_attr = kColourBorder;
  bool has_title = false;
  int title_row = 0;
  int title_col = -1;
  std::string title;
  int title_attr = kColourBorder;
  int colour = kColourWindow;
  bool keep = false;
  bool drawn = false;    // has been drawn by an activation (so it has an image)
  bool blanked = false;  // blanked by a whole-screen clear since it was last drawn
  // Set by activation and cleared by deactivation; it stays true under a whole-screen clear and
  // when other windows cover this one.
  bool shown = false;
  long shown_seq = 0;    // order of activation, for "the most recently shown"
  // The curses window covers the part of the outer rectangle that lies on the 25x80
  // screen; (y0, x0) is where the outer rectangle's top-left corner falls in it (<= 0).
  WINDOW* win = nullptr;
  // Null together with win when curses was not active at definition or the rectangle lies off the
  // screen. The record still works for sizes, selection and activation order; drawing is skipped.
  PANEL* panel = nullptr;
  int y0 = 0;
  int x0 = 0;

  // Cells taken by the border on each side. An outer rectangle of rows 5 to 14 has 10 rows, so 8
  // inner rows with a border.
  int inset() const { return has_border ? 1 : 0; }
  int inner_height() const { return outer.bottom - outer.top + 1 - 2 * inset(); }
  int inner_width() const { return outer.right - outer.left + 1 - 2 * inset(); }
};

std::map<int, Window> g_windows;
int g_next_handle = 0;
int g_current = kNoWindow;
long g_seq = 0;

// With no current window, g_current is -1, which is never a key because handles start at 0, so the
// lookup gives nullptr.
Window* find(int w) {
  if (w == kCurrentWindow) w = g_current;
  auto it = g_windows.find(w);
  return it == g_windows.end() ? nullptr : &it->second;
}

int handle_of(int w) { return w == kCurrentWindow ? g_current : w; }

// Draws along one outer row of the window, in outer coordinates.
void draw_outer(Window& win, int orow, int ocol, std::string_view text, int attr) {
  if (win.win) detail::draw_bytes(win.win, win.y0 + orow, win.x0 + ocol, text, attr);
}

void blank_outer(Window& win, int orow, int ocol, int count, int attr) {
  if (win.win) detail::draw_blanks(win.win, win.y0 + orow, win.x0 + ocol, count, attr);
}

// A row at or past the inner height clears nothing. The border lies outside the cleared cells and
// survives.
void clear_inner_from(Window& win, int row) {
  const int inset = win.inset();
  for (int r = row < 0 ? 0 : row; r < win.inner_height(); ++r)
    blank_outer(win, r + inset, inset, win.inner_width(), win.colour);
}

// border_chars is indexed as top, bottom, left, right, then the four corners. window_border
// accepts only eight characters, so each index exists once has_border is set.
void draw_border(Window& win) {
  if (!win.has_border) return;
  const std::string& b = win.border_chars;
  const int height = win.outer.bottom - win.outer.top + 1;
  const int width = win.outer.right - win.outer.left + 1;
  const int a = win.border_attr;
  // A width below 2 would make width - 2 negative and turn into a huge string length, so the
  // horizontal lines are drawn only when there is room between the corners.
  if (width > 2) {
    draw_outer(win, 0, 1, std::string(width - 2, b[0]), a);
    draw_outer(win, height - 1, 1, std::string(width - 2, b[1]), a);
  }
  for (int r = 1; r < height - 1; ++r) {
    draw_outer(win, r, 0, b.substr(2, 1), a);
    draw_outer(win, r, width - 1, b.substr(3, 1), a);
  }
  draw_outer(win, 0, 0, b.substr(4, 1), a);
  draw_outer(win, 0, width - 1, b.substr(5, 1), a);
  draw_outer(win, height - 1, 0, b.substr(6, 1), a);
  draw_outer(win, height - 1, width - 1, b.substr(7, 1), a);
}

void draw_title(Window& win) {
  if (!win.has_title || win.title.empty()) return;
  const int width = win.outer.right - win.outer.left + 1;
  const int len = static_cast<int>(win.title.size());
  const int col = win.title_col < 0 ? centred_title_column(0, width, len) : win.title_col;
  draw_outer(win, win.title_row, col, win.title, win.title_attr);
}

// The order matters: the title comes last because on row 0 it overwrites part of the top border.
void draw_fresh(Window& win) {
  clear_inner_from(win, 0);
  draw_border(win);
  draw_title(win);
  win.drawn = true;
  win.blanked = false;
}

// Clips the outer rectangle to the screen and remembers the shift. For outer rows -2 to 10, the
// curses window has 11 rows from screen row 0 and y0 is -2, so outer row 2 lands on its row 0.
void create_curses_window(Window& win) {
  if (!detail::curses_state().active) return;
  const int top = win.outer.top < 0 ? 0 : win.outer.top;
  const int left = win.outer.left < 0 ? 0 : win.outer.left;
  const int bottom = win.outer.bottom > kScreenRows - 1 ? kScreenRows - 1 : win.outer.bottom;
  const int right = win.outer.right > kScreenCols - 1 ? kScreenCols - 1 : win.outer.right;
  if (top > bottom || left > right) return;  // wholly off the screen: nothing to draw
  win.win = newwin(bottom - top + 1, right - left + 1, top, left);
  if (!win.win) return;
  win.y0 = win.outer.top - top;
  win.x0 = win.outer.left - left;
  detail::set_window_background(win.win, win.colour);
  werase(win.win);
  win.panel = new_panel(win.win);
  // A new panel starts out visible on top; hiding it keeps the window off the screen until
  // window_activate.
  if (win.panel) hide_panel(win.panel);
}

// The panel goes before the curses window it refers to. Both pointers are then cleared, so a
// second call does nothing.
void destroy_curses_window(Window& win) {
  if (win.panel) del_panel(win.panel);
  if (win.win) delwin(win.win);
  win.panel = nullptr;
  win.win = nullptr;
}

// The shown window activated last, or kNoWindow.
int most_recent_shown() {
  int best = kNoWindow;
  long best_seq = -1;
  for (auto& [h, win] : g_windows)
    if (win.shown && win.shown_seq > best_seq) {
      best = h;
      best_seq = win.shown_seq;
    }
  return best;
}

// Writes text with wrapping into the inner area of win, or onto the bare screen.
int write_wrapped(int row, int col, std::string_view text, int attr, bool window_colour) {
  Window* win = find(kCurrentWindow);
  const int height = win ? win->inner_height() : kScreenRows;
  const int width = win ? win->inner_width() : kScreenCols;
  if (width <= 0 || row < 0 || col < 0) return 0;
  // The window's own colour replaces attr only where there is a window; on the bare screen the
  // caller's attr is used.
  if (win && window_colour) attr = win->colour;
  // A column past the edge is turned into further rows. With width 10, row 1 and column 23 become
  // row 3, column 3, and the first piece then holds at most 7 characters.
  row += col / width;
  col %= width;
  const detail::CursesState& s = detail::curses_state();
  while (!text.empty() && row < height) {
    const std::size_t n = std::min<std::size_t>(text.size(), width - col);
    if (win) {
      draw_outer(*win, row + win->inset(), col + win->inset(), text.substr(0, n), attr);
    } else if (s.active) {
      detail::draw_bytes(stdscr, row, col, text.substr(0, n), attr);
    }
    text.remove_prefix(n);
    ++row;
    col = 0;
  }
  return 0;
}

}  // namespace

// Only a last row or column smaller than the first is replaced; equal values give a rectangle one
// cell high or wide.
WindowRect resolve_rect(int first_row, int first_col, int last_row, int last_col) {
  WindowRect r{first_row, first_col, last_row, last_col};
  if (r.bottom < r.top) r.bottom = kScreenRows - 1;
  if (r.right < r.left) r.right = kScreenCols - 1;
  return r;
}

// Width 40 and length 7 give offset 16; a title longer than the width gives a negative offset and
// starts at outer_left.
int centred_title_column(int outer_left, int outer_width, int length) {
  const int offset = (outer_width - length) / 2;
  return outer_left + (offset > 0 ? offset : 0);
}

int window_define(int first_row, int first_col, int last_row, int last_col) {
  const int handle = g_next_handle++;
  Window& win = g_windows[handle];
  win.outer = resolve_rect(first_row, first_col, last_row, last_col);
  create_curses_window(win);
  g_current = handle;
  return handle;
}

// The inset changes at once, so later writes shift by one cell even before the border itself is
// drawn.
int window_border(std::string_view chars, int attr) {
  Window* win = find(kCurrentWindow);
  if (!win) return kErrNoWindow;
  if (chars.size() != 8) return kErrBadBorder;
  win->has_border = true;
  win->border_chars.assign(chars);
  win->border_attr = attr;
  return 0;
}

int window_title(int row, int col, std::string_view text, int attr) {
  Window* win = find(kCurrentWindow);
  if (!win) return kErrNoWindow;
  win->has_title = true;
  win->title_row = row;
  win->title_col = col;
  win->title.assign(text);
  win->title_attr = attr;
  return 0;
}

int window_keep_contents() {
  Window* win = find(kCurrentWindow);
  if (!win) return kErrNoWindow;
  win->keep = true;
  return 0;
}

int window_colour(int attr) {
  Window* win = find(kCurrentWindow);
  if (!win) return kErrNoWindow;
  win->colour = attr;
  if (win->win) detail::set_window_background(win->win, attr);
  return 0;
}

int window_activate(int w) {
  Window* win = find(w);
  if (!win) return kErrNoWindow;
  // Draws afresh after a whole-screen clear, or when the window was hidden and has no kept image.
  // A first activation always draws afresh, so text written before it is cleared even with
  // window_keep_contents.
  if (win->blanked || (!win->shown && !(win->keep && win->drawn))) draw_fresh(*win);
  if (win->panel) {
    show_panel(win->panel);
    top_panel(win->panel);
  }
  win->shown = true;
  // Raising a window that is already shown also renews its number, which keeps most_recent_shown
  // in step with the panel order.
  win->shown_seq = ++g_seq;
  g_current = handle_of(w);
  return 0;
}

int window_select(int w) {
  const int previous = g_current;
  if (w == kCurrentWindow) return previous;
  if (!find(w)) return kErrNoWindow;
  g_current = w;
  return previous;
}

int window_deactivate(int w) {
  Window* win = find(w);
  if (!win) return kErrNoWindow;
  if (win->panel) hide_panel(win->panel);
  win->shown = false;
  return 0;
}

// The current window is chosen anew even if the closed one was not current, so a window selected
// while hidden loses its place.
int window_close(int w) {
  const int handle = handle_of(w);
  auto it = g_windows.find(handle);
  if (it == g_windows.end()) return kErrNoWindow;
  destroy_curses_window(it->second);
  g_windows.erase(it);
  g_current = most_recent_shown();
  return 0;
}

int window_clear(int row) {
  if (row >= 0) {
    Window* win = find(kCurrentWindow);
    if (!win) return kErrNoWindow;
    clear_inner_from(*win, row);
    return 0;
  }
  if (detail::curses_state().active) {
    detail::set_window_background(stdscr, kColourScreen);
    werase(stdscr);
  }
  // Hidden windows are left alone, so a kept image survives the clear. Shown ones lose their
  // border too, and blanked makes the next activation draw them again.
  for (auto& [h, win] : g_windows) {
    if (!win.shown) continue;
    const int height = win.outer.bottom - win.outer.top + 1;
    for (int r = 0; r < height; ++r)
      blank_outer(win, r, 0, win.outer.right - win.outer.left + 1, kColourScreen);
    win.blanked = true;
  }
  return 0;
}

int window_write(int row, int col, std::string_view text) {
  return write_wrapped(row, col, text, kColourWindow, true);
}

int window_write_attr(int row, int col, std::string_view text, int attr) {
  return write_wrapped(row, col, text, attr, false);
}

// Text "AB" with length 5 is written as "AB" and three blanks, which wipes the rest of an older,
// longer value.
int window_write_len(int row, int col, std::string_view text, int length) {
  if (length <= 0) return 0;
  std::string exact(text.substr(0, static_cast<std::size_t>(length)));
  exact.resize(static_cast<std::size_t>(length), ' ');
  return window_write(row, col, exact);
}

int window_write_number(int row, int col, double value, int width, int decimals) {
  return window_write(row, col, format_fixed(value, width, decimals));
}

// Stores a screen position, so it adds the outer corner and the inset: outer top 5 with a border
// and row 2 gives screen row 8. Hiding leaves the stored position as it was.
int window_set_cursor(int row, int col) {
  detail::CursesState& s = detail::curses_state();
  if (row < 0 || col < 0) {
    s.show_cursor = false;
    return 0;
  }
  int top = 0, left = 0;
  if (Window* win = find(kCurrentWindow)) {
    top = win->outer.top + win->inset();
    left = win->outer.left + win->inset();
  }
  s.cursor_row = top + row;
  s.cursor_col = left + col;
  s.show_cursor = true;
  return 0;
}

int window_inner_height(int w) {
  Window* win = find(w);
  return win ? win->inner_height() : kErrNoWindow;
}

int window_inner_width(int w) {
  Window* win = find(w);
  return win ? win->inner_width() : kErrNoWindow;
}

bool window_outer_rect(int w, WindowRect* rect) {
  Window* win = find(w);
  if (!win) return false;
  if (rect) *rect = win->outer;
  return true;
}

int window_current() { return g_current; }

int window_front() {
  // Panels raise in activation order, so the latest activation still shown is on top.
  return most_recent_shown();
}

bool window_is_shown(int w) {
  Window* win = find(w);
  return win && win->shown;
}

int window_count() { return static_cast<int>(g_windows.size()); }

namespace detail {

void draw_through_windows(int row, int col, std::string_view text, int attr) {
  if (!curses_state().active) return;
  draw_bytes(stdscr, row, col, text, attr);
  const int len = static_cast<int>(text.size());
  for (auto& [h, win] : g_windows) {
    if (!win.shown || !win.win) continue;
    // The window's curses window starts at screen (top, left) = outer corner - (y0, x0).
    const int top = win.outer.top - win.y0, left = win.outer.left - win.x0;
    // Windows that the text does not touch are skipped. A text starting left of the window passes
    // a negative column, and its visible part is still drawn.
    const int y = row - top;
    if (y < 0 || y >= getmaxy(win.win) || col + len <= left || col >= left + getmaxx(win.win))
      continue;
    draw_bytes(win.win, y, col - left, text, attr);  // clipped to the window by draw_bytes
  }
}

// g_next_handle is not reset, so handles from before stay invalid after the terminal is started
// again. terminal_shutdown calls this while the curses screen still exists.
void windows_forget_all() {
  for (auto& [h, win] : g_windows) destroy_curses_window(win);
  g_windows.clear();
  g_current = kNoWindow;
}

}  // namespace detail
}  // namespace platform
