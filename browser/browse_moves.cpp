// Moving through the table: one record, one page, top and bottom.
#include <algorithm>

#include "browser/browse_commands.h"
#include "browser/browse_state.h"
#include "dbase/dbase.h"

namespace browser {
namespace {

// Up and Down: the cursor moves within the screen; leaving it scrolls by one line.
void step(int direction) {
  BrowseState& s = state();
  resync();
  const int r = dbase::skip(direction);
  if (r < 0) return;
  if (r != dbase::kMoved) {
    (void)dbase::unlock_all();
    return;
  }
  s.current_line += direction;
  s.current_record = dbase::record_number();
  if (s.current_line < 0 || s.current_line >= s.lines_on_screen) {
    s.current_line = std::clamp(s.current_line, 0, s.lines_on_screen - 1);
    hide_pulldown();
    repaint();
  } else {
    place_cursor();
  }
  (void)dbase::unlock_all();
}

// Within the page the cursor goes to its first or last filled line; from there a whole
// page is turned, stopping at the first or last record.
void page(int direction) {
  BrowseState& s = state();
  resync();
  if (direction < 0 && s.current_line != 0) {
    (void)dbase::skip(-s.current_line);
    s.current_record = table_record();
    s.current_line = 0;
    place_cursor();
  } else if (direction > 0 && s.current_line < s.lines_filled - 1) {
    (void)dbase::skip(s.lines_filled - 1 - s.current_line);
    s.current_record = table_record();
    s.current_line = s.lines_filled - 1;
    place_cursor();
  } else {
    if (dbase::skip(direction * static_cast<long>(s.lines_on_screen)) == dbase::kPastEnd) (void)dbase::skip(-1);
    s.current_record = table_record();
    hide_pulldown();
    repaint();
  }
  (void)dbase::unlock_all();
}

}  // namespace

void previous_record() { step(-1); }
void next_record() { step(+1); }
void page_back() { page(-1); }
void page_forward() { page(+1); }

void go_top_record() {
  BrowseState& s = state();
  (void)dbase::go_top();
  s.current_line = 0;
  s.current_record = table_record();
  hide_pulldown();
  repaint();
  (void)dbase::unlock_all();
}

void go_bottom_record() {
  BrowseState& s = state();
  (void)dbase::go_bottom();
  const long last = table_record();
  (void)dbase::skip(-(s.lines_on_screen - 1));
  hide_pulldown();
  paint_from(table_record());
  s.current_record = last;
  s.current_line = std::max(0, s.lines_filled - 1);
  place_cursor();
  (void)dbase::unlock_all();
}

}  // namespace browser
