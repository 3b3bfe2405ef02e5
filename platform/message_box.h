// The message box: a centred box of lines that waits for one key.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "platform/colours.h"
#include "platform/window.h"

namespace platform {

// Where a message box of `strings` strings (its title included) whose longest is `longest`
// characters stands: rows r .. r + strings + 2 and columns c .. c + longest + 5, with
// r = (25 - strings - 3) / 2 and c = (80 - longest - 5) / 2 rounded down. Its lines start at
// inner row 1, inner column 2, that is screen row r + 2 and column c + 3.
WindowRect message_box_rect(int strings, int longest);

// Shows the box: `strings` are the title and then the lines; a single string is a line under
// an empty title. Standard double border in kColourBorder, the title centred on the top
// border in title_attr, the lines in the window colour. Saves what lies beneath, hides the
// cursor, waits for one key (read_key) and returns it; then takes the box down, restoring
// the screen, the cursor and the window that was current before.
int message_box(std::span<const std::string_view> strings, int title_attr = kColourTitle);
int message_box(std::initializer_list<std::string_view> strings, int title_attr = kColourTitle);

// The same box without the wait: shown until message_box_close takes it down (restoring the
// screen, the cursor and the window that was current before). For a box that stands while
// the program waits for something other than a key.
struct ShownBox {
  int window = kNoWindow;
  int previous = kNoWindow;
  bool cursor_shown = false;
  int cursor_row = 0, cursor_col = 0;
};
ShownBox message_box_show(std::span<const std::string_view> strings, int title_attr = kColourTitle);
void message_box_close(const ShownBox& shown);

}  // namespace platform
