// Pure decoding of terminal input into DOS key codes (see keys.h).
#include <string>

#include "platform/cp437.h"
#include "platform/curses_internal.h"
#include "platform/keys.h"

namespace platform {
namespace {

// Scan codes of the letters A..Z with Alt.
constexpr int kAltLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                    0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                    0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// The keys that have modified forms, and their codes plain, with Ctrl and with Shift.
enum class Base { kNone, kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel };

// One row of the table that cursor_key searches. It has no Shift or Alt code, so those modifiers
// are dropped for these keys and Shift+Up comes out as plain Up.
struct Variants {
  Base base;
  int plain;
  int ctrl;
};

constexpr Variants kVariants[] = {
    {Base::kUp, kKeyUp, kKeyCtrlUp},          {Base::kDown, kKeyDown, kKeyCtrlDown},
    {Base::kLeft, kKeyLeft, kKeyCtrlLeft},    {Base::kRight, kKeyRight, kKeyCtrlRight},
    {Base::kHome, kKeyHome, kKeyCtrlHome},    {Base::kEnd, kKeyEnd, kKeyCtrlEnd},
    {Base::kPgUp, kKeyPgUp, kKeyCtrlPgUp},    {Base::kPgDn, kKeyPgDn, kKeyCtrlPgDn},
    {Base::kIns, kKeyIns, kKeyCtrlIns},       {Base::kDel, kKeyDel, kKeyCtrlDel},
};

int cursor_key(Base base, bool ctrl) {
  for (const Variants& v : kVariants)
    if (v.base == base) return ctrl ? v.ctrl : v.plain;
  return 0;
}

// Function key n (1..12) with modifiers; Ctrl wins over Alt, Alt over Shift.
int function_key(int n, bool shift, bool alt, bool ctrl) {
  // Numbers outside 1..12 give 0, no key, before they can be turned into an offset that lands on
  // another key's code.
  if (n < 1 || n > 12) return 0;
  if (n <= 10) {
    // The scan code is in the high byte and F1 to F10 follow one another in each group, so F3 is
    // the group's F1 code plus 0x200.
    const int step = (n - 1) * 0x100;
    if (ctrl) return kKeyCtrlF1 + step;
    if (alt) return kKeyAltF1 + step;
    if (shift) return kKeyShiftF1 + step;
    return kKeyF1 + step;
  }
  const int i = n - 11;  // F11, F12: plain 0x85/0x86, Shift 0x87/0x88, Ctrl 0x89/0x8A, Alt 0x8B/0x8C
  if (ctrl) return (0x89 + i) << 8;
  if (alt) return (0x8B + i) << 8;
  if (shift) return (0x87 + i) << 8;
  return (0x85 + i) << 8;
}

// "[n~" sequences: the number names the key.
int tilde_key(int n, bool shift, bool alt, bool ctrl) {
  switch (n) {
    case 1: case 7: return cursor_key(Base::kHome, ctrl);
    case 2: return cursor_key(Base::kIns, ctrl);
    case 3: return cursor_key(Base::kDel, ctrl);
    case 4: case 8: return cursor_key(Base::kEnd, ctrl);
    case 5: return cursor_key(Base::kPgUp, ctrl);
    case 6: return cursor_key(Base::kPgDn, ctrl);
    // The numbering has gaps at 16 and 22, so the offset grows by one after each: 15 is F5, 17 is
    // F6, 21 is F10 and 23 is F11.
    case 11: case 12: case 13: case 14: case 15: return function_key(n - 10, shift, alt, ctrl);
    case 17: case 18: case 19: case 20: case 21: return function_key(n - 11, shift, alt, ctrl);
    case 23: case 24: return function_key(n - 12, shift, alt, ctrl);
    default: return 0;
  }
}

// Final letters of CSI and SS3 sequences.
int letter_key(char final, bool shift, bool alt, bool ctrl) {
  switch (final) {
    case 'A': return cursor_key(Base::kUp, ctrl);
    case 'B': return cursor_key(Base::kDown, ctrl);
    case 'C': return cursor_key(Base::kRight, ctrl);
    case 'D': return cursor_key(Base::kLeft, ctrl);
    case 'H': return cursor_key(Base::kHome, ctrl);
    case 'F': return cursor_key(Base::kEnd, ctrl);
    case 'P': case 'Q': case 'R': case 'S': return function_key(final - 'P' + 1, shift, alt, ctrl);
    case 'Z': return kKeyShiftTab;
    case 'M': return kKeyEnter;  // keypad Enter in application mode
    default: return 0;
  }
}

// Splits "12;5" into numbers; false if anything but digits and ';' is present.
bool parse_params(std::string_view p, int* first, int* second) {
  *first = -1;
  *second = 1;
  // -1 means that no digit has been read yet, which keeps an empty parameter apart from a typed 0.
  int value = -1, index = 0;
  for (char c : p) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
      // Stopping here keeps a long run of digits from overflowing the int at the next
      // multiplication by ten.
      if (value > 10000) return false;
    } else if (c == ';') {
      if (index == 0) *first = value;
      ++index;
      value = -1;
    } else {
      return false;
    }
  }
  // The loop stores a number only when it meets a ';', so the last one is stored here. For "12;5"
  // first became 12 in the loop and second becomes 5 now; an empty second parameter leaves the
  // default of 1.
  if (index == 0) *first = value;
  else if (index == 1 && value >= 0) *second = value;
  return index <= 1;
}

}  // namespace

