// Private to browser/: the state of the facility's run and the steps its commands and
// dialogs share (see record_browser.h). One run at a time, so the state is module state.
#pragma once

#include "browser/record_browser.h"

namespace browser {

enum class ScreenMode { kBrowse, kEdit };

constexpr int kBrowseHeadingRows = 3;   // window rows above browse line 0
constexpr int kBrowseFreeRowsBelow = 1;  // window rows below the last browse line
constexpr int kShownFieldColour = 0x07;  // fields of the lines shown
constexpr int kEditFieldColour = 0x70;   // fields of the line being edited
constexpr int kRedrawKey = -2;           // pending key: redraw after a change of ordering

struct BrowseState {
  Painter browse_painter = nullptr;
  Painter edit_painter = nullptr;
  ScreenMode mode = ScreenMode::kEdit;
  int window = -1;          // the record-screen window, built by the painter of `mode`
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
  // Menus of the run (-1 when absent).
  int bar = -1;
  int toggle_entry = -1;    // the toggle item's entry in the bar
  int modify_menu = -1, add_menu = -1, position_menu = -1, find_menu = -1;
  int ordering_menu = -1;   // exists only when the table has an open index
  int saved_lock_mode = 0;  // the table library's locking mode for reads before the run
};

BrowseState& state();

// A run without its menu loop: begin_run clears the screen, settles, enters the starting
// screen, builds the menus and installs the command key filter; end_run closes what the run
// opened and clears the screen. run_record_browser runs the bar between them; the benchmark
// calls the commands (browse_commands.h) instead.
void begin_run(Painter browse, Painter edit, StartScreen start);
void end_run();

// The current record as the table stands: its record number, or 0 at end of file.
long table_record();

// Puts the table back on the current record if a command left it elsewhere (unless there
// is no record).
void resync();
// Confirms the table's position in the order in force (or goes to top at end of file) and
// makes it the current record; sets the no-record flag when there is none.
void settle();
// Paints line i from the record in the buffer: rows and colour of the fields, the hook, the
// deletion mark and the fields.
void paint_line(int i);
// Paints every line from `record` down (blank lines past the end of the table); the record
// on the current line becomes the current record.
void paint_from(long record);
// Paints the screen with the current record on the current line (or as near it as the
// records before it allow) and places the cursor.
void repaint();
void place_cursor();
// Takes an open pull-down off the screen; the menu shows it again when it next reads a key.
void hide_pulldown();

}  // namespace browser
