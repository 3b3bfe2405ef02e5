// Private to browser/: the facility's commands, each run to completion by a command key or
// a menu item (see record_browser.h). They act on the state of the run (browse_state.h).
#pragma once

namespace browser {

// Moving. Past either end of the table nothing changes and nothing is shown.
void previous_record();  // Up on the bar
void next_record();      // Down on the bar
void page_back();        // PgUp
void page_forward();     // PgDn
void go_top_record();    // Top
void go_bottom_record(); // Bottom

// Editing. Modify, Delete and Undelete do nothing without a current record.
void modify_record();
void add_blank_record();
void add_copy_record();
void delete_record();
void undelete_record();

// Screens.
void switch_screens();  // the toggle item: only when both painters are present
void to_edit_screen();  // E: from the browse screen
void to_browse_screen();  // Z: from the edit screen
void enter_screen(bool edit);
// The redraw after a change of ordering (the pending key kRedrawKey).
void redraw_after_ordering();

// Dialogs and the ordering menu.
void show_help();
void record_number_command();
void find_command();
void choose_ordering();  // S: runs the ordering menu when there is one
// The ordering menu of the run's table, or -1 when the table has no open index.
int make_ordering_menu();

// The command key filter that every menu of the run reads its keys through.
int command_key_filter();

}  // namespace browser