int alt_key_of(int ch) {
  if (ch >= 'a' && ch <= 'z') ch -= 'a' - 'A';
  // The scan code goes into the high byte with a zero low byte, so 'a' and 'A' both give 0x1E00
  // and cannot be mistaken for a character.
  if (ch >= 'A' && ch <= 'Z') return kAltLetterScan[ch - 'A'] << 8;
  if (ch >= '1' && ch <= '9') return kKeyAlt1 + (ch - '1') * 0x100;
  // '0' comes before '1' in ASCII, so the arithmetic for the other digits does not reach it.
  if (ch == '0') return 0x8100;
  return 0;
}

// The readers call this after each byte they add, to know when to stop. s is the sequence without
// its Esc.
bool escape_sequence_complete(std::string_view s) {
  // A lone '[' or 'O' would itself pass as a final byte in the tests below, ending the sequence
  // before its real end.
  if (s.size() < 2) return false;
  if (s[0] == '[') {
    if (s.size() == 2 && s[1] == '[') return false;  // Linux console "[[A" is one byte longer
    const char last = s.back();
    // Digits and ';' lie below 0x40, so "[1;5" keeps the reader going and the 'A' of "[1;5A" ends
    // it.
    return last >= 0x40 && last <= 0x7E;
  }
  if (s[0] == 'O') {
    const char last = s.back();
    return (last >= 'A' && last <= 'Z') || (last >= 'a' && last <= 'z');
  }
  return false;
}

// Takes the bytes after the Esc and returns 0 for what is not a known key. For "[1;5A" the final
// byte is 'A', first is 1 and modifier is 5, which gives Ctrl+Up.
int key_from_escape_sequence(std::string_view s) {
  if (s.size() == 1) return alt_key_of(static_cast<unsigned char>(s[0]));
  if (s.size() < 2 || (s[0] != '[' && s[0] != 'O')) return 0;
  if (s.size() == 3 && s[0] == '[' && s[1] == '[' && s[2] >= 'A' && s[2] <= 'E')
    return function_key(s[2] - 'A' + 1, false, false, false);  // Linux console F1..F5
  const char final = s.back();
  int first = -1, modifier = 1;
  if (!parse_params(s.substr(1, s.size() - 2), &first, &modifier)) return 0;
  // SS3 with one number ("O5P") is an old way of giving the modifier.
  if (s[0] == 'O' && first >= 0 && modifier == 1) {
    modifier = first;
    first = -1;
  }
  // The modifier is sent as one more than a bit mask of Shift 1, Alt 2 and Ctrl 4: 5 leaves 4,
  // Ctrl alone, and 6 leaves 5, Shift with Ctrl.
  const int bits = modifier >= 1 ? modifier - 1 : 0;
  const bool shift = bits & 1, alt = bits & 2, ctrl = bits & 4;
  if (final == '~') return s[0] == '[' ? tilde_key(first, shift, alt, ctrl) : 0;
  if (first > 1) return 0;  // "[2A" and the like are not keys
  return letter_key(final, shift, alt, ctrl);
}

// Control characters must be dealt with before the code page lookup, which has no byte for them.
// Below 0x20 the code is the character itself, so Tab stays 9 and Esc 27.
int key_from_char(char32_t ch) {
  if (ch == 0) return kKeyCtrlAt;
  if (ch == 127) return kKeyBackspace;
  if (ch < 0x20) return static_cast<int>(ch);
  const int byte = unicode_to_cp437(ch);
  // A character outside the code page still gets a nonzero code, because the reading loops take 0
  // to mean no key and would go on waiting.
  return byte > 0 ? byte : kKeyForeignCharacter;
}

// A result of 0 also tells register_sequence that the code has no meaning here and must go into
// its own table, so a code added below is no longer recorded there.
int key_from_curses(int code) {
  if (code >= KEY_F(1) && code <= KEY_F(60)) {
    const int n = code - KEY_F(0);  // 1..60
    // Curses numbers modified function keys on from the plain ones, here in groups of twelve: 29
    // gives group 2 and f 5, which is Ctrl+F5.
    const int group = (n - 1) / 12, f = (n - 1) % 12 + 1;
    switch (group) {
      case 0: return function_key(f, false, false, false);
      case 1: return function_key(f, true, false, false);
      case 2: return function_key(f, false, false, true);
      case 3: return function_key(f, true, false, true);   // Ctrl+Shift: Ctrl
      case 4: return function_key(f, false, true, false);
      default: return function_key(f, true, true, false);  // Alt+Shift: Alt
    }
  }
  // Shifted cursor and editing codes share the plain key's result, in keeping with cursor_key, and
  // the keypad corners A1, A3, C1 and C3 act as Home, PgUp, End and PgDn.
  switch (code) {
    case KEY_UP: case KEY_SR: return kKeyUp;
    case KEY_DOWN: case KEY_SF: return kKeyDown;
    case KEY_LEFT: case KEY_SLEFT: return kKeyLeft;
    case KEY_RIGHT: case KEY_SRIGHT: return kKeyRight;
    case KEY_HOME: case KEY_A1: case KEY_SHOME: case KEY_BEG: return kKeyHome;
    case KEY_END: case KEY_C1: case KEY_SEND: case KEY_LL: return kKeyEnd;
    case KEY_PPAGE: case KEY_A3: case KEY_SPREVIOUS: return kKeyPgUp;
    case KEY_NPAGE: case KEY_C3: case KEY_SNEXT: return kKeyPgDn;
    case KEY_IC: case KEY_SIC: return kKeyIns;
    case KEY_DC: case KEY_SDC: return kKeyDel;
    case KEY_BTAB: return kKeyShiftTab;
    case KEY_ENTER: return kKeyEnter;
    case KEY_BACKSPACE: return kKeyBackspace;
    default: return 0;
  }
}

}  // namespace platform
