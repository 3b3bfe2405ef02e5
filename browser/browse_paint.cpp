// The facility's painting steps: settle, resync, paint a line, paint from a record, repaint
// and the cursor. Each works on the lines on screen only, never on the whole table.
#include "browser/browse_state.h"
#include "dbase/dbase.h"

namespace browser {

long table_record() { return dbase::at_eof() ? 0 : dbase::record_number(); }

void resync(const BrowseState& s) {
  if (s.no_record) return;
  if (dbase::at_eof() || dbase::record_number() != s.current_record) (void)dbase::go_record(s.current_record);
}

void settle(BrowseState& s) {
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

void paint_line(const BrowseState& s, int i) { s.view->paint_line(s.first_line_row + i); }

void paint_from(BrowseState& s, long record) {
  s.lines_filled = 0;
  s.view->activate_screen();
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
    paint_line(s, i);
    if (!filled) continue;
    ++s.lines_filled;
    if (i == s.current_line) s.current_record = dbase::record_number();
    (void)dbase::skip(1);
  }
}

void repaint(BrowseState& s) {
  s.saved_record = dbase::record_number();
  resync(s);
  (void)dbase::skip(-s.current_line);
  paint_from(s, table_record());
  place_cursor(s);
}

void place_cursor(const BrowseState& s) {
  s.view->place_cursor(s.first_line_row + s.current_line, s.cursor_column);
}

}  // namespace browser
