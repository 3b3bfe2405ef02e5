// Private to browser/: the facility's commands, each run to completion by a command key or
// a menu item (see record_browser.h) on the state of the run (browse_state.h), and the
// command key filter through which every menu of the run reads its keys.
//
// A command returns what the menu loop does next. A key that an edit ended with stays in
// the state as the pending key, and the filter takes it before reading another.
#pragma once

#include "browser/browse_state.h"

namespace browser {

using Command = CommandResult (*)(BrowseState&);

// The run without its menu loop: start_run keeps the painters, sets the locking mode for
// reads to no automatic lock, settles and enters the starting screen; finish_run restores
// the locking mode. `s.view` is set before.
void start_run(BrowseState& s, Painter browse, Painter edit, StartScreen start);
void finish_run(BrowseState& s);

// The command key filter, in two halves. take_key: Esc when the leave-menu request is set
// (cleared), else the pending key (cleared), else the user's next key; keys 1 to 254 in
// upper case. handle_key: runs the key's command, or passes the key on to the menu.
int take_key(BrowseState& s);
CommandResult handle_key(BrowseState& s, int key);

// Moving. Past either end of the table nothing changes and nothing is shown.
CommandResult previous_record(BrowseState& s);  // Up on the bar
CommandResult next_record(BrowseState& s);      // Down on the bar
CommandResult page_back(BrowseState& s);        // PgUp
CommandResult page_forward(BrowseState& s);     // PgDn
CommandResult go_top_record(BrowseState& s);    // Top
CommandResult go_bottom_record(BrowseState& s); // Bottom

// Editing. Modify, Delete and Undelete do nothing without a current record.
CommandResult modify_record(BrowseState& s);
CommandResult add_blank_record(BrowseState& s);
CommandResult add_copy_record(BrowseState& s);
CommandResult delete_record(BrowseState& s);
CommandResult undelete_record(BrowseState& s);

// Screens.
CommandResult switch_screens(BrowseState& s);    // the toggle item: only with both painters
CommandResult to_edit_screen(BrowseState& s);    // E: from the browse screen
CommandResult to_browse_screen(BrowseState& s);  // Z: from the edit screen
// The redraw after a change of ordering (the pending key kRedrawKey).
CommandResult redraw_after_ordering(BrowseState& s);

// Dialogs and the ordering menu.
CommandResult show_help(BrowseState& s);
CommandResult record_number_command(BrowseState& s);
CommandResult find_command(BrowseState& s);
CommandResult choose_ordering(BrowseState& s);  // S: runs the ordering menu when there is one
// What the ordering menu calls on a choice (the index is selected): the next key read
// closes the menu, the one after redraws the screen in the new order.
void ordering_chosen(BrowseState& s);

}  // namespace browser
