/*
 * Draws a centred box in a window of its own and takes it down again. message_box is show, one
 * key, close. A caller of message_box_show keeps the ShownBox and hands it to message_box_close,
 * because it holds the window and cursor to go back to.
 */
#include "platform/message_box.h"

#include <algorithm>
#include <vector>

#include "platform/keys.h"
#include "platform/screen.h"

namespace platform {
namespace {

// Plain division rounds toward zero, so -3 / 2 is -1; this gives -2. Negative values come up when
// the box is larger than the screen.
int floor_half(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

}  // namespace

WindowRect message_box_rect(int strings, int longest) {
  const int r = floor_half(kScreenRows - strings - 3);
  const int c = floor_half(kScreenCols - longest - 5);
  return WindowRect{r, c, r + strings + 2, c + longest + 5};
}

ShownBox message_box_show(std::span<const std::string_view> strings, int title_attr) {
  std::vector<std::string_view> all(strings.begin(), strings.end());
  if (all.size() == 1) all.insert(all.begin(), std::string_view());
  if (all.empty()) all = {std::string_view(), std::string_view()};
  int longest = 0;
  for (std::string_view s : all) longest = std::max(longest, static_cast<int>(s.size()));

  ShownBox shown;
  shown.previous = window_current();
  // Must come before screen_hide_cursor below, which clears the shown flag that this returns.
  shown.cursor_shown = screen_cursor(&shown.cursor_row, &shown.cursor_col);

  const WindowRect rect = message_box_rect(static_cast<int>(all.size()), longest);
  shown.window = window_define(rect.top, rect.left, rect.bottom, rect.right);
  window_border(kBorderDouble, kColourBorder);
  window_title(0, -1, all[0], title_attr);
  window_activate(shown.window);
  // all[0] is the title, so string i goes to inner row i and row 0 stays blank.
  for (std::size_t i = 1; i < all.size(); ++i) window_write(static_cast<int>(i), 2, all[i]);
  screen_hide_cursor();
  screen_flush();
  return shown;
}

void message_box_close(const ShownBox& shown) {
  window_close(shown.window);
  if (shown.previous != kNoWindow) window_select(shown.previous);
  if (shown.cursor_shown) screen_set_cursor(shown.cursor_row, shown.cursor_col);
}

int message_box(std::span<const std::string_view> strings, int title_attr) {
  const ShownBox shown = message_box_show(strings, title_attr);
  const int key = read_key();
  message_box_close(shown);
  return key;
}

int message_box(std::initializer_list<std::string_view> strings, int title_attr) {
  return message_box(std::span<const std::string_view>(strings.begin(), strings.size()),
                     title_attr);
}

}  // namespace platform
