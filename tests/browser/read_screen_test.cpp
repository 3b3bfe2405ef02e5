// Fields placed on a window and read on a headless terminal: what the user sees while
// typing, what is stored, and what is left on the screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "../platform/headless.h"
#include "browser/entry_fields.h"
#include "platform/colours.h"
#include "platform/screen.h"
#include "platform/window.h"

namespace browser {
namespace {

using platform::testing::HeadlessTerminal;

class ReadScreen : public HeadlessTerminal {
 protected:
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
  std::memcpy(ref, "AB    ", 6);
  std::int32_t count = 7;
  double amount = 1.5;
  ASSERT_EQ(field_on_text(1, 2, ref, 6), 0);
  field_message("The reference");
  ASSERT_EQ(field_on_long(2, 2, &count), 1);
  ASSERT_EQ(field_on_double(3, 2, &amount), 2);
  EXPECT_EQ(field_count(window_), 3);

  EXPECT_EQ(show_fields(window_), 3);
  platform::screen_flush();
  EXPECT_EQ(text_at(4, 13, 6), "AB    ");
  EXPECT_TRUE(run_has_attr(4, 13, 6, kFieldColourDefault));
  EXPECT_EQ(text_at(5, 13, 8), "       7");
  EXPECT_EQ(text_at(6, 13, 8), "    1.50");

  // Overwrite the reference's first two characters, leave it; 42 over the count; Esc in the
  // amount after typing 9: the amount holds the new text.
  type("XY\r42\r9\x1b");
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

}  // namespace
}  // namespace browser
