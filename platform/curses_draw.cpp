/*
 * Turns code page 437 bytes into curses cells, and CGA attribute bytes into curses attributes and
 * colour pairs and back. draw_blanks goes through draw_bytes, which clips the text, swaps the
 * window's background while it writes and hands the visible bytes to put_byte. The conversions
 * read the colour and character-set fields of the one CursesState, so these must be set before
 * drawing.
 */
#include <climits>
#include <cwchar>
#include <string>

#include "platform/cp437.h"
#include "platform/curses_colour.h"
#include "platform/curses_internal.h"

namespace platform::detail {

CursesState& curses_state() {
  static CursesState state;
  return state;
}

attr_t curses_attrs_of(int attr) {
  const CursesState& s = curses_state();
  attr_t a = A_NORMAL;
  if (attr & 0x08) a |= A_BOLD;
  if (attr & 0x80) a |= A_BLINK;
  // Without colours a light background stands out as reverse video.
  if (!s.colours && ((attr >> 4) & 0x07) == 0x07) a |= A_REVERSE;
  return a;
}

short curses_pair_of(int attr) {
  const CursesState& s = curses_state();
  if (!s.colours) return 0;
  return static_cast<short>(colour_pair_of(attr, s.pairs));
}

int attr_of_curses(attr_t attrs, int pair) {
  // Light grey on black (0x07) stands when the pair is 0 or pair_content fails.
  int fg = 7, bg = 0;
  const CursesState& s = curses_state();
  if (s.colours && pair > 0) {
    short f = 0, b = 0;
    if (pair_content(static_cast<short>(pair), &f, &b) == OK) {
      fg = curses_to_cga_colour(f);
      bg = curses_to_cga_colour(b);
    }
  } else if (!s.colours && (attrs & A_REVERSE)) {
    fg = 0;
    bg = 7;
  }
  // Bold cyan-free example: foreground 6 on background 1 gives 0x16, and A_BOLD makes it 0x1E.
  int attr = fg | (bg << 4);
  if (attrs & A_BOLD) attr |= 0x08;
  if (attrs & A_BLINK) attr |= 0x80;
  return attr;
}

void set_window_background(WINDOW* w, int attr) {
  cchar_t blank;
  const wchar_t text[2] = {L' ', L'\0'};
  setcchar(&blank, text, curses_attrs_of(attr), curses_pair_of(attr), nullptr);
  // wbkgrndset leaves cells already in the window alone, unlike wbkgrnd; draw_bytes relies on this
  // when it swaps the background twice.
  wbkgrndset(w, &blank);
}

namespace {

// Puts one byte at (y, x) of w; the caller has set the background to the same attribute.
void put_byte(WINDOW* w, int y, int x, unsigned char byte, attr_t a, short pair) {
  const CursesState& s = curses_state();
  wchar_t wc = static_cast<wchar_t>(cp437_to_unicode(byte));
  if (!s.utf8 && wc >= 0x80) {
    if (const char acs = cp437_acs_letter(byte)) {
      mvwaddch(w, y, x, NCURSES_ACS(acs) | a | COLOR_PAIR(pair));
      return;
    }
    // The conversion is only a test of whether the locale can encode the character; buf is not
    // used afterwards.
    char buf[MB_LEN_MAX];
    std::mbstate_t state{};
    if (std::wcrtomb(buf, wc, &state) == static_cast<std::size_t>(-1)) wc = L'?';
  }
  const wchar_t text[2] = {wc, L'\0'};
  cchar_t cell;
  setcchar(&cell, text, a, pair, nullptr);
  mvwadd_wch(w, y, x, &cell);  // ERR at the bottom-right cell, but the cell is written
}

}  // namespace

void draw_bytes(WINDOW* w, int y, int x, std::string_view bytes, int attr) {
  if (w == nullptr || y < 0 || y >= getmaxy(w)) return;
  cchar_t saved;
  wgetbkgrnd(w, &saved);
  set_window_background(w, attr);
  const attr_t a = curses_attrs_of(attr);
  const short pair = curses_pair_of(attr);
  const int width = getmaxx(w);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Bytes left of the window are skipped but still take up columns: "ABCD" at x = -2 shows "C"
    // in column 0.
    const int col = x + static_cast<int>(i);
    if (col >= width) break;
    if (col >= 0) put_byte(w, y, col, static_cast<unsigned char>(bytes[i]), a, pair);
  }
  wbkgrndset(w, &saved);
}

void draw_blanks(WINDOW* w, int y, int x, int count, int attr) {
  if (count <= 0) return;
  static const std::string kBlanks(256, ' ');
  // Goes in pieces no longer than kBlanks: a count of 600 is written as 256, 256 and 88.
  while (count > 0) {
    const int n = count < 256 ? count : 256;
    draw_bytes(w, y, x, std::string_view(kBlanks).substr(0, n), attr);
    x += n;
    count -= n;
  }
}

}  // namespace platform::detail
