// Where menus and pull-downs stand on the screen (pure geometry; see menu.h).
#pragma once

#include <vector>

#include "platform/window.h"

namespace platform {

// Outer rectangle of a vertical menu with its corner at (row, col): inner width longest + 2,
// inner height `entries`, but no lower than the last screen row allows (at least one row).
WindowRect menu_vertical_rect(int row, int col, int entries, int longest, bool border);

// Columns of bar entries: the first at first_col, each next one at the previous start plus
// its length plus gap.
std::vector<int> menu_bar_columns(int first_col, int gap, const std::vector<int>& lengths);

// A bordered pull-down under a bar entry at (bar_row, entry_col): top edge on bar_row + 1,
// left edge at entry_col - 1, moved left (not past column 0) to end by column 79.
WindowRect pulldown_below(int bar_row, int entry_col, int entries, int longest);

// A bordered pull-down beside entry row `entry_row` of the window `parent`: its first entry
// level with that row, right of the parent, or left of it when there is no room on the right;
// moved up when it would pass the last screen row.
WindowRect pulldown_beside(const WindowRect& parent, int entry_row, int entries, int longest);

}  // namespace platform
