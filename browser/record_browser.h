// The browse and edit facility: the one loop that runs every record screen of the program.
//
// The calling action selects a table and its index, sets the per-record hook and calls
// run_record_browser with one or two painters. The facility then owns the screen and the
// keys until the user leaves it (X, Alt+X, Ctrl+C or "Exit"): it shows the records of the
// selected table in the order in force, one per line on the browse screen or one at a time
// on the edit screen, under a menu bar at row 0 with pull-downs and single command keys
// (H help, M modify, A add blank, C add copy, D delete, U undelete, R record number, T top,
// B bottom, F find, S ordering, E and Z switch screens, Up/Down/PgUp/PgDn move).
//
// Painters. A painter takes no arguments, defines and activates a new window with its frame
// and static texts, places its entry fields in the order the user visits them, sets them to
// survive reads and returns the window. The facility closes that window when it switches
// screens or ends. A browse painter places its headings on window row 1 and one line of
// fields on row -1; the facility gives them the row of each line (line 0 on window row 3).
// An edit painter places its fields on their final rows. The column left of the first field
// holds the deletion mark ("*" or " ").
//
// What the user accepts is written at once: a modified record to its own record number, an
// added one appended; each is flushed with every open index of the table before the next
// key is read. Esc in an edit writes nothing.
//
// Runs do not nest. The selected table stays selected; the selected index is whatever the
// user chose last; the table stands where the last command left it.
#pragma once

namespace browser {

using Painter = int (*)();
// Called with the record-screen window and the window row of the line concerned: while a
// line is painted (after its record, or past the end of the table the blank record, is in
// the buffer, before the mark and the fields are drawn), and after an edit is accepted,
// before the record is written or appended (values it writes into the buffer are stored).
using RecordHook = void (*)(int window, int row);

enum class StartScreen { kBrowse, kEdit };

// Runs the facility on the selected table until the user leaves it. The painter of the
// starting screen must be present; either may be nullptr otherwise.
void run_record_browser(Painter browse, Painter edit, StartScreen start);

// The hook of the following runs (nullptr: none); it stays in force until set again.
void set_record_hook(RecordHook hook);
RecordHook record_hook();

// The hook of screens that need none.
void do_nothing_hook(int window, int row);

// Called when an edit or an addition ends without being accepted (Esc or Ctrl+Q, or a
// modified record that could not be locked for writing), after the typed fields have been
// dropped and before the screen is painted again; nothing is written. A screen whose fields
// edit program variables besides the record clears them here, so that the paint that
// follows works nothing out from values the user abandoned. nullptr: none. It stays in
// force for the following runs until set again.
using AbandonHook = void (*)();
void set_abandon_hook(AbandonHook hook);
AbandonHook abandon_hook();

}  // namespace browser
