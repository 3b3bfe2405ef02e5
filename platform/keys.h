// Keys as DOS key codes.
//
// A key is an int: a character's code page 437 code (1..255; Ctrl+A .. Ctrl+Z are 1..26,
// Backspace 8, Tab 9, Enter 13, Esc 27), or for a key without a character its PC scan code
// times 256 (Up 0x4800, F1 0x3B00, Alt+X 0x2D00, ...). 0 is never a key: functions that
// decode return 0 for "no key".
//
// read_key turns what the terminal sends into these codes: curses' keypad codes, escape
// sequences curses did not decode, Esc followed at once by a letter or digit (Alt+letter),
// and typed Unicode characters (as their code page 437 byte; a character the code page lacks
// as kKeyForeignCharacter). The decoding is split into pure functions below so it can be
// tested without a terminal.
#pragma once

#include <string_view>

namespace platform {

constexpr int kKeyCtrlA = 1;
constexpr int kKeyCtrlB = 2;
constexpr int kKeyCtrlC = 3;
constexpr int kKeyCtrlD = 4;
constexpr int kKeyCtrlE = 5;
constexpr int kKeyCtrlN = 14;
constexpr int kKeyCtrlQ = 17;
constexpr int kKeyCtrlR = 18;
constexpr int kKeyCtrlS = 19;
constexpr int kKeyCtrlW = 23;
constexpr int kKeyCtrlX = 24;
constexpr int kKeyCtrlY = 25;
constexpr int kKeyCtrlZ = 26;
constexpr int kKeyBackspace = 8;
constexpr int kKeyTab = 9;
constexpr int kKeyEnter = 13;
constexpr int kKeyEsc = 27;

constexpr int kKeyShiftTab = 0x0F00;
constexpr int kKeyHome = 0x4700;
constexpr int kKeyUp = 0x4800;
constexpr int kKeyPgUp = 0x4900;
constexpr int kKeyLeft = 0x4B00;
constexpr int kKeyRight = 0x4D00;
constexpr int kKeyEnd = 0x4F00;
constexpr int kKeyDown = 0x5000;
constexpr int kKeyPgDn = 0x5100;
constexpr int kKeyIns = 0x5200;
constexpr int kKeyDel = 0x5300;
constexpr int kKeyCtrlLeft = 0x7300;
constexpr int kKeyCtrlRight = 0x7400;
constexpr int kKeyCtrlEnd = 0x7500;
constexpr int kKeyCtrlPgDn = 0x7600;
constexpr int kKeyCtrlHome = 0x7700;
constexpr int kKeyCtrlPgUp = 0x8400;
constexpr int kKeyCtrlUp = 0x8D00;
constexpr int kKeyCtrlDown = 0x9100;
constexpr int kKeyCtrlIns = 0x9200;
constexpr int kKeyCtrlDel = 0x9300;
constexpr int kKeyCtrlAt = 0x0300;  // Ctrl+@ / Ctrl+Space, whose character would be 0
// A character typed that code page 437 has no byte for (a euro sign, an emoji): no PC key
// gives this code. It is neither a character nor a command: entry fields refuse it with the
// bell, and everywhere else it is a key without a meaning.
constexpr int kKeyForeignCharacter = 0xFF00;

constexpr int kKeyF1 = 0x3B00;  // F1..F10 are 0x3B00..0x4400 in steps of 0x100
constexpr int kKeyF10 = 0x4400;
constexpr int kKeyF11 = 0x8500;
constexpr int kKeyF12 = 0x8600;
constexpr int kKeyShiftF1 = 0x5400;  // Shift+F1..F10: 0x5400..0x5D00
constexpr int kKeyCtrlF1 = 0x5E00;   // Ctrl+F1..F10:  0x5E00..0x6700
constexpr int kKeyAltF1 = 0x6800;    // Alt+F1..F10:   0x6800..0x7100

constexpr int kKeyAltA = 0x1E00, kKeyAltB = 0x3000, kKeyAltC = 0x2E00, kKeyAltD = 0x2000;
constexpr int kKeyAltE = 0x1200, kKeyAltF = 0x2100, kKeyAltG = 0x2200, kKeyAltH = 0x2300;
constexpr int kKeyAltI = 0x1700, kKeyAltJ = 0x2400, kKeyAltK = 0x2500, kKeyAltL = 0x2600;
constexpr int kKeyAltM = 0x3200, kKeyAltN = 0x3100, kKeyAltO = 0x1800, kKeyAltP = 0x1900;
constexpr int kKeyAltQ = 0x1000, kKeyAltR = 0x1300, kKeyAltS = 0x1F00, kKeyAltT = 0x1400;
constexpr int kKeyAltU = 0x1600, kKeyAltV = 0x2F00, kKeyAltW = 0x1100, kKeyAltX = 0x2D00;
constexpr int kKeyAltY = 0x1500, kKeyAltZ = 0x2C00;
constexpr int kKeyAlt1 = 0x7800;  // Alt+1..Alt+9 are 0x7800..0x8000, Alt+0 is 0x8100

// Waits for the next key and returns it (never 0). Brings the screen up to date first
// (screen_flush). Keys pushed back come first. Terminal resizes are not keys; keys typed
// while the terminal is too small for the screen are thrown away. Without a terminal it
// returns kKeyEsc, so that loops run by mistake end. A request to leave (leave.h: SIGTERM,
// SIGHUP, or the keyboard input ending for good) is acted on here, before anything else and
// while waiting: the leave handler runs, and if it returns, read_key returns kKeyEsc.
int read_key();

// The next key if one arrives within `milliseconds` (keys pushed back first), else 0. A
// request to leave is acted on as read_key does (kKeyEsc when the leave handler returns).
// Without a terminal: 0.
int read_key_within(int milliseconds);

// Throws away every key typed so far and not yet read, and the keys pushed back, so that
// nothing typed while the program could not answer (waiting for a lock) is carried out.
void discard_typed_keys();

// Makes `key` the next key read_key returns (before anything typed); keys pushed back come
// out in the order they were pushed.
void key_push_back(int key);

// --- pure decoding ---

// The DOS code of a curses key code (KEY_UP, KEY_F(1), KEY_BTAB, ... as in <curses.h>), or
// 0 for a code that has none. Function keys follow the xterm convention: KEY_F(13..24) are
// Shift+F1..F12, KEY_F(25..36) Ctrl+F1..F12, KEY_F(49..60) Alt+F1..F12.
int key_from_curses(int code);

// The DOS code of a character the terminal sent (a Unicode code point): printable ones as
// their code page 437 byte, control characters as themselves (DEL 127 as Backspace 8, 0 as
// kKeyCtrlAt); kKeyForeignCharacter when code page 437 has no such character.
int key_from_char(char32_t ch);

// The DOS code of what followed an Esc: one letter or digit gives its Alt key ("x" ->
// Alt+X); "[A", "OA", "[1;5H", "[3~", "[Z", "OP", "[15;2~" and the rest of the xterm, VT220
// and Linux console sequences give their key (modifier 2 = Shift, 3 = Alt, 5 = Ctrl; the
// combination a PC has no code for drops the modifier). 0 when unknown.
int key_from_escape_sequence(std::string_view after_esc);

// Alt+letter or Alt+digit for a letter (either case) or digit; 0 for anything else.
int alt_key_of(int ch);

// True for a CSI or SS3 sequence that is complete: "[" params final-byte, or "O" optional
// digits and a letter. Used to know when to stop reading a sequence byte by byte.
bool escape_sequence_complete(std::string_view after_esc);

}  // namespace platform
