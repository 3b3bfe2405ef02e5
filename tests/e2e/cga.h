// Reading a terminal cell back as the CGA attribute byte the program meant to draw.
//
// The program names its colours as CGA attribute bytes (low nibble foreground, next three bits
// background, top bit blink) and draws them through curses: each CGA colour number becomes a
// curses colour, a bright foreground (bit 3) becomes bold, bit 7 becomes blink. This header is
// the inverse of that mapping, written out as one table so a test compares attribute bytes
// exactly as the program chose them.
//
//   CGA  name        curses colour
//   0    black       0 COLOR_BLACK
//   1    blue        4 COLOR_BLUE
//   2    green       2 COLOR_GREEN
//   3    cyan        6 COLOR_CYAN
//   4    red         1 COLOR_RED
//   5    magenta     5 COLOR_MAGENTA
//   6    brown       3 COLOR_YELLOW
//   7    light grey  7 COLOR_WHITE
//
// Terminal colour indices 8..15 are the bright forms of 0..7 (curses may pick them for bold
// text): on the foreground they read as CGA colour + 8, on the background as CGA colour with
// bit 7 (the "intense background" reading of that bit). The terminal's default colours read as
// light grey on black, 0x07.
#pragma once

#include <cstdint>

namespace e2e {

// What a cell's colours and pen flags are, independent of the terminal emulator's types.
struct TermColour {
  enum class Kind { kDefault, kIndexed, kRgb };
  Kind kind = Kind::kDefault;
  int index = 0;  // valid for kIndexed: 0..255
};

struct CellPen {
  TermColour fg;
  TermColour bg;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

// An attribute that no CGA byte describes (a 256-colour or RGB colour).
inline constexpr int kUnmappedAttr = -1;

// The CGA colour number (0..7) for curses colour 0..7; -1 outside that range.
int cga_of_curses(int curses_colour);

// The curses colour (0..7) for CGA colour number 0..7 (the bright bit is ignored); -1 outside.
int curses_of_cga(int cga_colour);

// The CGA attribute byte 0..255 of a cell drawn with `pen`, or kUnmappedAttr.
// Reverse video swaps the two colours before bold brightens the shown foreground, as a
// terminal shows it.
int cga_attr(const CellPen& pen);

}  // namespace e2e
