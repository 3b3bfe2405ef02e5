// Window bookkeeping without a terminal: handles, the current window, inner sizes.
#include <gtest/gtest.h>

#include "platform/colours.h"
#include "platform/terminal.h"
#include "platform/window.h"

namespace platform {
namespace {

// Each test starts with no windows: closes whatever the test left behind.
class WindowBookkeeping : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so the bookkeeping is only tested with
  // no terminal active.
  void SetUp() override { ASSERT_FALSE(terminal_active()); }
  void TearDown() override {
    while (window_current() != kNoWindow) window_close(kCurrentWindow);
    // The loop above follows the current window, and closing one passes that role to a shown
    // window, so a window defined but never shown can be missed. The recorded handles catch those.
    // Closing one a second time only returns kErrNoWindow, and as handles are not reused it cannot
    // hit another window.
    for (int w : opened_) window_close(w);
  }
  int define(int r1, int c1, int r2, int c2) {
    const int w = window_define(r1, c1, r2, c2);
    opened_.push_back(w);
    return w;
  }
  std::vector<int> opened_;
};

TEST_F(WindowBookkeeping, DefineMakesCurrentAndHandlesAreNeverReused) {
  // The count is compared with its value at the start, so the test does not depend on there being
  // no windows.
  const int before = window_count();
  const int a = define(1, 1, 23, 78);
  EXPECT_GE(a, 0);
  EXPECT_EQ(window_current(), a);
  EXPECT_FALSE(window_is_shown(a));
  const int b = define(5, 5, 10, 10);
  EXPECT_NE(a, b);
  EXPECT_EQ(window_current(), b);
  EXPECT_EQ(window_count(), before + 2);
  EXPECT_EQ(window_close(b), 0);
  EXPECT_EQ(window_close(b), kErrNoWindow);  // a stale handle stays invalid
  // The same rectangle as the closed window still gets a new handle, so the old one cannot come to
  // mean the new window.
  const int c = define(5, 5, 10, 10);
  EXPECT_NE(c, b);
  EXPECT_EQ(window_activate(b), kErrNoWindow);
  EXPECT_EQ(window_select(b), kErrNoWindow);
}

TEST_F(WindowBookkeeping, SelectReturnsTheWindowThatWasCurrent) {
  const int a = define(1, 1, 23, 78);
  const int b = define(2, 2, 3, 3);
  EXPECT_EQ(window_select(a), b);
  EXPECT_EQ(window_current(), a);
  EXPECT_EQ(window_select(kCurrentWindow), a);  // -1: no change
  EXPECT_EQ(window_current(), a);
  // A handle that was never given out is refused and leaves the current window as it was.
  EXPECT_EQ(window_select(12345), kErrNoWindow);
  EXPECT_EQ(window_current(), a);
}

TEST_F(WindowBookkeeping, ClosingMakesTheLatestShownWindowCurrent) {
  const int backdrop = define(1, 1, 23, 78);
  window_activate(backdrop);
  const int menu = define(1, 20, 21, 58);
  window_activate(menu);
  const int hidden = define(0, 0, 0, 79);  // defined, never shown
  EXPECT_EQ(window_current(), hidden);
  // Defining a window makes it current but does not show it, so the current window and the front
  // one differ here.
  EXPECT_EQ(window_front(), menu);
  window_close(hidden);
  EXPECT_EQ(window_current(), menu);
  // The action pattern: deactivate and close the menu; the backdrop is current again.
  window_deactivate(menu);
  EXPECT_EQ(window_current(), menu);  // deactivating alone changes nothing
  EXPECT_EQ(window_front(), backdrop);
  window_close(menu);
  EXPECT_EQ(window_current(), backdrop);
  // Activated again later, a window counts as the most recently shown.
  const int dialog = define(9, 20, 14, 58);
  window_activate(dialog);
  // The dialog was shown after the backdrop, but this second activation moves the backdrop ahead
  // of it. Closing the box therefore goes back to the backdrop first, and to the dialog only once
  // the backdrop is closed.
  window_activate(backdrop);
  EXPECT_EQ(window_front(), backdrop);
  const int box = define(10, 24, 14, 56);
  window_activate(box);
  window_close(box);
  EXPECT_EQ(window_current(), backdrop);
  window_close(backdrop);
  EXPECT_EQ(window_current(), dialog);
  window_close(dialog);
  EXPECT_EQ(window_current(), kNoWindow);
  EXPECT_EQ(window_front(), kNoWindow);
}

TEST_F(WindowBookkeeping, BorderShrinksTheInnerArea) {
  const int w = define(1, 0, 23, 79);
  // Both corners belong to the window: rows 1 to 23 are 23 rows and columns 0 to 79 are 80
  // columns. The border takes one cell on each side, which leaves 21 by 78.
  EXPECT_EQ(window_inner_height(w), 23);
  EXPECT_EQ(window_inner_width(w), 80);
  EXPECT_EQ(window_border(kBorderDouble, kColourBorder), 0);
  EXPECT_EQ(window_inner_height(w), 21);
  EXPECT_EQ(window_inner_width(w), 78);
  EXPECT_EQ(window_inner_width(kCurrentWindow), 78);
  // A border text of only two characters is refused with an error.
  EXPECT_EQ(window_border("\315\315", kColourBorder), kErrBadBorder);
  EXPECT_EQ(window_inner_height(98765), kErrNoWindow);
  // The names browse screen is defined with columns 51 and 26.
  const int names = define(1, 51, 23, 26);
  WindowRect r;
  ASSERT_TRUE(window_outer_rect(names, &r));
  // The right column 26 lies left of column 51, and the window then reaches to column 79 instead.
  // Without a border its inner width is 79 - 51 + 1 = 29.
  EXPECT_EQ(r, (WindowRect{1, 51, 23, 79}));
  EXPECT_EQ(window_inner_width(names), 29);
}

TEST_F(WindowBookkeeping, OperationsOnTheCurrentWindowNeedOne) {
  // The calls below act on the current window, by themselves or through kCurrentWindow, so each
  // must report an error when there is none.
  ASSERT_EQ(window_current(), kNoWindow);
  EXPECT_EQ(window_border(kBorderDouble, kColourBorder), kErrNoWindow);
  EXPECT_EQ(window_title(0, -1, " x ", kColourBorder), kErrNoWindow);
  EXPECT_EQ(window_keep_contents(), kErrNoWindow);
  EXPECT_EQ(window_clear(0), kErrNoWindow);
  EXPECT_EQ(window_activate(kCurrentWindow), kErrNoWindow);
  EXPECT_EQ(window_close(kCurrentWindow), kErrNoWindow);
}

}  // namespace
}  // namespace platform
