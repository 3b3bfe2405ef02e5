// Windows drawn on a headless terminal and read back cell by cell.
#include <string>

#include "headless.h"
#include "platform/clock.h"
#include "platform/colours.h"
#include "platform/frame_lines.h"
#include "platform/keys.h"
#include "platform/message_box.h"
#include "platform/window.h"

namespace platform {
namespace {

using Screen = testing::HeadlessTerminal;

// The standard frame of a list screen on rows 1-23, columns 0-79.
int standard_frame(const char* title) {
  const int w = window_define(1, 0, 23, 79);
  window_border(kBorderDouble, kColourBorder);
  window_title(0, -1, title, kColourBorder);
  window_keep_contents();
  window_activate(w);
  return w;
}

TEST_F(Screen, StartsBlankInLightGreyOnBlack) {
  for (int row : {0, 12, 24})
    for (int col : {0, 40, 79}) {
      EXPECT_EQ(byte_at(row, col), ' ');
      EXPECT_EQ(attr_at(row, col), kColourScreen);
    }
}

TEST_F(Screen, BorderTitleAndInnerAreaOfAFrame) {
  standard_frame(" Browse Cashbook Data ");
  // Corners and sides of the double border, in 0x07.
  struct Cell {
    int row, col, byte;
  };
  const Cell cells[] = {{1, 0, 0xC9},  {1, 79, 0xBB}, {23, 0, 0xC8}, {23, 79, 0xBC},
                        {1, 5, 0xCD},  {23, 40, 0xCD}, {2, 0, 0xBA}, {22, 79, 0xBA}};
  for (const Cell& c : cells) {
    EXPECT_EQ(byte_at(c.row, c.col), c.byte) << c.row << "," << c.col;
    EXPECT_EQ(attr_at(c.row, c.col), kColourBorder) << c.row << "," << c.col;
  }
  // The 22-character title centred over 80 columns: from column 29.
  EXPECT_EQ(text_at(1, 29, 22), " Browse Cashbook Data ");
  EXPECT_EQ(byte_at(1, 28), 0xCD);
  EXPECT_EQ(byte_at(1, 51), 0xCD);
  // The inner area is blank in the window colour.
  EXPECT_TRUE(run_has_attr(2, 1, 78, kColourWindow));
  EXPECT_TRUE(run_has_attr(22, 1, 78, kColourWindow));
  EXPECT_EQ(attr_at(0, 0), kColourScreen);
}

TEST_F(Screen, TextWrapsAtTheRightEdgeOfTheInnerArea) {
  // Columns 1..79 with a border: a 77-column inner area from screen column 2.
  const int w = window_define(0, 1, 24, 79);
  window_border(kBorderDouble, kColourBorder);
  window_activate(w);
  ASSERT_EQ(window_inner_width(w), 77);
  window_write(0, 77, "AB");  // column 77 is past the edge: row 1, column 0 on
  EXPECT_EQ(text_at(2, 2, 2), "AB");
  EXPECT_EQ(byte_at(1, 2), ' ');
  window_write(3, 74, "WXYZ12");  // runs past the edge: goes on at column 0
  EXPECT_EQ(text_at(4, 76, 3), "WXY");
  EXPECT_EQ(byte_at(4, 79), 0xBA);  // the border is not written over
  EXPECT_EQ(text_at(5, 2, 3), "Z12");
  window_write(22, 75, "LAST+DROPPED");  // what falls below the last row is dropped
  EXPECT_EQ(text_at(23, 77, 2), "LA");
  EXPECT_EQ(byte_at(24, 2), 0xCD);
}

TEST_F(Screen, AttributesAreWrittenExactly) {
  standard_frame(" x ");
  window_write(0, 1, "window");
  window_write_attr(1, 1, "field", kColourHighlight);
  window_write_attr(2, 1, "menu", kColourMenuItem);
  window_write_attr(3, 1, "blink", kColourBlinkTitle);
  EXPECT_TRUE(run_has_attr(2, 2, 6, kColourWindow));
  // A bright window colour must not brighten 0x70 into 0x78.
  EXPECT_TRUE(run_has_attr(3, 2, 5, kColourHighlight));
  EXPECT_TRUE(run_has_attr(4, 2, 4, kColourMenuItem));
  EXPECT_TRUE(run_has_attr(5, 2, 5, kColourBlinkTitle));
  // Writing in the window colour afterwards is exact too.
  window_write(1, 1, "again");
  EXPECT_TRUE(run_has_attr(3, 2, 5, kColourWindow));
}

TEST_F(Screen, EveryCgaColourComesBackAsItsAttribute) {
  const int w = window_define(0, 0, 24, 79);
  window_activate(w);
  for (int attr = 0; attr < 256; ++attr) {
    if ((attr & 0x77) == 0) continue;  // black on black in any brightness is pair 0 territory
    window_write_attr(attr / 16, (attr % 16) * 2, "#", attr);
    EXPECT_EQ(attr_at(attr / 16, (attr % 16) * 2), attr) << std::hex << attr;
  }
}

TEST_F(Screen, DeactivateShowsAgainWhatWasBeneath) {
  const int backdrop = window_define(1, 1, 23, 78);
  window_activate(backdrop);
  window_write(0, 0, "backdrop text");
  const int box = window_define(1, 0, 5, 30);
  window_border(kBorderSingle, kColourBorder);
  window_activate(box);
  window_write(0, 0, "box");
  EXPECT_EQ(text_at(2, 1, 3), "box");
  EXPECT_EQ(byte_at(1, 0), 0xDA);
  window_deactivate(box);
  EXPECT_EQ(text_at(1, 1, 13), "backdrop text");
  EXPECT_EQ(attr_at(1, 0), kColourScreen);
  EXPECT_EQ(attr_at(2, 1), kColourWindow);
  // Shown again without kept contents, the box is drawn afresh: blank inside.
  window_activate(box);
  EXPECT_EQ(text_at(2, 1, 3), "   ");
  window_close(box);
  EXPECT_EQ(text_at(1, 1, 13), "backdrop text");
  EXPECT_EQ(window_current(), backdrop);
}

TEST_F(Screen, KeptContentsComeBackAsTheyWere) {
  const int w = standard_frame(" kept ");
  window_write(5, 10, "label");
  window_deactivate(w);
  EXPECT_EQ(text_at(7, 11, 5), "     ");
  window_activate(w);
  EXPECT_EQ(text_at(7, 11, 5), "label");
  // Activating a shown window only raises it; nothing is cleared.
  window_activate(w);
  EXPECT_EQ(text_at(7, 11, 5), "label");
}

TEST_F(Screen, WholeScreenClearBlanksShownWindowsThatStayCurrent) {
  const int backdrop = window_define(1, 1, 23, 78);
  window_activate(backdrop);
  window_write(3, 3, "old");
  screen_write(24, 0, "message", kColourMessageLine);
  window_clear(-1);
  for (int row : {0, 2, 4, 24}) EXPECT_TRUE(run_has_attr(row, 0, 80, kColourScreen)) << row;
  EXPECT_EQ(text_at(4, 4, 3), "   ");
  EXPECT_EQ(text_at(24, 0, 7), "       ");
  EXPECT_EQ(window_current(), backdrop);
  EXPECT_TRUE(window_is_shown(backdrop));
  // Text written now shows in the window colour over the blank screen.
  window_write(1, 1, "Reindexing Cashbook please wait");
  EXPECT_EQ(text_at(2, 2, 10), "Reindexing");
  EXPECT_TRUE(run_has_attr(2, 2, 31, kColourWindow));
  EXPECT_EQ(attr_at(2, 1), kColourScreen);
  EXPECT_EQ(attr_at(2, 33), kColourScreen);
  window_deactivate(backdrop);
  EXPECT_TRUE(run_has_attr(2, 0, 80, kColourScreen));
}

TEST_F(Screen, ScreenWritesShowOverWindows) {
  const int backdrop = window_define(1, 1, 23, 78);
  window_activate(backdrop);
  const int box = window_define(20, 10, 24, 40);
  window_border(kBorderSingle, kColourBorder);
  window_activate(box);
  screen_write(24, 0, "message over the box's bottom edge", kColourMessageLine);
  screen_write(22, 75, "wrapping", kColourMessageLine);
  EXPECT_EQ(text_at(24, 0, 34), "message over the box's bottom edge");
  EXPECT_TRUE(run_has_attr(24, 0, 34, kColourMessageLine));
  EXPECT_EQ(text_at(22, 75, 5), "wrapp");  // over the backdrop's right edge and beyond
  EXPECT_EQ(text_at(23, 0, 3), "ing");
  EXPECT_EQ(byte_at(24, 40), 0xD9);        // the rest of the box is untouched
  window_close(box);
  EXPECT_EQ(text_at(24, 0, 12), "message over");  // still there beneath
  EXPECT_EQ(window_current(), backdrop);
}

TEST_F(Screen, ClearFromARowDown) {
  const int w = standard_frame(" x ");
  for (int r = 0; r < 5; ++r) window_write(r, 0, "row");
  window_clear(2);
  EXPECT_EQ(text_at(2, 1, 3), "row");
  EXPECT_EQ(text_at(3, 1, 3), "row");
  EXPECT_EQ(text_at(4, 1, 3), "   ");
  EXPECT_EQ(text_at(6, 1, 3), "   ");
  EXPECT_TRUE(run_has_attr(4, 1, 78, kColourWindow));
  EXPECT_EQ(byte_at(4, 0), 0xBA);  // the border stays
  (void)w;
}

TEST_F(Screen, NumbersAndTextsOfALength) {
  standard_frame(" x ");
  window_write_number(0, 60, 999999, 6, 0);
  EXPECT_EQ(text_at(2, 61, 6), "999999");
  window_write_number(1, 60, 1000000, 6, 0);
  EXPECT_EQ(text_at(3, 61, 6), "******");
  window_write_number(2, 0, 117.5, 8, 2);
  EXPECT_EQ(text_at(4, 1, 8), "  117.50");
  window_write(3, 0, "XXXXXXXXXX");
  window_write_len(3, 0, "ab", 5);
  EXPECT_EQ(text_at(5, 1, 10), "ab   XXXXX");
  window_write_len(3, 0, "abcdefgh", 3);
  EXPECT_EQ(text_at(5, 1, 10), "abc  XXXXX");
}

TEST_F(Screen, FrameLinesOfAListScreen) {
  standard_frame(" Browse Cashbook Data ");
  const std::string date = date_ddmmyy(clock_date_text());
  frame_date_time_line();
  frame_memory_line();
  // Row 0 of the inner area is screen row 2; inner column c is screen column c + 1.
  EXPECT_EQ(text_at(2, 2, 11), "Date & Time");
  if (clock_time_text() != "00:00:00") {
    EXPECT_EQ(text_at(2, 14, 8), date);  // unless the date turned over just now
  }
  const std::string time = text_at(2, 23, 8);
  EXPECT_EQ(time[2], ':');
  EXPECT_EQ(time[5], ':');
  EXPECT_EQ(text_at(2, 41, 19), "Unused Memory left ");
  const std::string memory = text_at(2, 61, 6);
  EXPECT_TRUE(memory == "******" || memory.find_first_not_of(" 0123456789") == std::string::npos)
      << memory;
  EXPECT_TRUE(run_has_attr(2, 2, 11, kColourWindow));
  frame_date_line();
  EXPECT_EQ(text_at(3, 2, 5), "Date ");
  EXPECT_EQ(text_at(3, 14, 2), date.substr(0, 2));
}

TEST_F(Screen, MessageBoxReturnsItsKeyAndRestoresTheScreen) {
  const int backdrop = window_define(1, 1, 23, 78);
  window_activate(backdrop);
  window_write(11, 30, "beneath");
  const int other = window_define(0, 0, 0, 10);  // current, not shown
  screen_set_cursor(5, 6);
  key_push_back('x');
  EXPECT_EQ(message_box({"Press a key to continue...!"}), 'x');
  EXPECT_EQ(text_at(12, 31, 7), "beneath");
  EXPECT_EQ(attr_at(10, 24), kColourWindow);  // where the box's corner stood
  EXPECT_EQ(window_current(), other);
  int row = -1, col = -1;
  EXPECT_TRUE(screen_cursor(&row, &col));
  EXPECT_EQ(row, 5);
  EXPECT_EQ(col, 6);
  EXPECT_EQ(window_count(), 2);
}

TEST_F(Screen, CursorOfTheCurrentWindow) {
  standard_frame(" x ");
  window_set_cursor(3, 4);
  int row = -1, col = -1;
  EXPECT_TRUE(screen_cursor(&row, &col));
  EXPECT_EQ(row, 1 + 1 + 3);
  EXPECT_EQ(col, 0 + 1 + 4);
  window_set_cursor(-1, -1);
  EXPECT_FALSE(screen_cursor(&row, &col));
  EXPECT_EQ(row, 5);  // hidden, it keeps its place
}

// Without a UTF-8 locale the lines are drawn from the terminal's line-drawing set.
class ScreenWithoutUtf8 : public testing::HeadlessTerminal {
  const char* locale() const override { return "C"; }
};

TEST_F(ScreenWithoutUtf8, BordersUseLineDrawingStandIns) {
  standard_frame(" Title ");
  EXPECT_EQ(byte_at(1, 0), -1);  // a stand-in, not a code page character
  EXPECT_EQ(attr_at(1, 0), kColourBorder);
  EXPECT_EQ(byte_at(2, 79), -1);
  EXPECT_EQ(text_at(1, 36, 7), " Title ");
  window_write(0, 0, "plain \234");  // a pound sign the C locale cannot show
  EXPECT_EQ(text_at(2, 1, 6), "plain ");
  EXPECT_EQ(byte_at(2, 7), '?');
}

}  // namespace
}  // namespace platform
