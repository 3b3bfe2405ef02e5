#include "platform/curses_colour.h"

namespace platform {
namespace {

// CGA colour number -> curses colour number (COLOR_BLACK=0, RED=1, GREEN=2, YELLOW=3,
// BLUE=4, MAGENTA=5, CYAN=6, WHITE=7). CGA brown is curses' yellow without bold.
constexpr int kCgaToCurses[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

int cga_to_curses_colour(int cga) { return kCgaToCurses[cga & 7]; }

int curses_to_cga_colour(int curses_colour) {
  for (int i = 0; i < 8; ++i)
    if (kCgaToCurses[i] == (curses_colour & 7)) return i;
  return 0;
}

int colour_pair_of(int attr, int pairs_available) {
  const int fg = attr & 0x07;
  const int bg = (attr >> 4) & 0x07;
  const int index = bg * 8 + fg;
  return pairs_available > 64 ? index + 1 : index;
}

}  // namespace platform
