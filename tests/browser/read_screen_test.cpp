// Fields placed on a window and read on a headless terminal: what the user sees while
// typing, what is stored, and what is left on the screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../platform/headless.h"
#include "browser/entry_fields.h"
#include "browser/field_model.h"
#include "platform/keys.h"
#include "platform/colours.h"
#include "platform/screen.h"
#include "platform/window.h"

namespace browser {
namespace {

using platform::testing::HeadlessTerminal;

// Places fields on a bordered window of a headless terminal, reads them and compares the screen
// cells, the cursor and the stored variables. SetUp opens the window; a test adds its fields and
// then feeds read_fields() through type() or through script(), whose callback sees the screen
// before a key is handed over. The inner area starts at row 3, column 11, so a field at (1, 2)
// appears at screen row 4, column 13.
class ReadScreen : public HeadlessTerminal {
 protected:
  void TearDown() override {
    // The source captures this fixture and often locals of the test by reference, so it must not
    // outlive them.
    detail::set_key_source(nullptr);
    HeadlessTerminal::TearDown();
  }
  // Feeds the read these keys; before handing each one out, `look` sees the screen as
  // the user does while the read waits (look gets the number of the key about to go).
  void script(std::vector<int> keys, std::function<void(int)> look) {
    // The keys are kept in the fixture, because the source reads them long after script() has
    // returned.
    keys_ = std::move(keys);
    detail::set_key_source([this, look]() {
      // What the read has drawn so far must reach the terminal before `look` compares its cells.
      platform::screen_flush();
      const int n = next_++;
      if (look) look(n);
      // Esc after the last key ends a read that wants more keys than the script holds, so such a
      // test fails on its checks and does not hang.
      return n < static_cast<int>(keys_.size()) ? keys_[n] : platform::kKeyEsc;
    });
  }
  std::vector<int> keys_;
  // Starts at 0 with the new fixture of each test; script() leaves it as it is.
  int next_ = 0;

  void SetUp() override {
    HeadlessTerminal::SetUp();
    set_insert_mode(false);
    window_ = platform::window_define(2, 10, 12, 60);  // inner area from screen row 3, col 11
    platform::window_border(platform::kBorderDouble, platform::kColourBorder);
    platform::window_activate(window_);
  }
  int window_ = -1;
};

TEST_F(ReadScreen, FieldsOnVariablesAreShownReadAndStored) {
  char ref[6];
  // Six bytes fill the array without a terminator; the field goes by the length it is given.
  std::memcpy(ref, "AB    ", 6);
  std::int32_t count = 7;
  double amount = 1.5;
  // The calls return the field's position on the window, counted from 0, and a message belongs to
  // the field placed just before it.
  ASSERT_EQ(field_on_text(1, 2, ref, 6), 0);
  field_message("The reference");
  ASSERT_EQ(field_on_long(2, 2, &count), 1);
  ASSERT_EQ(field_on_double(3, 2, &amount), 2);
  EXPECT_EQ(field_count(window_), 3);

  EXPECT_EQ(show_fields(window_), 3);
  platform::screen_flush();
  EXPECT_EQ(text_at(4, 13, 6), "AB    ");
  EXPECT_TRUE(run_has_attr(4, 13, 6, kFieldColourDefault));
  // Whole and decimal numbers take eight columns here, the latter with two decimals, though no
  // size is passed.
  EXPECT_EQ(text_at(5, 13, 8), "       7");
  EXPECT_EQ(text_at(6, 13, 8), "    1.50");

  // Overwrite the reference's first two characters, leave it; 42 over the count; Esc in the
  // amount after typing 9: the amount holds the new text.
  type("XY\r42\r9\x1b");
  // type() supplies the keys here, since no key source is installed and the read falls back on the
  // terminal's keyboard.
  const int key = read_fields(window_);
  EXPECT_EQ(key, 27);
  EXPECT_EQ(std::string(ref, 6), "XY    ");
  EXPECT_EQ(count, 42);  // "42      " read as a whole number
  EXPECT_EQ(amount, 9);  // "9   1.50" reads 9: reading stops at the blank
  EXPECT_EQ(field_count(window_), 0) << "released: the window does not keep its fields";
  platform::screen_flush();
  EXPECT_EQ(text_at(5, 13, 8), "      42");
  EXPECT_EQ(text_at(24, 0, 13), "             ") << "message line blanked";
}

TEST_F(ReadScreen, MessagesOnRow24CoverTheLongerOneBeforeAndGoWhenTheReadEnds) {
  char a[4] = "   ", b[4] = "   ", c[4] = "   ";
  // Asked for before the read so that the three fields are still counted after it; the test above
  // shows them released otherwise.
  fields_survive(true);
  fields_message_colour(0x4F);
  field_on_text(1, 2, a, 3);
  field_message("A rather long message");
  field_on_text(2, 2, b, 3);
  field_message("Short");
  field_on_text(3, 2, c, 3);
  std::vector<std::string> rows;
  script({platform::kKeyEnter, platform::kKeyEnter, platform::kKeyEnter}, [&](int) {
    // The longest message has 21 characters, so the 22nd cell shows that nothing stands beyond it.
    rows.push_back(text_at(24, 0, 22));
    EXPECT_EQ(attr_at(24, 0), 0x4F);
  });
  EXPECT_EQ(read_fields(window_), platform::kKeyEnter);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], "A rather long message ");
  EXPECT_EQ(rows[1], "Short                 ");
  EXPECT_EQ(rows[2], std::string(22, ' ')) << "a field without a message blanks the line";
  platform::screen_flush();
  EXPECT_EQ(text_at(24, 0, 22), std::string(22, ' '));
  EXPECT_EQ(field_count(window_), 3) << "the window keeps its fields";
}

