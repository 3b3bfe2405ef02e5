// Private to browser/: the state of one run of the facility and the steps its commands and
// dialogs share (see record_browser.h). Runs do not nest; each has its own BrowseState,
// which every command takes (browse_commands.h), and draws through the view it names.
#pragma once

#include "browser/browse_view.h"
#include "browser/record_browser.h"

namespace browser {

constexpr int kBrowseHeadingRows = 3;   // window rows above browse line 0
constexpr int kBrowseFreeRowsBelow = 1;  // window rows below the last browse line
constexpr int kRedrawKey = -2;           // pending key: redraw after a change of ordering

struct BrowseState {
  BrowseView* view = nullptr;  // where the run draws and reads; set before start_run
  Painter browse_painter = nullptr;
  Painter edit_painter = nullptr;
  ScreenMode mode = ScreenMode::kEdit;
  int first_line_row = 0;   // window row of line 0
  int cursor_column = 0;    // column of the screen's first entry field
  int lines_on_screen = 1;
  int current_line = 0;
  int lines_filled = 0;     // lines that showed a record at the last paint
  long current_record = 0;  // record number; 0 or -1 for none
  long saved_record = 0;    // where the table stood when the last repaint began
  bool no_record = false;   // the last settle found no record
  int pending_key = 0;      // 0 for none; a key left by an edit, or kRedrawKey
  bool leave_menu = false;  // the next key read closes the open pull-down (Esc)
  char toggle_text[7] = "Edit  ";
  int saved_lock_mode = 0;  // the table library's locking mode for reads before the run
};

// The current record as the table stands: its record number, or 0 at end of file.
long table_record();

// Puts the table back on the current record if a command left it elsewhere (unless there
// is no record).
void resync(const BrowseState& s);
// Confirms the table's position in the order in force (or goes to top at end of file) and
// makes it the current record; sets the no-record flag when there is none.
void settle(BrowseState& s);
// Paints line i from the record in the buffer.
void paint_line(const BrowseState& s, int i);
// Paints every line from `record` down (blank lines past the end of the table); the record
// on the current line becomes the current record.
void paint_from(BrowseState& s, long record);
// Paints the screen with the current record on the current line (or as near it as the
// records before it allow) and places the cursor.
void repaint(BrowseState& s);
void place_cursor(const BrowseState& s);

}  // namespace browser
