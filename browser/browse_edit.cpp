// Editing records: modify, add blank, add copy, delete and undelete. What the user accepts
// is written and flushed, with every open index, before the command returns.
#include "browser/browse_commands.h"
#include "browser/browse_state.h"
#include "browser/entry_fields.h"
#include "dbase/dbase.h"
#include "platform/keys.h"
#include "platform/window.h"

namespace browser {
namespace {

bool is_cancel(int key) { return key == platform::kKeyEsc || key == platform::kKeyCtrlQ; }

// Keys that end an accepted edit without asking for a command next.
bool ends_edit_only(int key) { return key == platform::kKeyEnter || key == platform::kKeyDown; }

// Reads the record screen's fields on `line`, in the colour of the line being edited.
// The key that ended the read becomes the pending key.
int read_line(int line) {
  BrowseState& s = state();
  platform::window_activate(s.window);
  if (s.mode == ScreenMode::kBrowse) fields_set_row(s.window, s.first_line_row + line);
  fields_set_colour(s.window, kEditFieldColour);
  s.pending_key = read_fields(s.window);
  return s.pending_key;
}

void call_hook(int line) {
  BrowseState& s = state();
  if (RecordHook hook = record_hook()) {
    hook(s.window, s.first_line_row + line);
    platform::window_select(s.window);
  }
}

// The edit is dropped: the screen variables the abandon hook keeps go with it.
void call_abandon_hook() {
  if (AbandonHook hook = abandon_hook()) hook();
}

void add_record(bool copy) {
  BrowseState& s = state();
  if (copy) {
    resync();
  } else if (dbase::go_record(0) != 0) {
    (void)dbase::unlock_all();  // the buffer was not blanked: nothing is added
    return;
  }
  const int remembered = s.current_line;
  int line = 0;
  if (s.mode == ScreenMode::kBrowse) line = std::min(s.lines_filled, s.lines_on_screen - 1);
  hide_pulldown();
  const int key = read_line(line);
  if (is_cancel(key)) {
    s.pending_key = 0;
    s.current_line = remembered;
    call_abandon_hook();
    repaint();
    (void)dbase::unlock_all();
    return;
  }
  call_hook(line);
  if (dbase::append() == 0 && dbase::flush() == 0) {
    s.current_record = dbase::record_number();
    s.current_line = line;
  } else {
    s.current_line = remembered;  // nothing was added: the screen shows what is on file
  }
  if (ends_edit_only(key)) s.pending_key = 0;
  resync();
  settle();
  repaint();
  (void)dbase::unlock_all();
}

void set_mark(bool marked) {
  BrowseState& s = state();
  if (s.no_record || s.current_record <= 0) return;
  resync();
  // A flush that fails has said so in the error box; the mark is written either way.
  if ((marked ? dbase::mark_deleted() : dbase::recall()) == 0) (void)dbase::flush();
  hide_pulldown();
  platform::window_select(s.window);
  paint_line(s.current_line);
  (void)dbase::unlock_all();
}

}  // namespace

void modify_record() {
  BrowseState& s = state();
  if (s.no_record) return;
  hide_pulldown();
  resync();
  (void)dbase::unlock_all();
  const int key = read_line(s.current_line);
  if (is_cancel(key)) {
    s.pending_key = 0;
    (void)dbase::go_record(s.current_record);  // read afresh: the edits are dropped
    call_abandon_hook();
  } else {
    if (dbase::lock_record(s.current_record) == 0) {
      call_hook(s.current_line);
      // A flush that fails has said so; the record is written and shown as it is on file.
      if (dbase::write_record(s.current_record) == 0) (void)dbase::flush();
    } else {
      (void)dbase::go_record(s.current_record);  // not written: show what is on file
      call_abandon_hook();
    }
    if (ends_edit_only(key)) s.pending_key = 0;
  }
  repaint();
  place_cursor();
  (void)dbase::unlock_all();
}

void add_blank_record() { add_record(false); }
void add_copy_record() { add_record(true); }
void delete_record() { set_mark(true); }
void undelete_record() { set_mark(false); }

}  // namespace browser
