// Key names against the bytes an xterm sends, in both cursor-key modes, through the same
// emulator encoding the harness uses.
#include "tests/e2e/keys.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <cstring>
#include <string>

namespace e2e {
namespace {

// Stands in for the harness's terminal: feed plays the program's output, which sets the modes, and
// bytes_for returns what a key sends in those modes. Each object owns its own libvterm terminal,
// so modes set in one do not reach another.
class Emulator {
 public:
  Emulator() : vt_(vterm_new(25, 80)) {
    vterm_set_utf8(vt_, 1);
    // The callback keeps this pointer, so the object has to stay where it was built.
    vterm_output_set_callback(vt_, &Emulator::collect, this);
    vterm_obtain_screen(vt_);
    // The hard reset puts the modes at their defaults, so a new emulator starts with cursor keys
    // in normal mode.
    vterm_screen_reset(vterm_obtain_screen(vt_), 1);
  }
  ~Emulator() { vterm_free(vt_); }
  // What a program writes to the terminal, e.g. curses' keypad-on string.
  void feed(const char* bytes) { vterm_input_write(vt_, bytes, std::strlen(bytes)); }
  std::string bytes_for(const char* name) {
    KeyStroke stroke;
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns a
    // string.
    EXPECT_EQ(parse_key(name, &stroke), 0) << name;
    return key_bytes(stroke, vt_, &sent_);
  }

 private:
  // Static because libvterm takes a plain C function; the object comes back through the last
  // argument. key_bytes relies on this appending to the same string it is handed.
  static void collect(const char* bytes, size_t length, void* self) {
    static_cast<Emulator*>(self)->sent_.append(bytes, length);
  }
  VTerm* vt_;
  std::string sent_;
};

struct KeyCase {
  const char* name;
  const char* normal;       // cursor keys in normal mode
  const char* application;  // after ESC [ ? 1 h, as curses' keypad() sets
};

// The two columns differ only for the arrows, Home and End without modifiers. With a modifier
// these keys have one form in both modes: Ctrl+Home is ESC [ 1 ; 5 H either way.
const KeyCase kKeyCases[] = {
    {"q", "q", "q"},
    {"Q", "Q", "Q"},
    {"é", "\xc3\xa9", "\xc3\xa9"},
    {"Enter", "\r", "\r"},
    {"return", "\r", "\r"},
    {"Esc", "\x1b", "\x1b"},
    {"Tab", "\t", "\t"},
    {"Shift+Tab", "\x1b[Z", "\x1b[Z"},
    {"Backspace", "\x7f", "\x7f"},
    {"Ctrl+Backspace", "\x08", "\x08"},
    {"Space", " ", " "},
    {"Up", "\x1b[A", "\x1bOA"},
    {"Down", "\x1b[B", "\x1bOB"},
    {"Right", "\x1b[C", "\x1bOC"},
    {"Left", "\x1b[D", "\x1bOD"},
    {"Home", "\x1b[H", "\x1bOH"},
    {"End", "\x1b[F", "\x1bOF"},
    {"Ctrl+Home", "\x1b[1;5H", "\x1b[1;5H"},
    {"Ctrl+End", "\x1b[1;5F", "\x1b[1;5F"},
    {"Ctrl+Left", "\x1b[1;5D", "\x1b[1;5D"},
    {"Shift+Up", "\x1b[1;2A", "\x1b[1;2A"},
    {"Ins", "\x1b[2~", "\x1b[2~"},
    {"Del", "\x1b[3~", "\x1b[3~"},
    {"Ctrl+Del", "\x1b[3;5~", "\x1b[3;5~"},
    {"PgUp", "\x1b[5~", "\x1b[5~"},
    {"PgDn", "\x1b[6~", "\x1b[6~"},
    {"F1", "\x1bOP", "\x1bOP"},
    {"F4", "\x1bOS", "\x1bOS"},
    {"F5", "\x1b[15~", "\x1b[15~"},
    {"F6", "\x1b[17~", "\x1b[17~"},
    {"F9", "\x1b[20~", "\x1b[20~"},
    {"F10", "\x1b[21~", "\x1b[21~"},
    {"F12", "\x1b[24~", "\x1b[24~"},
    {"Shift+F1", "\x1b[1;2P", "\x1b[1;2P"},
    {"Ctrl+a", "\x01", "\x01"},
    {"Ctrl+C", "\x03", "\x03"},
    {"ctrl+z", "\x1a", "\x1a"},
    {"Alt+x", "\x1bx", "\x1bx"},
    {"Alt+X", "\x1bX", "\x1bX"},
    {"Alt+Ctrl+a", "\x1b\x01", "\x1b\x01"},
    {"Alt+Enter", "\x1b\r", "\x1b\r"},
};

TEST(HarnessKeys, MatchXtermInBothCursorModes) {
  Emulator normal;
  Emulator application;
  // Cursor keys and the keypad both go to application mode. The other emulator is left alone, so
  // each name is checked in both modes side by side.
  application.feed("\x1b[?1h\x1b=");
  for (const KeyCase& key : kKeyCases) {
    SCOPED_TRACE(key.name);
    EXPECT_EQ(normal.bytes_for(key.name), key.normal);
    EXPECT_EQ(application.bytes_for(key.name), key.application);
  }
}

TEST(HarnessKeys, CursorModeFollowsWhatTheProgramWrites) {
  Emulator emulator;
  EXPECT_EQ(emulator.bytes_for("Up"), "\x1b[A");
  emulator.feed("\x1b[?1h");
  EXPECT_EQ(emulator.bytes_for("Up"), "\x1bOA");
  // The final l switches the mode off again, so the encoding has to follow in both directions,
  // with nothing remembered from the earlier presses.
  emulator.feed("\x1b[?1l");
  EXPECT_EQ(emulator.bytes_for("Up"), "\x1b[A");
}

TEST(HarnessKeys, UnknownNamesAreRefused) {
  // The names fail at different steps: F0 and F13 at the number range, Fx at the digit check,
  // Ctrl+Enter for want of control bytes, Shift+Esc at the Shift refusal, and Ctrl+é and Ctrl+1 at
  // the control-character range. The empty name, Hyper+x and Enterr match no table and have the
  // wrong length for a function key.
  const char* kUnknown[] = {"",       "F0",         "F13",    "Hyper+x", "Ctrl+Enter",
                            "Shift+Esc", "Ctrl+é",  "Ctrl+1", "Fx",      "Enterr"};
  for (const char* name : kUnknown) {
    // Filled in beforehand so that a write to the stroke on a refused name would show.
    KeyStroke stroke{"unchanged", 7, 3};
    EXPECT_EQ(parse_key(name, &stroke), kErrUnknownKey) << name;
    EXPECT_EQ(stroke.literal, "unchanged") << name;
  }
}

}  // namespace
}  // namespace e2e
