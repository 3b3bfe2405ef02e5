// Private to browser/: the editing rules of one entry field, as a state machine that takes
// keys and gives the edit text and the cursor. Pure: no terminal, no window, no data.
//
// The template has one character per position of the text (field_text.h): kFree admits any
// character, a picture character admits what the rules below say, any other character is a
// literal that the cursor never rests on. A run is the stretch of positions from the cursor
// up to the next literal or the end of the field; Del, Ctrl+Y and typing in insert mode
// work within it.
#pragma once

#include <string>

namespace browser::detail {

// What a key asks of the read once the editor has handled it.
enum class EditResult {
  kStay,      // the key was handled (or ignored) inside the field
  kBell,      // a character the template does not admit, or one no field can store (a
              // character code page 437 lacks): refused, the text is unchanged
  kForward,   // leave the field for the next one (Enter, Tab, Ctrl+B, Down, a full field)
  kBackward,  // leave for the previous one (Up, Shift+Tab, Ctrl+Z)
  kFirst,     // leave for the first field (Ctrl+Home)
  kLast,      // leave for the last field (Ctrl+End)
  kEnd,       // leave the field and end the read (Esc, Ctrl+Q, Ctrl+W, other extended keys)
};

struct EditorKind {
  bool date = false;   // D, M, Y and C admit digits and space (M letters past two M)
  bool month_letters = false;  // the date's picture has more than two M
  int point = -1;      // where the decimal point goes (N and d with decimals), or -1
};

class FieldEditor {
 public:
  FieldEditor(std::string text, std::string tmpl, EditorKind kind);

  // Steps taken before each key: literals under the cursor are copied into the text and
  // skipped. Returns true when the cursor has passed the last position (the field is then
  // left as if Enter had been pressed).
  bool settle();

  // Handles one key (a DOS key code). `insert` is the insert mode shared by all fields;
  // Ins toggles it.
  EditResult key(int key, bool* insert);

  const std::string& text() const { return text_; }
  int cursor() const { return cursor_; }
  void set_cursor(int position) { cursor_ = position; }
  int length() const { return static_cast<int>(text_.size()); }

  // First shown position for a display `width`: the cursor is kept in view; 0 while the
  // whole text fits.
  int scroll(int width);

 private:
  bool editable(int i) const;
  int run_end() const;  // one past the last position of the run at the cursor
  int next_editable(int from) const;   // first editable position > from, or -1
  int prev_editable(int from) const;   // last editable position < from, or -1
  void delete_at_cursor();
  void blank_to_run_end();
  void decimal_point();
  EditResult type(int ch, bool insert);
  // The character typed at the cursor as stored, or 0 when the template refuses it.
  int admitted(int ch) const;

  std::string text_;
  std::string tmpl_;
  EditorKind kind_;
  int cursor_ = 0;
  int scroll_ = 0;
};

// Upper case of a code page 437 character (letters with accents included).
int upper_cp437(int ch);

}  // namespace browser::detail