TEST_F(ReadScreen, TheCursorStandsAtTheEditPositionWithTheShapeOfTheMode) {
  char a[7] = "      ";
  field_on_text(1, 2, a, 6);
  struct Seen {
    int row, col;
    platform::CursorShape shape;
  };
  std::vector<Seen> seen;
  // A sample is taken before its key acts: the block shape caused by the first Ins is seen with
  // the c, and the underline restored by the second Ins with Enter.
  script({'a', 'b', platform::kKeyIns, 'c', platform::kKeyIns, platform::kKeyEnter}, [&](int) {
    Seen s{};
    EXPECT_TRUE(platform::screen_cursor(&s.row, &s.col));
    s.shape = platform::screen_cursor_shape();
    seen.push_back(s);
  });
  read_fields(window_);
  ASSERT_EQ(seen.size(), 6u);
  using platform::CursorShape;
  // The letters move the cursor one column on, from 13 to 16, while both Ins keys change the shape
  // and leave the column alone.
  const Seen want[] = {{4, 13, CursorShape::kUnderline}, {4, 14, CursorShape::kUnderline},
                       {4, 15, CursorShape::kUnderline}, {4, 15, CursorShape::kBlock},
                       {4, 16, CursorShape::kBlock},     {4, 16, CursorShape::kUnderline}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(seen[i].row, want[i].row) << i;
    EXPECT_EQ(seen[i].col, want[i].col) << i;
    EXPECT_EQ(seen[i].shape, want[i].shape) << i;
  }
  int row = 0, col = 0;
  EXPECT_FALSE(platform::screen_cursor(&row, &col)) << "hidden after the read";
}

TEST_F(ReadScreen, ALongTextScrollsInItsColumnsAndHomeShowsItsStart) {
  char text[16];
  std::memset(text, ' ', sizeof text);
  // Fifteen characters of data in eight columns, so the text has to scroll while it is typed.
  field_on_text(1, 2, text, 15, 8);
  std::vector<std::string> shown;
  std::vector<int> keys;
  for (char c : std::string("abcdefghij")) keys.push_back(c);
  keys.push_back(platform::kKeyHome);
  keys.push_back(platform::kKeyEnter);
  // Nine columns are read for a field of eight; the last one must stay blank or the text has
  // spilled out.
  script(keys, [&](int) { shown.push_back(text_at(4, 13, 9)); });
  read_fields(window_);
  ASSERT_EQ(shown.size(), 12u);
  // Entry n is seen with n letters typed. At 10 the cursor is at position 10 and the view begins
  // at 3, so d to j show with a blank under the cursor.
  EXPECT_EQ(shown[7], "abcdefg  ");   // the cursor on the eighth column
  EXPECT_EQ(shown[8], "bcdefgh  ");   // one more: the text scrolls by one
  EXPECT_EQ(shown[10], "defghij  ");
  EXPECT_EQ(shown[11], "abcdefgh ") << "Home shows the start again";
  platform::screen_flush();
  EXPECT_EQ(text_at(4, 13, 9), "abcdefgh ") << "shown from its start when left";
  EXPECT_EQ(std::string(text, 15), "abcdefghij     ");
}

TEST_F(ReadScreen, AnIllegalDateShowsItsBoxWhichTakesAKeyAndKeepsTheUserInTheField) {
  char date[9] = "        ";
  field_on_date(1, 2, date);
  type("xq");  // the box's key, then one left over
  std::vector<int> keys;
  // The first six digits make 31 February 2026, which is refused when the field is full. The next
  // six are typed over it from the start and make the 28th, stored with the year first.
  for (char c : std::string("310226280226")) keys.push_back(c);
  std::vector<std::string> shown;
  script(keys, [&](int) { shown.push_back(text_at(4, 13, 8)); });
  EXPECT_EQ(read_fields(window_), platform::kKeyEnter);
  EXPECT_EQ(std::string(date, 8), "20260228");
  // Stops the test before entry 6, the first look after the box, would be read from a shorter
  // list.
  ASSERT_GE(shown.size(), 7u);
  EXPECT_EQ(shown[6], "31/02/26") << "after the box: the text stays, the cursor at its start";
  EXPECT_EQ(platform::read_key(), 'q') << "the box took exactly one key";
}

TEST_F(ReadScreen, FieldsShowInTheirColourAndNotBeforeTheyHaveARow) {
  char a[4] = "abc", b[4] = "def";
  fields_colour(0x1F);
  // A row of -1 marks a field that has no place yet; show_fields() still counts it and draws
  // nothing.
  field_on_text(-1, 2, a, 3);
  field_on_text(-1, 8, b, 3);
  EXPECT_EQ(show_fields(window_), 2);
  platform::screen_flush();
  EXPECT_EQ(text_at(3, 13, 3), "   ");
  // Inner row 5 is screen row 8, as the inner area begins at row 3.
  fields_set_row(window_, 5);
  fields_set_colour(window_, 0x07);
  // The single field comes after the call for the whole window, which would otherwise overwrite
  // its colour.
  field_set_colour(window_, 1, 0x70);
  show_fields(window_);
  platform::screen_flush();
  EXPECT_EQ(text_at(8, 13, 3), "abc");
  EXPECT_TRUE(run_has_attr(8, 13, 3, 0x07));
  EXPECT_EQ(text_at(8, 19, 3), "def");
  EXPECT_TRUE(run_has_attr(8, 19, 3, 0x70));
}

}  // namespace
}  // namespace browser
