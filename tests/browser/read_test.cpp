// The read over several fields: where each key goes, which key ends the read, and what is
// stored on the way.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/field_model.h"
#include "key_script.h"

namespace browser::testing {
namespace {

using namespace platform;
using detail::EntryField;
using detail::FieldType;

// Three text fields of three characters, on the buffers a, b, c.
class ThreeFields : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  // Blank buffers and a fresh list of the three fields.
  void reset() {
    fields_.clear();
    // Four bytes take the closing NUL along with the three blanks, so each buffer is a complete
    // string.
    for (char* buf : {a_, b_, c_}) std::memcpy(buf, "   ", 4);
    for (char* buf : {a_, b_, c_}) {
      EntryField f;
      f.type = FieldType::kText;
      f.variable = buf;
      f.length = f.width = 3;
      fields_.push_back(f);
    }
  }
  // Exactly three characters are taken, so trailing blanks count in the comparisons.
  std::string a() const { return std::string(a_, 3); }
  std::string b() const { return std::string(b_, 3); }
  std::string c() const { return std::string(c_, 3); }
  char a_[4], b_[4], c_[4];
  std::vector<EntryField> fields_;
  // reset() leaves this alone, so the mode carries over from read to read within a test; each test
  // gets a new fixture and starts in overtype.
  bool insert_ = false;
};

// Each case runs one key script on blank fields; -1 means the script ran out before a key ended
// the read. Typed text reaches a field's buffer only when the field is left: after Enter, Up, "q"
// a() is still blank, while "w", Ctrl+W stores "w  ". In "abcdefghi" the third and sixth
// characters move on, and the ninth ends the read as Enter would.
TEST_F(ThreeFields, KeysMoveBetweenFieldsAndEndTheRead) {
  const struct {
    const char* name;
    std::vector<int> keys;
    int result;  // -1: still reading
    int field;   // field being edited when still reading
    const char* a;
    const char* b;
    const char* c;
  } cases[] = {
      {"Enter through all three", key_list({"x", kKeyEnter, "y", kKeyEnter, "z", kKeyEnter}), kKeyEnter, 0,
       "x  ", "y  ", "z  "},
      {"Tab ends on the last field", key_list({kKeyTab, kKeyTab, kKeyTab}), kKeyTab, 0, "   ", "   ", "   "},
      {"Ctrl+B ends on the last field", key_list({kKeyDown, kKeyDown, kKeyCtrlB}), kKeyCtrlB, 0, "   ", "   ",
       "   "},
      {"Down ends on the last field", key_list({kKeyEnter, kKeyEnter, kKeyDown}), kKeyDown, 0, "   ", "   ",
       "   "},
      {"full fields move on by themselves", key_list({"abcdefghi"}), kKeyEnter, 0, "abc", "def", "ghi"},
      {"Up goes back", key_list({kKeyEnter, kKeyUp, "q"}), -1, 0, "   ", "   ", "   "},
      {"Up on the first field stays there", key_list({kKeyUp, kKeyShiftTab, kKeyCtrlZ, "q"}), -1, 0,
       "   ", "   ", "   "},
      {"Ctrl+End goes to the last field", key_list({kKeyCtrlEnd, "q"}), -1, 2, "   ", "   ", "   "},
      {"Ctrl+Home goes back to the first", key_list({kKeyCtrlEnd, kKeyCtrlHome}), -1, 0, "   ", "   ", "   "},
      {"Esc ends at once and keeps the text of its field", key_list({"x", kKeyEnter, "y", kKeyEsc}), kKeyEsc, 0,
       "x  ", "y  ", "   "},
      {"Ctrl+Q ends", key_list({kKeyCtrlQ}), kKeyCtrlQ, 0, "   ", "   ", "   "},
      {"Ctrl+W ends", key_list({"w", kKeyCtrlW}), kKeyCtrlW, 0, "w  ", "   ", "   "},
      {"PgDn ends", key_list({kKeyEnter, "p", kKeyPgDn}), kKeyPgDn, 0, "   ", "p  ", "   "},
      {"PgUp ends", key_list({kKeyPgUp}), kKeyPgUp, 0, "   ", "   ", "   "},
      {"F1 ends", key_list({kKeyF1}), kKeyF1, 0, "   ", "   ", "   "},
      {"Alt+D ends", key_list({kKeyAltD}), kKeyAltD, 0, "   ", "   ", "   "},
      {"Ctrl+C is only ignored", key_list({kKeyCtrlC, "c"}), -1, 0, "   ", "   ", "   "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    const ReadOutcome out = run_read(&fields_, c.keys, &insert_);
    EXPECT_EQ(out.result, c.result);
    // The field number is compared only while the read goes on; the 0 in the finished cases is a
    // filler.
    if (c.result < 0) {
      EXPECT_EQ(out.field, c.field);
    }
    EXPECT_EQ(a(), c.a);
    EXPECT_EQ(b(), c.b);
    // The loop variable hides the fixture's c(), so the call needs this->.
    EXPECT_EQ(this->c(), c.c);
  }
}

// The first visit stores "ab ", and Up comes back to it. X then overtypes position 0; had the
// cursor stayed behind the b, the text would be "abX".
TEST_F(ThreeFields, ReenteringAFieldStartsFromItsStoredTextAtPosition0) {
  const ReadOutcome out = run_read(&fields_, key_list({"ab", kKeyEnter, kKeyUp, "X"}), &insert_);
  EXPECT_EQ(out.field, 0);
  EXPECT_EQ(out.text, "Xb ");
}

// Ins is pressed once, in the first field. In the second, X pushes "bcd" right and the d drops
// off; overtyping would give "Xcd". The second read gets no Ins, yet Y still inserts, because the
// mode is kept in the caller's insert_.
TEST_F(ThreeFields, InsertModeLastsAcrossFieldsAndReads) {
  std::memcpy(b_, "bcd", 3);
  std::memcpy(c_, "cde", 3);
  run_read(&fields_, key_list({kKeyIns, kKeyEnter, "X", kKeyEnter, kKeyEsc}), &insert_);
  EXPECT_TRUE(insert_);
  EXPECT_EQ(b(), "Xbc");
  run_read(&fields_, key_list({kKeyCtrlEnd, "Y", kKeyEnter}), &insert_);
  EXPECT_EQ(c(), "Ycd");
}

TEST(Read, AWindowWithoutFieldsEndsAtOnceWithKey0) {
  std::vector<EntryField> none;
  bool insert = false;
  const ReadOutcome out = run_read(&none, key_list({"abc"}), &insert);
  // 0 tells this end apart from -1, a read still waiting for keys.
  EXPECT_EQ(out.result, 0);
}

TEST(Read, AFieldOfLiteralsOnlyIsPassedThrough) {
  char lit[3] = "  ";
  char text[3] = "  ";
  EntryField f1;
  f1.type = FieldType::kText;
  f1.variable = lit;
  f1.length = f1.width = 2;
  // Both positions are literals, so there is nowhere to type: the z lands in the second field, and
  // the read still stores "--" over the blanks in lit.
  f1.picture = "--";
  EntryField f2 = f1;
  f2.variable = text;
  f2.picture = "";
  std::vector<EntryField> fields = {f1, f2};
  bool insert = false;
  const ReadOutcome out = run_read(&fields, key_list({"z"}), &insert);
  EXPECT_EQ(out.field, 1);
  EXPECT_EQ(out.text, "z ");
  EXPECT_EQ(std::string(lit, 2), "--");
}

}  // namespace
}  // namespace browser::testing
