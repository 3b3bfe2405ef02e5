// Key names as screen tests write them, and the bytes an xterm sends for each.
//
// Names (case-blind):
//   a single character, e.g. "q", "Q", "7", "é"   the character itself, UTF-8
//   Enter  Esc  Tab  Backspace  Space              CR, ESC, HT, DEL (0x7f), ' '
//   Up Down Left Right Home End PgUp PgDn Ins Del  cursor and editing keys
//   F1 .. F12                                      function keys
//   Ctrl+<letter>                                  the control character: Ctrl+A = 0x01
//   Alt+<character>                                ESC followed by the character
//   Shift+, Ctrl+, Alt+ before a cursor, editing or function key, and Shift+Tab
// Aliases: Escape, Return, PageUp, PageDown, Insert, Delete.
//
// Cursor keys and Home/End depend on the terminal's cursor-key mode (curses' keypad() turns on
// application mode: Up is ESC O A, otherwise ESC [ A), so those are encoded by the terminal
// emulator that tracks the mode; everything else is a fixed byte string. The xterm sequences:
//   F1..F4 ESC O P..S; F5 ESC[15~ F6 ESC[17~ F7 ESC[18~ F8 ESC[19~ F9 ESC[20~ F10 ESC[21~
//   F11 ESC[23~ F12 ESC[24~; Ins ESC[2~ Del ESC[3~ PgUp ESC[5~ PgDn ESC[6~; Shift+Tab ESC[Z;
//   with modifiers: Ctrl+Home ESC[1;5H, Ctrl+End ESC[1;5F, Shift+F1 ESC[1;2P, Ctrl+Del ESC[3;5~
//   (modifier code 1 + Shift 1 + Alt 2 + Ctrl 4).
#pragma once

#include <string>
#include <string_view>

struct VTerm;

namespace e2e {

inline constexpr int kErrUnknownKey = -1;

// One key press: either literal bytes, or a key of the terminal emulator (VTermKey) with its
// modifier bits (VTermModifier), which the emulator turns into bytes in its current mode.
struct KeyStroke {
  std::string literal;  // non-empty: send these bytes as they are
  int vterm_key = 0;    // VTermKey, when literal is empty
  int modifiers = 0;    // VTermModifier bits
};

// Parses a key name; 0, or kErrUnknownKey with *out unchanged.
[[nodiscard]] int parse_key(std::string_view name, KeyStroke* out);

// The bytes to send for `stroke`: its literal, or what `emulator` encodes for its key in the
// emulator's current modes. The emulator's output callback must append to *emulator_output;
// what it appends for the key is taken out of there and returned.
std::string key_bytes(const KeyStroke& stroke, VTerm* emulator, std::string* emulator_output);

}  // namespace e2e
