// Private to browser/: the facility's menu bar, its pull-downs and the ordering menu.
#pragma once

namespace browser {

// Builds the ordering menu (when the table has an open index), the pull-downs and the bar
// of the run, laid out on screen row 0.
void build_menus();
// Writes the toggle item's text (state().toggle_text) into the bar and shows it.
void show_toggle_text();
void close_bar();
void close_menus();  // the pull-downs and the ordering menu

}  // namespace browser
