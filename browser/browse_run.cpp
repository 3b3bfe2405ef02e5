// The facility's run: start, the two screens, the redraw after a change of ordering, finish.
#include <algorithm>
#include <cstring>

#include "browser/browse_commands.h"
#include "dbase/dbase.h"

namespace browser {
namespace {

// Derives the line layout from the shape the painter reports, so the screen must be opened before
// any row is computed. The current line goes back to 0, and repaint then shows the current record
// there, whatever line it had before.
void enter_screen(BrowseState& s, ScreenMode mode) {
  const bool edit = mode == ScreenMode::kEdit;
  const ScreenShape shape = s.view->open_screen(edit ? s.edit_painter : s.browse_painter, mode);
  s.mode = mode;
  if (edit) {
    s.first_line_row = shape.has_field ? shape.field_row : 0;
    s.lines_on_screen = 1;
  } else {
    s.first_line_row = kBrowseHeadingRows;
    // An inner height of 21 gives 21 - 3 - 1 = 17 lines; a very low window still gets one, since
    // painting and cursor movement count on at least one line.
    s.lines_on_screen = std::max(1, shape.inner_height - kBrowseHeadingRows - kBrowseFreeRowsBelow);
  }
  s.current_line = 0;
  s.cursor_column = shape.has_field ? shape.field_column : 0;
  // Both literals are seven bytes with their terminator, exactly filling toggle_text; the text
  // names the screen to switch to.
  std::memcpy(s.toggle_text, edit ? "Browse" : "Edit  ", sizeof s.toggle_text);
  repaint(s);
  (void)dbase::unlock_all();
}

}  // namespace

void start_run(BrowseState& s, Painter browse, Painter edit, StartScreen start) {
  s.browse_painter = browse;
  s.edit_painter = edit;
  s.saved_lock_mode = dbase::read_lock_mode();
  dbase::set_read_lock_mode(0);
  // Settling comes first because the repaint in enter_screen starts from the current record and
  // the no-record flag set here.
  settle(s);
  enter_screen(s, start == StartScreen::kEdit ? ScreenMode::kEdit : ScreenMode::kBrowse);
}

void finish_run(BrowseState& s) { dbase::set_read_lock_mode(s.saved_lock_mode); }

CommandResult switch_screens(BrowseState& s) {
  // A run given one painter, such as the reconciliation, has no other screen to switch to.
  if (!s.browse_painter || !s.edit_painter) return CommandResult::kNextKey;
  s.view->hide_pulldown();
  const ScreenMode other = s.mode == ScreenMode::kBrowse ? ScreenMode::kEdit : ScreenMode::kBrowse;
  s.view->close_screen();
  enter_screen(s, other);
  // Must follow enter_screen, which sets toggle_text for the new mode.
  s.view->show_toggle_text(s.toggle_text);
  return CommandResult::kNextKey;
}

CommandResult to_edit_screen(BrowseState& s) {
  return s.mode == ScreenMode::kBrowse ? switch_screens(s) : CommandResult::kNextKey;
}

CommandResult to_browse_screen(BrowseState& s) {
  return s.mode == ScreenMode::kEdit ? switch_screens(s) : CommandResult::kNextKey;
}

CommandResult redraw_after_ordering(BrowseState& s) {
  s.view->hide_pulldown();
  // The table goes back to the current record first, because settle adopts whatever record the
  // table stands on.
  resync(s);
  settle(s);
  repaint(s);
  if (s.current_line >= s.lines_filled) {
    // The new ordering holds fewer records: the record the table stood on comes first.
    s.current_record = s.no_record ? 0 : s.saved_record;
    s.current_line = 0;
  }
  (void)dbase::unlock_all();
  return CommandResult::kNextKey;
}

}  // namespace browser
