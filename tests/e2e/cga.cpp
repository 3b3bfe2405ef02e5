#include "tests/e2e/cga.h"

namespace e2e {
namespace {

// kCgaOfCurses[curses colour] = CGA colour number. The two orders differ in where red and blue
// (and so yellow/brown and cyan) sit: CGA counts blue as bit 0, curses counts red as bit 0.
constexpr int kCgaOfCurses[8] = {
    0,  // COLOR_BLACK   -> black
    4,  // COLOR_RED     -> red
    2,  // COLOR_GREEN   -> green
    6,  // COLOR_YELLOW  -> brown
    1,  // COLOR_BLUE    -> blue
    5,  // COLOR_MAGENTA -> magenta
    3,  // COLOR_CYAN    -> cyan
    7,  // COLOR_WHITE   -> light grey
};

constexpr int kDefaultFg = 7;  // light grey
constexpr int kDefaultBg = 0;  // black

// The CGA colour 0..15 of a terminal colour (8..15 for the bright indices); -1 if none.
int cga_colour(const TermColour& colour, int default_colour) {
  switch (colour.kind) {
    case TermColour::Kind::kDefault:
      return default_colour;
    case TermColour::Kind::kIndexed:
      if (colour.index >= 0 && colour.index < 8) return kCgaOfCurses[colour.index];
      if (colour.index >= 8 && colour.index < 16) return kCgaOfCurses[colour.index - 8] + 8;
      return -1;
    case TermColour::Kind::kRgb:
      return -1;
  }
  return -1;
}

}  // namespace

int cga_of_curses(int curses_colour) {
  if (curses_colour < 0 || curses_colour >= 8) return -1;
  return kCgaOfCurses[curses_colour];
}

int curses_of_cga(int cga_colour) {
  if (cga_colour < 0 || cga_colour >= 16) return -1;
  for (int i = 0; i < 8; ++i) {
    if (kCgaOfCurses[i] == (cga_colour & 7)) return i;
  }
  return -1;
}

int cga_attr(const CellPen& pen) {
  int fg = cga_colour(pen.fg, kDefaultFg);
  int bg = cga_colour(pen.bg, kDefaultBg);
  if (fg < 0 || bg < 0) return kUnmappedAttr;
  if (pen.reverse) {
    int swapped = fg;
    fg = bg;
    bg = swapped;
  }
  bool intense_bg = bg >= 8;
  if (pen.bold) fg |= 8;
  int attr = ((bg & 7) << 4) | fg;
  if (pen.blink || intense_bg) attr |= 0x80;
  return attr;
}

}  // namespace e2e
