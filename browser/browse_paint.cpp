// The facility's painting steps: settle, resync, paint a line, paint from a record, repaint
// and the cursor. Each works on the lines on screen only, never on the whole table.
#include <algorithm>

#include "browser/browse_state.h"
#include "browser/entry_fields.h"
#include "dbase/dbase.h"
#include "platform/menu.h"
#include "platform/window.h"

namespace browser {

namespace {
RecordHook g_hook = nullptr;
AbandonHook g_abandon_hook = nullptr;
}

BrowseState& state() {
  static BrowseState s;
  return s;
}

void set_record_hook(RecordHook hook) { g_hook = hook; }
RecordHook record_hook() { return g_hook; }
void do_nothing_hook(int, int) {}
void set_abandon_hook(AbandonHook hook) { g_abandon_hook = hook; }
AbandonHook abandon_hook() { return g_abandon_hook; }

long table_record() { return dbase::at_eof() ? 0 : dbase::record_number(); }

void resync() {
  BrowseState& s = state();
  if (s.no_record) return;
  if (dbase::at_eof() || dbase::record_number() != s.current_record) (void)dbase::go_record(s.current_record);
}

void settle() {
  BrowseState& s = state();
  if (dbase::at_eof()) {
    (void)dbase::go_top();
  } else if (dbase::skip(1) == -3) {
    (void)dbase::go_top();
  } else {
    (void)dbase::skip(-1);
  }
  s.no_record = dbase::at_eof();
  s.current_record = table_record();
}

void paint_line(int i) {
  BrowseState& s = state();
  const int row = s.first_line_row + i;
  if (s.mode == ScreenMode::kBrowse) fields_set_row(s.window, row);
  fields_set_colour(s.window, kShownFieldColour);
  if (g_hook) {
    g_hook(s.window, row);
    platform::window_select(s.window);
  }
  // Left of the first field; at column 0 when that field starts there (it then covers it).
  platform::window_write(row, std::max(0, s.cursor_column - 1), dbase::is_deleted() ? "*" : " ");
  show_fields(s.window);
}

void paint_from(long record) {
  BrowseState& s = state();
  s.lines_filled = 0;
  platform::window_activate(s.window);
  s.current_record = -1;
  // With no record (or none to stand on) every line is painted from the blank buffer.
  const bool blank = s.no_record || record < 1 || record > dbase::record_count();
  if (blank) {
    (void)dbase::go_record(0);
  } else {
    (void)dbase::go_record(record);
  }
  for (int i = 0; i < s.lines_on_screen; ++i) {
    const bool filled = !blank && !dbase::at_eof();
    paint_line(i);
    if (!filled) continue;
    ++s.lines_filled;
    if (i == s.current_line) s.current_record = dbase::record_number();
    (void)dbase::skip(1);
  }
}

void repaint() {
  BrowseState& s = state();
  s.saved_record = dbase::record_number();
  resync();
  (void)dbase::skip(-s.current_line);
  paint_from(table_record());
  place_cursor();
}

void place_cursor() {
  BrowseState& s = state();
  platform::window_select(s.window);
  platform::window_set_cursor(s.first_line_row + s.current_line, s.cursor_column);
}

void hide_pulldown() {
  BrowseState& s = state();
  const int front = platform::window_front();
  if (front == platform::kNoWindow || front == s.window) return;
  if (s.bar >= 0 && front == platform::menu_window(s.bar)) return;
  platform::window_deactivate(front);
}

}  // namespace browser
