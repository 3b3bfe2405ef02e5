// The mapping between CGA attribute bytes and curses colours and attributes.
//
// CGA numbers its eight colours black, blue, green, cyan, red, magenta, brown, light grey;
// curses numbers them black, red, green, yellow, blue, magenta, cyan, white. A bright
// foreground (bit 3) is shown as bold, bit 7 as blink. Each of the 64 foreground/background
// pairs gets a curses colour pair of its own at start-up.
#pragma once

namespace platform {

// Curses colour number (COLOR_BLACK .. COLOR_WHITE) of a CGA colour 0..7, and back.
int cga_to_curses_colour(int cga);
int curses_to_cga_colour(int curses_colour);

// The colour pair number that terminal start-up gives to the attribute's foreground and
// background (bright and blink bits ignored), when the terminal has at least `pairs_available`
// pairs. With 65 pairs or more every combination has a pair of its own, numbered
// 1 + background * 8 + foreground; with fewer, the numbers are background * 8 + foreground,
// and black on black falls to pair 0 (the terminal's default colours).
int colour_pair_of(int attr, int pairs_available);

}  // namespace platform
