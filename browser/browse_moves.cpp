// Moving through the table: one record, one page, top and bottom.
#include <algorithm>

#include "browser/browse_commands.h"
#include "dbase/dbase.h"

namespace browser {
namespace {

// Up and Down: the cursor moves within the screen; leaving it scrolls by one line.
CommandResult step(BrowseState& s, int direction) {
  resync(s);
  const int r = dbase::skip(direction);
  if (r < 0) return CommandResult::kNextKey;
  if (r != dbase::kMoved) {
    (void)dbase::unlock_all();
    return CommandResult::kNextKey;
  }
  s.current_line += direction;
  s.current_record = dbase::record_number();
  if (s.current_line < 0 || s.current_line >= s.lines_on_screen) {
    s.current_line = std::clamp(s.current_line, 0, s.lines_on_screen - 1);
    s.view->hide_pulldown();
    repaint(s);
  } else {
    place_cursor(s);
  }
  (void)dbase::unlock_all();
  return CommandResult::kNextKey;
}

// Within the page the cursor goes to its first or last filled line; from there a whole
// page is turned, stopping at the first or last record.
CommandResult page(BrowseState& s, int direction) {
  resync(s);
  if (direction < 0 && s.current_line != 0) {
    (void)dbase::skip(-s.current_line);
    s.current_record = table_record();
    s.current_line = 0;
    place_cursor(s);
  } else if (direction > 0 && s.current_line < s.lines_filled - 1) {
    (void)dbase::skip(s.lines_filled - 1 - s.current_line);
    s.current_record = table_record();
    s.current_line = s.lines_filled - 1;
    place_cursor(s);
  } else {
    if (dbase::skip(direction * static_cast<long>(s.lines_on_screen)) == dbase::kPastEnd) (void)dbase::skip(-1);
    s.current_record = table_record();
    s.view->hide_pulldown();
    repaint(s);
  }
  (void)dbase::unlock_all();
  return CommandResult::kNextKey;
}

}  // namespace

CommandResult previous_record(BrowseState& s) { return step(s, -1); }
CommandResult next_record(BrowseState& s) { return step(s, +1); }
CommandResult page_back(BrowseState& s) { return page(s, -1); }
CommandResult page_forward(BrowseState& s) { return page(s, +1); }

CommandResult go_top_record(BrowseState& s) {
  (void)dbase::go_top();
  s.current_line = 0;
  s.current_record = table_record();
  s.view->hide_pulldown();
  repaint(s);
  (void)dbase::unlock_all();
  return CommandResult::kNextKey;
}

CommandResult go_bottom_record(BrowseState& s) {
  (void)dbase::go_bottom();
  const long last = table_record();
  (void)dbase::skip(-(s.lines_on_screen - 1));
  s.view->hide_pulldown();
  paint_from(s, table_record());
  s.current_record = last;
  s.current_line = std::max(0, s.lines_filled - 1);
  place_cursor(s);
  (void)dbase::unlock_all();
  return CommandResult::kNextKey;
}

}  // namespace browser
