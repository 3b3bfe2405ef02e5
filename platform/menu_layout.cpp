/*
 * Computes where menus stand on the text screen, with no state and no drawing. Both pull-down
 * functions pick a corner and leave the final rectangle, its height cut to the screen, to
 * menu_vertical_rect. Rectangle edges are inclusive, hence the - 1 in the sums.
 */
#include "platform/menu_layout.h"

#include <algorithm>

namespace platform {

WindowRect menu_vertical_rect(int row, int col, int entries, int longest, bool border) {
  const int b = border ? 1 : 0;
  const int room = kScreenRows - row - 2 * b;
  // Ten entries with a border at row 20 leave room for 25 - 20 - 2 = 3, so the bottom edge is row
  // 24.
  const int height = std::max(1, std::min(entries, room));
  const int width = longest + 2;
  return WindowRect{row, col, row + height - 1 + 2 * b, col + width - 1 + 2 * b};
}

std::vector<int> menu_bar_columns(int first_col, int gap, const std::vector<int>& lengths) {
  std::vector<int> cols;
  int col = first_col;
  for (int len : lengths) {
    cols.push_back(col);
    col += len + gap;
  }
  return cols;
}

WindowRect pulldown_below(int bar_row, int entry_col, int entries, int longest) {
  const int width = longest + 4;
  int left = std::max(0, entry_col - 1);
  // An entry at column 70 with longest 20 gives width 24 and left 69, which would end at 92, so
  // left becomes 56.
  if (left + width - 1 > kScreenCols - 1) left = std::max(0, kScreenCols - width);
  return menu_vertical_rect(bar_row + 1, left, entries, longest, true);
}

WindowRect pulldown_beside(const WindowRect& parent, int entry_row, int entries, int longest) {
  const int width = longest + 4;
  const int height = entries + 2;
  int left = parent.right + 1;
  if (left + width - 1 > kScreenCols - 1) left = parent.left - width;
  if (left < 0) left = std::max(0, kScreenCols - width);
  int top = entry_row - 1;
  if (top + height - 1 > kScreenRows - 1) top = kScreenRows - height;
  if (top < 0) top = 0;
  return menu_vertical_rect(top, left, entries, longest, true);
}

}  // namespace platform
