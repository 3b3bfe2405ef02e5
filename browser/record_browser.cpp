// The facility's run: start, the two screens, the redraw after a change of ordering, exit.
#include "browser/record_browser.h"

#include <algorithm>
#include <cstring>

#include "browser/browse_commands.h"
#include "browser/browse_menu.h"
#include "browser/browse_state.h"
#include "browser/entry_fields.h"
#include "dbase/dbase.h"
#include "platform/menu.h"
#include "platform/window.h"

namespace browser {

// The painter runs first, since the field place and inner height are read from the window it
// returns. The old handle is overwritten here, so a caller switching screens closes that window
// beforehand.
void enter_screen(bool edit) {
  BrowseState& s = state();
  s.window = edit ? s.edit_painter() : s.browse_painter();
  s.mode = edit ? ScreenMode::kEdit : ScreenMode::kBrowse;
  FieldPlace first;
  const bool has_field = field_place(s.window, 0, &first);
  if (edit) {
    s.first_line_row = has_field ? first.row : 0;
    s.lines_on_screen = 1;
  } else {
    s.first_line_row = kBrowseHeadingRows;
    const int inner = platform::window_inner_height(s.window);
    // A window too low for the headings and free rows still gets one line.
    s.lines_on_screen = std::max(1, inner - kBrowseHeadingRows - kBrowseFreeRowsBelow);
  }
  s.current_line = 0;
  s.cursor_column = has_field ? first.col : 0;
  // Both literals take seven bytes with their terminator, the shorter word padded with two blanks,
  // so one fixed-size copy serves either and the longer word is fully overwritten.
  std::memcpy(s.toggle_text, edit ? "Browse" : "Edit  ", sizeof s.toggle_text);
  repaint();
  (void)dbase::unlock_all();
}

void switch_screens() {
  BrowseState& s = state();
  if (!s.browse_painter || !s.edit_painter) return;
  hide_pulldown();
  // Taken before enter_screen, which sets the new mode.
  const bool to_edit = s.mode == ScreenMode::kBrowse;
  platform::window_close(s.window);
  enter_screen(to_edit);
  show_toggle_text();
}

void to_edit_screen() {
  if (state().mode == ScreenMode::kBrowse) switch_screens();
}

void to_browse_screen() {
  if (state().mode == ScreenMode::kEdit) switch_screens();
}

void redraw_after_ordering() {
  BrowseState& s = state();
  hide_pulldown();
  resync();
  settle();
  repaint();
  // Filled lines run from 0 to lines_filled - 1: with 3 filled, a current line of 5 points at
  // nothing and goes back to 0.
  if (s.current_line >= s.lines_filled) {
    // The new ordering holds fewer records: the record the table stood on comes first.
    s.current_record = s.no_record ? 0 : s.saved_record;
    s.current_line = 0;
  }
  (void)dbase::unlock_all();
}

void begin_run(Painter browse, Painter edit, StartScreen start) {
  BrowseState& s = state();
  platform::window_clear(-1);
  // Wipes whatever an earlier run left, so the painters and the saved lock mode can only be stored
  // after it.
  s = BrowseState{};
  s.browse_painter = browse;
  s.edit_painter = edit;
  s.saved_lock_mode = dbase::read_lock_mode();
  dbase::set_read_lock_mode(0);
  // The position is settled before enter_screen, which already paints records.
  settle();
  enter_screen(start == StartScreen::kEdit);
  build_menus();
  platform::menu_set_key_filter(command_key_filter);
}

// Undoes begin_run. The key filter goes before the menus are closed, and the lock mode found at
// the start is put back from the state.
void end_run() {
  BrowseState& s = state();
  platform::window_close(s.window);
  s.window = platform::kNoWindow;
  close_bar();
  platform::menu_set_key_filter(nullptr);
  close_menus();
  dbase::set_read_lock_mode(s.saved_lock_mode);
  platform::window_clear(-1);
}

void run_record_browser(Painter browse, Painter edit, StartScreen start) {
  begin_run(browse, edit, start);
  platform::menu_run(state().bar);
  end_run();
}

}  // namespace browser
