/*
 * Applies keys to the text of one entry field and tells the caller, through an EditResult, whether
 * the read stays in the field or leaves it. key() carries out the editing and leaving keys and
 * hands plain characters to type(), which checks them against the template with admitted() and
 * stores them at the cursor. The text keeps its length throughout: deleting and inserting shift
 * characters only inside the run at the cursor. Typing can leave the cursor on a literal or past
 * the end, so settle() has to run before the next key.
 */
#include "browser/field_editor.h"

#include <algorithm>
#include <utility>

#include "browser/field_text.h"
#include "platform/keys.h"

namespace browser::detail {
namespace {

using namespace platform;

constexpr int kKeyCtrlF = 6;
constexpr int kKeyCtrlG = 7;
constexpr int kKeyCtrlV = 22;

bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
int ascii_upper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

}  // namespace

int upper_cp437(int ch) {
  static constexpr std::pair<int, int> kPairs[] = {
      {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
      {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5},
  };
  for (const auto& [lower, upper] : kPairs)
    if (ch == lower) return upper;
  return ascii_upper(ch);
}

FieldEditor::FieldEditor(std::string text, std::string tmpl, EditorKind kind)
    : text_(std::move(text)), tmpl_(std::move(tmpl)), kind_(kind) {
  // A short template is filled up with kFree and a long one cut, so tmpl_[i] exists for each
  // position of the text.
  tmpl_.resize(text_.size(), kFree);
}

bool FieldEditor::editable(int i) const {
  return i >= 0 && i < length() && !is_literal(tmpl_[i]);
}

int FieldEditor::run_end() const {
  int i = cursor_;
  while (i < length() && !is_literal(tmpl_[i])) ++i;
  return i;
}

int FieldEditor::next_editable(int from) const {
  for (int i = from + 1; i < length(); ++i)
    if (editable(i)) return i;
  return -1;
}

int FieldEditor::prev_editable(int from) const {
  // The cursor may stand past the last position after typing, so the search starts no further
  // right than the end.
  for (int i = std::min(from, length()) - 1; i >= 0; --i)
    if (editable(i)) return i;
  return -1;
}

bool FieldEditor::settle() {
  while (cursor_ < length() && is_literal(tmpl_[cursor_])) {
    text_[cursor_] = tmpl_[cursor_];
    ++cursor_;
  }
  return cursor_ >= length();
}

int FieldEditor::scroll(int width) {
  if (width <= 0 || width >= length()) return scroll_ = 0;
  if (cursor_ < scroll_) scroll_ = cursor_;
  // Brings the cursor to the last shown column: with width 10, scroll 0 and cursor 12 the first
  // shown position becomes 3.
  if (cursor_ >= scroll_ + width) scroll_ = cursor_ - width + 1;
  scroll_ = std::clamp(scroll_, 0, length() - width);
  return scroll_;
}

void FieldEditor::delete_at_cursor() {
  if (!editable(cursor_)) return;
  const int end = run_end();
  // Closes the gap inside the run only: deleting at "B" in the run "ABCD" gives "ACD ", and what
  // follows the next literal stays in place.
  for (int i = cursor_; i + 1 < end; ++i) text_[i] = text_[i + 1];
  text_[end - 1] = ' ';
}

void FieldEditor::blank_to_run_end() {
  if (!editable(cursor_)) return;
  const int end = run_end();
  for (int i = cursor_; i < end; ++i) text_[i] = ' ';
}

// The digits typed so far are right-aligned against the point, the decimals become 0 and
// the cursor goes to the first decimal. "12" then "." in 8 columns with 2 decimals gives
// "   12.00".
void FieldEditor::decimal_point() {
  const int p = kind_.point;
  if (cursor_ <= p && cursor_ > 0 && text_[cursor_ - 1] != ' ') {
    // For "12" in 8 columns with 2 decimals the point is at 5 and the cursor at 2, so the digits
    // move 3 places, from 0 and 1 to 3 and 4. Whatever stood between the cursor and the point is
    // overwritten.
    const int free = p - cursor_;
    // Goes from right to left because source and target can overlap; the other direction could
    // overwrite digits not yet moved.
    for (int i = cursor_ - 1; i >= 0; --i) text_[i + free] = text_[i];
    for (int i = 0; i < free; ++i) text_[i] = ' ';
  }
  for (int i = p + 1; i < length(); ++i) text_[i] = '0';
  text_[p] = '.';
  cursor_ = p + 1;
}

int FieldEditor::admitted(int ch) const {
  const char t = tmpl_[cursor_];
  const bool date = kind_.date;
  switch (t) {
    case kFree:
    case 'X': return ch;
    case '!': return upper_cp437(ch);
    case '9': return is_digit(ch) ? ch : 0;
    case '#': return is_digit(ch) || ch == '+' || ch == '-' || ch == ' ' ? ch : 0;
    case 'A': return is_letter(ch) ? ch : 0;
    case 'N': return is_letter(ch) || is_digit(ch) ? ch : 0;
    case 'L': {
      const int u = ascii_upper(ch);
      return u == 'Y' || u == 'N' || u == 'T' || u == 'F' ? u : 0;
    }
    case 'Y':
      if (date) return is_digit(ch) || ch == ' ' ? ch : 0;
      return ascii_upper(ch) == 'Y' || ascii_upper(ch) == 'N' ? ascii_upper(ch) : 0;
    case 'D':
    // Outside a date these picture characters admit nothing, so each character typed there rings
    // the bell.
    case 'C': return date && (is_digit(ch) || ch == ' ') ? ch : 0;
    case 'M':
      if (!date) return 0;
      if (ch == ' ') return ch;
      return (kind_.month_letters ? is_letter(ch) : is_digit(ch)) ? ch : 0;
    default: return 0;  // a literal: the cursor never rests on one
  }
}

EditResult FieldEditor::type(int ch, bool insert) {
  if (cursor_ >= length()) return EditResult::kStay;
  const char t = tmpl_[cursor_];
  // Tested before admitted(), because neither '9' nor '#' admits a point and the key would be
  // refused.
  if (ch == '.' && kind_.point >= 0 && (t == '9' || t == '#')) {
    decimal_point();
    return EditResult::kStay;
  }
  const int c = admitted(ch);
  if (c == 0) return EditResult::kBell;
  // Makes room within the run, whose last character is lost: "X" typed at "B" in "ABCD" gives
  // "AXBC".
  if (insert) {
    const int end = run_end();
    for (int i = end - 1; i > cursor_; --i) text_[i] = text_[i - 1];
  }
  text_[cursor_] = static_cast<char>(c);
  ++cursor_;
  return EditResult::kStay;
}

EditResult FieldEditor::key(int key, bool* insert) {
  switch (key) {
    case kKeyHome:
    case kKeyCtrlA: cursor_ = 0; return EditResult::kStay;
    case kKeyEnd:
    case kKeyCtrlF: {
      int last = length() - 1;
      while (last >= 0 && text_[last] == ' ') --last;
      // Stops just after the last non-blank character, or on the last position when the text is
      // full; an all-blank text gives 0.
      cursor_ = std::min(last + 1, length() - 1);
      return EditResult::kStay;
    }
    case kKeyRight:
    case kKeyCtrlD:
      if (const int n = next_editable(cursor_); n >= 0) cursor_ = n;
      return EditResult::kStay;
    case kKeyLeft:
    case kKeyCtrlS:
      if (const int p = prev_editable(cursor_); p >= 0) cursor_ = p;
      return EditResult::kStay;
    case kKeyBackspace:
      // The step back skips literals: in "12/34" with the cursor on "3" it lands on "2", and the
      // deletion stays in that run, giving "1 /34".
      if (const int p = prev_editable(cursor_); p >= 0) {
        cursor_ = p;
        delete_at_cursor();
      }
      return EditResult::kStay;
    case kKeyDel:
    case kKeyCtrlG: delete_at_cursor(); return EditResult::kStay;
    case kKeyIns:
    case kKeyCtrlV: *insert = !*insert; return EditResult::kStay;
    case kKeyCtrlY: blank_to_run_end(); return EditResult::kStay;
    case kKeyEnter:
    case kKeyTab:
    case kKeyCtrlB:
    case kKeyDown: return EditResult::kForward;
    case kKeyUp:
    case kKeyShiftTab:
    case kKeyCtrlZ: return EditResult::kBackward;
    case kKeyCtrlEnd: return EditResult::kLast;
    case kKeyCtrlHome: return EditResult::kFirst;
    case kKeyEsc:
    case kKeyCtrlQ:
    case kKeyCtrlW: return EditResult::kEnd;
    case kKeyForeignCharacter: return EditResult::kBell;  // a character no field can store
    default: break;
  }
  // Has to come after the switch, which has already returned for the extended keys that edit or
  // move between fields.
  if (key >= 0x100) return EditResult::kEnd;  // any other extended key
  if (key >= 32 && key <= 255) return type(key, *insert);
  return EditResult::kStay;  // any other control character is ignored
}

}  // namespace browser::detail
