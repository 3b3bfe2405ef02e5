// Private to browser/: the facility's menu bar, its pull-downs and the ordering menu, and
// the command key filter through which every menu of the run reads its keys.
#pragma once

#include "browser/browse_state.h"

namespace browser {

// The menus of a run (-1 when absent).
struct BrowseMenus {
  int bar = -1;
  int toggle_entry = -1;  // the toggle item's entry in the bar
  int modify = -1, add = -1, position = -1, find = -1;
  int ordering = -1;  // exists only when the table has an open index
};

// Builds the ordering menu (when the table has an open index), the pull-downs and the bar,
// laid out on screen row 0, and installs the command key filter. Until close_menus the
// filter and the menus' items run their commands on `s`.
BrowseMenus open_menus(BrowseState& s);
// Takes the bar off the screen and closes it, removes the filter, and closes the pull-downs
// and the ordering menu.
void close_menus(BrowseMenus& m);

}  // namespace browser
