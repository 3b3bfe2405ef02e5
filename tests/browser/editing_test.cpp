// The editing keys on one field: cursor moves, insert and overwrite, Del, Backspace,
// Ctrl+Y, and the runs between literals they work within.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/field_editor.h"
#include "browser/field_text.h"
#include "key_script.h"

namespace browser::testing {
namespace {

using namespace platform;
using detail::EditResult;
using detail::FieldEditor;
using detail::kFree;

// A template written with '_' for a free position.
std::string tmpl(std::string t) {
  // Only '_' is exchanged: "__-__" keeps its '-' as a literal, and "99/99" passes through
  // unchanged with its digit positions.
  for (char& c : t)
    if (c == '_') c = kFree;
  return t;
}

// One row of the key table. Deleting fills with blanks and inserting drops characters, so `want`
// has the same length as `text`. `cursor` counts literals too: in "12/34" the 3 stands at position
// 3.
struct EditCase {
  const char* name;
  const char* text;      // edit text the field starts from
  const char* tmpl;      // '_' free
  bool insert;
  std::vector<int> keys;
  const char* want;      // edit text afterwards
  int cursor;            // cursor afterwards
};

// Runs keys the way the read does: literals settled before each key.
void run(FieldEditor* ed, const std::vector<int>& keys, bool* insert) {
  // Settling before the first key moves the cursor off a leading literal, which is why "(12)" ends
  // at 1 with no keys at all.
  ed->settle();
  for (int k : keys) {
    // The mode is passed by pointer because Ins changes it for the keys that follow.
    ed->key(k, insert);
    // Settling again after the last key means the cursor compared by the test is where another key
    // would act. The returned flag, whether the end was passed, is not needed here.
    ed->settle();
  }
}

TEST(Editing, KeysChangeTextAndCursorAsTheKeyTableSays) {
  // Two rows traced: inserting X and Y in "abcdef" gives "Xabcde" and then "XYabcd", losing f and
  // then e. In "12/34" two Rights lead from 0 to 1 and over the slash to 3; Backspace there steps
  // back over the slash and deletes the 2, leaving "1 /34" with the cursor at 1.
  const EditCase cases[] = {
      {"overwrite types over", "abcdef", "______", false, key_list({"XY"}), "XYcdef", 2},
      {"insert pushes the run right, its last character is lost", "abcdef", "______", true,
       key_list({"XY"}), "XYabcd", 2},
      {"insert stops at a literal", "ab-cd", "__-__", true, key_list({"X"}), "Xa-cd", 1},
      {"Home", "abcdef", "______", false, key_list({kKeyRight, kKeyRight, kKeyHome, "Z"}),
       "Zbcdef", 1},
      {"Ctrl+A is Home", "abcdef", "______", false, key_list({kKeyRight, kKeyCtrlA}), "abcdef", 0},
      {"End goes after the last non-blank", "abc   ", "______", false, key_list({kKeyEnd, "d"}),
       "abcd  ", 4},
      {"End on a full field goes to the last position", "abcdef", "______", false,
       key_list({kKeyEnd}), "abcdef", 5},
      {"Ctrl+F is End", "ab    ", "______", false, key_list({6}), "ab    ", 2},
      {"End on a blank field stays at 0", "      ", "______", false, key_list({kKeyEnd}), "      ", 0},
      {"Right skips a literal", "12/34", "99/99", false, key_list({kKeyRight, kKeyRight}), "12/34", 3},
      {"Right at the last position stays", "abc", "___", false,
       key_list({kKeyRight, kKeyRight, kKeyRight, kKeyCtrlD}), "abc", 2},
      {"Left skips a literal back", "12/34", "99/99", false,
       key_list({kKeyRight, kKeyRight, kKeyLeft}), "12/34", 1},
      {"Left at the first position does nothing", "abc", "___", false, key_list({kKeyLeft, kKeyCtrlS}),
       "abc", 0},
      {"Del pulls the run left", "abcdef", "______", false, key_list({kKeyRight, kKeyDel}), "acdef ", 1},
      {"Del stays within its run", "ab-cd", "__-__", false, key_list({kKeyDel}), "b -cd", 0},
      {"Ctrl+G is Del", "abc", "___", false, key_list({7}), "bc ", 0},
      {"Backspace deletes before the cursor", "abc   ", "______", false,
       key_list({kKeyEnd, kKeyBackspace}), "ab    ", 2},
      {"Backspace at the first position does nothing", "abc", "___", false,
       key_list({kKeyBackspace}), "abc", 0},
      {"Backspace over a literal deletes in the run before it", "12/34", "99/99", false,
       key_list({kKeyRight, kKeyRight, kKeyBackspace}), "1 /34", 1},
      {"Ctrl+Y blanks to the end of the run", "abcdef", "______", false,
       key_list({kKeyRight, kKeyRight, kKeyCtrlY}), "ab    ", 2},
      {"Ctrl+Y stops at a literal", "12/34", "99/99", false, key_list({kKeyCtrlY}), "  /34", 0},
      {"other control characters are ignored", "abc", "___", false, key_list({5, 24, 3, 1}),
       "abc", 0},
      {"a literal at the start is skipped", "(12)", "(99)", false, key_list({}), "(12)", 1},
      {"a refused key leaves text and cursor", "12", "99", false, key_list({"x"}), "12", 0},
      {"a character no field can store leaves text and cursor, in insert mode too", "abc", "___",
       true, key_list({kKeyRight, kKeyForeignCharacter}), "abc", 1},
  };
  for (const EditCase& c : cases) {
    // Puts the row's name into any failure message, since all rows share the same two checks.
    SCOPED_TRACE(c.name);
    FieldEditor ed(c.text, tmpl(c.tmpl), {});
    // The rows are const and the editor may change the mode, so it works on a copy.
    bool insert = c.insert;
    run(&ed, c.keys, &insert);
    EXPECT_EQ(ed.text(), c.want);
    EXPECT_EQ(ed.cursor(), c.cursor);
  }
}

TEST(Editing, InsTogglesTheSharedModeAndTypingFollowsIt) {
  FieldEditor ed("abcd", tmpl("____"), {});
  bool insert = false;
  EXPECT_EQ(ed.key(kKeyIns, &insert), EditResult::kStay);
  EXPECT_TRUE(insert);
  ed.key('X', &insert);
  // X goes in at position 0 and pushes the run right, so the d falls off the end of the four
  // positions.
  EXPECT_EQ(ed.text(), "Xabc");
  EXPECT_EQ(ed.key(22, &insert), EditResult::kStay);  // Ctrl+V
  EXPECT_FALSE(insert);
  ed.key('Y', &insert);
  // The cursor stands at 1 after the X; with the mode off again, Y replaces the a there and b and
  // c stay put.
  EXPECT_EQ(ed.text(), "XYbc");
}

TEST(Editing, KeysThatLeaveTheFieldSayWhere) {
  // Keys that leave the field are told apart by direction, since the caller has to choose the next
  // field. kKeyForeignCharacter is the exception in the table: it stays and rings the bell.
  const struct {
    int key;
    EditResult result;
  } cases[] = {
      {kKeyEnter, EditResult::kForward},   {kKeyTab, EditResult::kForward},
      {kKeyCtrlB, EditResult::kForward},   {kKeyDown, EditResult::kForward},
      {kKeyUp, EditResult::kBackward},     {kKeyShiftTab, EditResult::kBackward},
      {kKeyCtrlZ, EditResult::kBackward},  {kKeyCtrlHome, EditResult::kFirst},
      {kKeyCtrlEnd, EditResult::kLast},    {kKeyEsc, EditResult::kEnd},
      {kKeyCtrlQ, EditResult::kEnd},       {kKeyCtrlW, EditResult::kEnd},
      {kKeyPgDn, EditResult::kEnd},        {kKeyPgUp, EditResult::kEnd},
      {kKeyF1, EditResult::kEnd},          {kKeyAltD, EditResult::kEnd},
      {kKeyCtrlLeft, EditResult::kEnd},    {kKeyForeignCharacter, EditResult::kBell},
  };
  for (const auto& c : cases) {
    // Every key gets a fresh editor, so no row depends on where an earlier key left the cursor.
    FieldEditor ed("ab", tmpl("__"), {});
    bool insert = false;
    // The key code is printed in hexadecimal on failure.
    EXPECT_EQ(ed.key(c.key, &insert), c.result) << "key " << std::hex << c.key;
    EXPECT_EQ(ed.text(), "ab");
  }
}

TEST(Editing, TypingTheLastPositionPassesTheEnd) {
  FieldEditor ed("  ", tmpl("__"), {});
  bool insert = false;
  EXPECT_FALSE(ed.settle());
  ed.key('a', &insert);
  // After the a the cursor is at the second of two positions, so the field is not passed yet; the
  // b takes it beyond.
  EXPECT_FALSE(ed.settle());
  ed.key('b', &insert);
  EXPECT_TRUE(ed.settle());
  // A field ending in literals is passed as soon as its last editable position is typed.
  FieldEditor lit("1 )", tmpl("99)"), {});
  // From position 0 one Right reaches the blank, and the 2 typed there leaves nothing but the
  // closing bracket ahead.
  lit.settle();
  lit.key(kKeyRight, &insert);
  lit.key('2', &insert);
  EXPECT_TRUE(lit.settle());
  EXPECT_EQ(lit.text(), "12)");
}

TEST(Editing, ALongTextScrollsToKeepTheCursorInViewAndHomeShowsItsStart) {
  FieldEditor ed(std::string(15, ' '), std::string(15, kFree), {});
  bool insert = false;
  // No settling is needed between the keys, because a template of free positions has no literals
  // to step over.
  for (char c : std::string("abcdefghij")) ed.key(c, &insert);
  EXPECT_EQ(ed.cursor(), 10);
  // The offset is the smallest that shows the cursor: 10 - 8 + 1 = 3.
  EXPECT_EQ(ed.scroll(8), 3);  // columns show positions 3..10, the cursor on the last
  ed.key(kKeyHome, &insert);
  EXPECT_EQ(ed.scroll(8), 0);
  ed.key(kKeyEnd, &insert);
  // End returns the cursor to 10, just after the j and not to the last of the 15 positions, so the
  // offset is 3 again.
  EXPECT_EQ(ed.scroll(8), 3);
  FieldEditor fits("abc", std::string(3, kFree), {});
  // Three positions fit into eight columns, so there is nothing to scroll.
  EXPECT_EQ(fits.scroll(8), 0);
}

}  // namespace
}  // namespace browser::testing
