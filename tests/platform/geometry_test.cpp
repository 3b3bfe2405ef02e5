// Rectangles, centred titles, the message box and menu placement (pure geometry).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/menu_layout.h"
#include "platform/message_box.h"
#include "platform/window.h"

namespace platform {
namespace {

TEST(ResolveRect, SmallerLastRowOrColumnMeansTheScreenEdge) {
  struct Case {
    int r1, c1, r2, c2;
    WindowRect expected;
  };
  const Case cases[] = {
      {1, 1, 23, 78, {1, 1, 23, 78}},
      {1, 51, 23, 26, {1, 51, 23, 79}},  // names browse screen: 26 < 51 -> 79
      {5, 0, 2, 10, {5, 0, 24, 10}},
      {3, 40, 0, 0, {3, 40, 24, 79}},
      {0, 0, 0, 0, {0, 0, 0, 0}},        // equal is no smaller
  };
  for (const Case& c : cases)
    EXPECT_EQ(resolve_rect(c.r1, c.c1, c.r2, c.c2), c.expected) << c.r1 << "," << c.c1;
}

TEST(CentredTitle, StartsHalfTheSpareWidthInRoundedDown) {
  // The main menu's window spans columns 20..58 (39 wide).
  const std::string title = " Varnholt v6e ";
  EXPECT_EQ(centred_title_column(20, 39, static_cast<int>(title.size())), 32);
  EXPECT_EQ(centred_title_column(0, 80, 22), 29);
  EXPECT_EQ(centred_title_column(0, 80, 21), 29);  // 59 / 2 rounds down
  EXPECT_EQ(centred_title_column(10, 5, 9), 10);   // wider than the window: at its left
}

TEST(MessageBoxRect, CentredOnTheScreen) {
  struct Case {
    int strings, longest;
    WindowRect expected;
  };
  const Case cases[] = {
      {2, 27, {10, 24, 14, 56}},  // "Press a key to continue...!" under an empty title
      {2, 60, {10, 7, 14, 72}},   // a 60-character line: columns 7 to 72
      {20, 57, {1, 9, 23, 71}},   // the help box: 19 lines and its title
      {3, 48, {9, 13, 14, 66}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(message_box_rect(c.strings, c.longest), c.expected) << c.strings << "/" << c.longest;
  // The line of the pack box stands at screen row 12, column 27: inner row 1, column 2.
  const WindowRect pack = message_box_rect(2, 27);
  EXPECT_EQ(pack.top + 1 + 1, 12);
  EXPECT_EQ(pack.left + 1 + 2, 27);
}

TEST(MenuLayout, VerticalMenusAtTheirCorner) {
  // Main menu: 19 entries of 35 characters at (1, 20): border rows 1 and 21, columns 20, 58.
  EXPECT_EQ(menu_vertical_rect(1, 20, 19, 35, true), (WindowRect{1, 20, 21, 58}));
  // Reports menu: 15 lines at (2, 20).
  EXPECT_EQ(menu_vertical_rect(2, 20, 15, 35, true), (WindowRect{2, 20, 18, 58}));
  // Without border the corner is the first entry's row.
  EXPECT_EQ(menu_vertical_rect(5, 5, 3, 10, false), (WindowRect{5, 5, 7, 16}));
  // More entries than rows below: cut at the last screen row.
  EXPECT_EQ(menu_vertical_rect(20, 0, 10, 4, true), (WindowRect{20, 0, 24, 7}));
}

TEST(MenuLayout, BarColumnsLeaveAGapAfterEachEntry) {
  const std::vector<int> lengths = {4, 6, 3, 8, 4, 6, 4};  // Help Modify Add Position Find Edit Exit
  EXPECT_EQ(menu_bar_columns(1, 3, lengths), (std::vector<int>{1, 8, 17, 23, 34, 41, 50}));
  EXPECT_TRUE(menu_bar_columns(1, 3, {}).empty());
}

TEST(MenuLayout, PullDownsBelowABarAndBesideAMenu) {
  // "Modify" at column 8: box from row 1, one column left of the entry.
  EXPECT_EQ(pulldown_below(0, 8, 3, 15), (WindowRect{1, 7, 5, 25}));
  // "Help" at column 1 and an entry at column 0 stay on the screen.
  EXPECT_EQ(pulldown_below(0, 0, 1, 4).left, 0);
  // Near the right edge the box moves left to end at column 79.
  EXPECT_EQ(pulldown_below(0, 70, 2, 20), (WindowRect{1, 56, 4, 79}));
  // Beside: first entry level with the parent's entry row, right of the parent.
  const WindowRect find_box{1, 17, 4, 40};
  EXPECT_EQ(pulldown_beside(find_box, 3, 5, 12), (WindowRect{2, 41, 8, 56}));
  // No room on the right: to the left of the parent.
  const WindowRect wide{1, 40, 4, 75};
  EXPECT_EQ(pulldown_beside(wide, 2, 2, 10), (WindowRect{1, 26, 4, 39}));
  // Moved up from the bottom of the screen.
  EXPECT_EQ(pulldown_beside(WindowRect{18, 0, 24, 10}, 23, 5, 4), (WindowRect{18, 11, 24, 18}));
}

}  // namespace
}  // namespace platform
