// Terminal input -> DOS key codes, without a terminal.
#include <gtest/gtest.h>

// Must come before the curses header, which reads it while being included to decide whether to
// declare its wide-character interface.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include <string>

#include "platform/keys.h"

namespace platform {
namespace {

TEST(KeyDecode, EscapeSequences) {
  struct Case {
    // The bytes that follow ESC; the ESC itself is left out.
    const char* after_esc;
    int key;
  };
  // Where a key has no character, the code is the scan code in the high byte over a zero low byte:
  // F2 is 0x3C00. A second parameter is the modifier, 2 for Shift, 3 for Alt and 5 for Ctrl, so
  // "[21;5~" is Ctrl+F10, 0x6700. A modified key without a code of its own falls back to the plain
  // one, as "[1;2A" does. One letter or digit means Alt with that key, in either case. Unknown,
  // unfinished, empty or overlong input gives 0.
  const Case cases[] = {
      {"[A", kKeyUp},          {"OA", kKeyUp},          {"[B", kKeyDown},
      {"OB", kKeyDown},        {"[C", kKeyRight},       {"[D", kKeyLeft},
      {"[H", kKeyHome},        {"OH", kKeyHome},        {"[1~", kKeyHome},
      {"[7~", kKeyHome},       {"[F", kKeyEnd},         {"OF", kKeyEnd},
      {"[4~", kKeyEnd},        {"[8~", kKeyEnd},        {"[2~", kKeyIns},
      {"[3~", kKeyDel},        {"[5~", kKeyPgUp},       {"[6~", kKeyPgDn},
      {"[1;5H", kKeyCtrlHome}, {"[1;5F", kKeyCtrlEnd},  {"[7;5~", kKeyCtrlHome},
      {"[8;5~", kKeyCtrlEnd},  {"[1;5D", kKeyCtrlLeft}, {"[1;5C", kKeyCtrlRight},
      {"[5;5~", kKeyCtrlPgUp}, {"[6;5~", kKeyCtrlPgDn}, {"[3;5~", kKeyCtrlDel},
      {"[1;2A", kKeyUp},       {"[1;3B", kKeyDown},     {"[Z", kKeyShiftTab},
      {"OP", kKeyF1},          {"OQ", 0x3C00},          {"OR", 0x3D00},
      {"OS", 0x3E00},          {"[11~", kKeyF1},        {"[15~", 0x3F00},
      {"[17~", 0x4000},        {"[18~", 0x4100},        {"[19~", 0x4200},
      {"[20~", 0x4300},        {"[21~", kKeyF10},       {"[23~", kKeyF11},
      {"[24~", kKeyF12},       {"[[A", kKeyF1},         {"[[E", 0x3F00},
      {"[1;2P", kKeyShiftF1},  {"[1;5P", kKeyCtrlF1},   {"[1;3P", kKeyAltF1},
      {"[21;2~", 0x5D00},      {"[21;5~", 0x6700},      {"[21;3~", 0x7100},
      {"O5P", kKeyCtrlF1},     {"OM", kKeyEnter},       {"x", kKeyAltX},
      {"X", kKeyAltX},         {"a", kKeyAltA},         {"1", kKeyAlt1},
      {"0", 0x8100},           {"[99~", 0},             {"[2A", 0},
      {"[1;5", 0},             {"?", 0},                {"", 0},
      {"Ox~", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(key_from_escape_sequence(c.after_esc), c.key) << "ESC " << c.after_esc;
}

TEST(KeyDecode, AltLettersHaveThePcScanCodes) {
  // Scan codes of the keyboard rows: QWERTYUIOP, ASDFGHJKL, ZXCVBNM.
  const std::string rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  // Scan codes of Q, A and Z; the other letters count up from the start of their row.
  const int first_scan[] = {0x10, 0x1E, 0x2C};
  for (int r = 0; r < 3; ++r)
    for (std::size_t i = 0; i < rows[r].size(); ++i) {
      // For C, at index 2 of the third row, 0x2C + 2 is 0x2E, and the shift makes it 0x2E00.
      const int expected = (first_scan[r] + static_cast<int>(i)) << 8;
      EXPECT_EQ(alt_key_of(rows[r][i]), expected) << rows[r][i];
      EXPECT_EQ(alt_key_of(rows[r][i] - 'A' + 'a'), expected) << rows[r][i];
    }
  EXPECT_EQ(alt_key_of('9'), 0x8000);
  // '[' directly follows 'Z' in ASCII, so this catches a letter range that runs one too far.
  EXPECT_EQ(alt_key_of('['), 0);
  EXPECT_EQ(kKeyAltC, 0x2E00);
  EXPECT_EQ(kKeyAltD, 0x2000);
  EXPECT_EQ(kKeyAltZ, 0x2C00);
}

// A lone "x" is not complete here although it decodes as Alt+X: only sequences opened by "[" or
// "O" can be. After "[[" one more byte is due, and digits or ";" never finish a sequence.
TEST(KeyDecode, SequenceCompleteness) {
  struct Case {
    const char* after_esc;
    bool complete;
  };
  const Case cases[] = {
      {"[", false},     {"[1", false},   {"[1;", false}, {"[1;5", false}, {"[1;5H", true},
      {"[A", true},     {"[3~", true},   {"[[", false},  {"[[A", true},   {"O", false},
      {"OP", true},     {"O5", false},   {"O5P", true},  {"x", false},    {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(escape_sequence_complete(c.after_esc), c.complete) << c.after_esc;
}

TEST(KeyDecode, CursesKeyCodes) {
  struct Case {
    int code;
    int key;
  };
  // Function keys come in blocks of twelve: from 1 plain, from 13 Shift, from 25 Ctrl, from 49
  // Alt. So 34 is 24 + 10, Ctrl+F10. Mouse and resize events are not keys and give 0.
  const Case cases[] = {
      {KEY_UP, kKeyUp},         {KEY_DOWN, kKeyDown},     {KEY_LEFT, kKeyLeft},
      {KEY_RIGHT, kKeyRight},   {KEY_HOME, kKeyHome},     {KEY_END, kKeyEnd},
      {KEY_PPAGE, kKeyPgUp},    {KEY_NPAGE, kKeyPgDn},    {KEY_IC, kKeyIns},
      {KEY_DC, kKeyDel},        {KEY_BTAB, kKeyShiftTab}, {KEY_ENTER, kKeyEnter},
      {KEY_BACKSPACE, kKeyBackspace},                     {KEY_A1, kKeyHome},
      {KEY_C1, kKeyEnd},        {KEY_A3, kKeyPgUp},       {KEY_C3, kKeyPgDn},
      {KEY_F(1), kKeyF1},       {KEY_F(2), 0x3C00},       {KEY_F(10), kKeyF10},
      {KEY_F(11), kKeyF11},     {KEY_F(12), kKeyF12},     {KEY_F(13), kKeyShiftF1},
      {KEY_F(22), 0x5D00},      {KEY_F(25), kKeyCtrlF1},  {KEY_F(34), 0x6700},
      {KEY_F(49), kKeyAltF1},   {KEY_F(58), 0x7100},      {KEY_MOUSE, 0},
      {KEY_RESIZE, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(key_from_curses(c.code), c.key) << c.code;
}

TEST(KeyDecode, Characters) {
  struct Case {
    char32_t ch;
    int key;
  };
  // Results are code page 437 bytes, not Unicode values. U+263A is the glyph of byte 1, and
  // returning 1 would make it Ctrl+A; U+0085 passed through unchanged would become an accented
  // letter.
  const Case cases[] = {
      {U'a', 'a'},   {U'Q', 'Q'},           {U' ', ' '},           {U'~', '~'},
      {1, kKeyCtrlA},                       {3, kKeyCtrlC},        {26, kKeyCtrlZ},
      {8, kKeyBackspace},                   {127, kKeyBackspace},  {9, kKeyTab},
      {13, kKeyEnter},                      {27, kKeyEsc},         {0, kKeyCtrlAt},
      {U'\u00A3', 0x9C},                    {U'\u00E9', 0x82},     {U'\u2550', 0xCD},
      // characters code page 437 lacks, and the glyphs it shows for control bytes
      {U'\u20AC', kKeyForeignCharacter},    {U'\U0001F600', kKeyForeignCharacter},
      {U'\u263A', kKeyForeignCharacter},    {U'\u0085', kKeyForeignCharacter},
  };
  for (const Case& c : cases) EXPECT_EQ(key_from_char(c.ch), c.key) << std::hex << static_cast<unsigned>(c.ch);
}

}  // namespace
}  // namespace platform
