// Private to browser/: what the facility's commands ask of the screen, and what the menu loop
// does once a key has been dealt with.
//
// The commands (browse_commands.h) decide what the run does with the table and its state;
// everything they draw, every key and entry field they read and every dialog they open goes
// through a BrowseView. The facility's own view (terminal_view.h) draws with the window layer
// and the entry fields; a test puts one in its place that notes what each line shows and
// answers the reads and dialogs from a script, so the commands run without a terminal.
#pragma once

#include "browser/dialogs.h"
#include "browser/record_browser.h"

namespace browser {

enum class ScreenMode { kBrowse, kEdit };

// What the menu loop does once a key has been dealt with: the command key filter's answer.
enum class CommandResult {
  kNextKey,  // done: the menu redraws and asks for the next key (a pending key comes first)
  kToMenu,   // the key goes on to the menu (a pull-down's hot key, Enter, the arrows, Esc)
  kLeave,    // Ctrl+C goes to the menu: the bar and any open pull-down close, the run ends
};

// The record screen a painter has built, as the facility lays its lines out on it.
struct ScreenShape {
  bool has_field = false;  // the painter placed at least one entry field
  int field_row = 0;       // window row of its first field (-1 on a browse screen)
  int field_column = 0;    // window column of its first field
  int inner_height = 0;    // rows inside the window's border
};

class BrowseView {
 public:
  virtual ~BrowseView() = default;

  // The user's next key.
  virtual int read_key() = 0;
  // True while the bar itself reads the keys; false while a pull-down or the ordering menu
  // runs, where letters are hot keys and Up and Down move the highlight.
  virtual bool bar_reads_keys() = 0;

  // Builds the record screen of `mode` with its painter; the window it returns stays the
  // record screen until close_screen.
  virtual ScreenShape open_screen(Painter painter, ScreenMode mode) = 0;
  virtual void close_screen() = 0;
  // Writes the toggle item's text into the bar and shows it at once.
  virtual void show_toggle_text(const char* text) = 0;

  // Brings the record screen to the front before its lines are painted.
  virtual void activate_screen() = 0;
  // Paints the record in the table's buffer (blank past the end) on window row `row`: the
  // fields' row (browse screen) and shown colour, the per-record hook, the deletion mark
  // and the fields.
  virtual void paint_line(int row) = 0;
  virtual void place_cursor(int row, int column) = 0;
  // Takes an open pull-down off the screen; the menu shows it again when it next reads a key.
  virtual void hide_pulldown() = 0;

  // Reads the record screen's fields on window row `row` (browse screen), in the colour of
  // the line being edited; returns the key that ended the read.
  virtual int read_line(int row) = 0;
  // The per-record hook after an accepted edit, for the line on window row `row`.
  virtual void run_record_hook(int row) = 0;

  // The dialogs of dialogs.h, and the ordering menu run on its own (S, Alt+S): kLeave when
  // it was left with Ctrl+C (X, Alt+X), which ends the run; kNextKey otherwise, and when the
  // table has no ordering menu.
  virtual void help_box() = 0;
  virtual DialogResult record_number_dialog(long current, bool no_record) = 0;
  virtual DialogResult find_dialog() = 0;
  virtual CommandResult run_ordering_menu() = 0;
};

}  // namespace browser
