// Editing records: modify, add blank, add copy, delete and undelete. What the user accepts
// is written and flushed, with every open index, before the command returns, unless the lock
// of a filed VAT return refuses it: every write of the facility passes refused_by_filed_return.
#include <algorithm>
#include <string>
#include <vector>

#include "browser/browse_commands.h"
#include "dbase/dbase.h"
#include "ledger/ledger.h"
#include "ledger/vat_returns.h"
#include "platform/keys.h"
#include "platform/message_box.h"

namespace browser {
namespace {

bool is_cancel(int key) { return key == platform::kKeyEsc || key == platform::kKeyCtrlQ; }

// Keys that end an accepted edit without asking for a command next.
bool ends_edit_only(int key) { return key == platform::kKeyEnter || key == platform::kKeyDown; }

// Reads the record screen's fields on `line`; the key that ended the read becomes the
// pending key.
int read_line(BrowseState& s, int line) {
  s.pending_key = s.view->read_line(s.first_line_row + line);
  return s.pending_key;
}

// Whether a filed VAT return's lock stops the write of the buffer over record recno (0: an
// addition) of the selected table, or, with flag_only, the change of that record's deletion
// flag; when it does, the box says why and nothing may be written. Only cash-book items are
// guarded (ledger/vat_returns.h).
bool refused_by_filed_return(long recno, bool flag_only) {
  if (ledger::CASHB1 < 0 || dbase::selected_table() != ledger::CASHB1) return false;
  std::vector<ledger::FiledReturn> returns;
  if (ledger::read_filed_returns(&returns) != 0) {
    platform::message_box({ledger::kVatReturnsUnreadable});
    return true;
  }
  if (!ledger::locked_return_for_any(returns)) return false;
  dbase::Table* t = dbase::table_object(ledger::CASHB1);
  std::vector<char> stored;
  if (recno > 0) {
    stored.resize(static_cast<std::size_t>(t->layout().record_length));
    if (t->read_stored_record(recno, stored.data()) != 0) return true;  // reported
  }
  const std::string why = ledger::locked_change_refusal(returns, *t, recno > 0 ? stored.data() : nullptr,
                                                        flag_only ? nullptr : t->buffer());
  if (why.empty()) return false;
  platform::message_box({why});
  return true;
}

// The edit is dropped: the screen variables the abandon hook keeps go with it.
void call_abandon_hook() {
  if (AbandonHook hook = abandon_hook()) hook();
}

CommandResult add_record(BrowseState& s, bool copy) {
  if (copy) {
    resync(s);
  } else if (dbase::go_record(0) != 0) {
    (void)dbase::unlock_all();  // the buffer was not blanked: nothing is added
    return CommandResult::kNextKey;
  }
  const int remembered = s.current_line;
  int line = 0;
  if (s.mode == ScreenMode::kBrowse) line = std::min(s.lines_filled, s.lines_on_screen - 1);
  s.view->hide_pulldown();
  const int key = read_line(s, line);
  if (is_cancel(key)) {
    s.pending_key = 0;
    s.current_line = remembered;
    call_abandon_hook();
    repaint(s);
    (void)dbase::unlock_all();
    return CommandResult::kNextKey;
  }
  s.view->run_record_hook(s.first_line_row + line);
  if (refused_by_filed_return(0, false)) {
    s.current_line = remembered;
    call_abandon_hook();
  } else if (dbase::append() == 0 && dbase::flush() == 0) {
    s.current_record = dbase::record_number();
    s.current_line = line;
  } else {
    s.current_line = remembered;  // nothing was added: the screen shows what is on file
  }
  if (ends_edit_only(key)) s.pending_key = 0;
  resync(s);
  settle(s);
  repaint(s);
  (void)dbase::unlock_all();
  return CommandResult::kNextKey;
}

CommandResult set_mark(BrowseState& s, bool marked) {
  if (s.no_record || s.current_record <= 0) return CommandResult::kNextKey;
  resync(s);
  // A flush that fails has said so in the error box; the mark is written either way.
  if (!refused_by_filed_return(s.current_record, true) && (marked ? dbase::mark_deleted() : dbase::recall()) == 0)
    (void)dbase::flush();
  s.view->hide_pulldown();
  paint_line(s, s.current_line);
  (void)dbase::unlock_all();
  return CommandResult::kNextKey;
}

}  // namespace

CommandResult modify_record(BrowseState& s) {
  if (s.no_record) return CommandResult::kNextKey;
  s.view->hide_pulldown();
  resync(s);
  (void)dbase::unlock_all();
  const int key = read_line(s, s.current_line);
  if (is_cancel(key)) {
    s.pending_key = 0;
    (void)dbase::go_record(s.current_record);  // read afresh: the edits are dropped
    call_abandon_hook();
  } else {
    if (dbase::lock_record(s.current_record) == 0) {
      s.view->run_record_hook(s.first_line_row + s.current_line);
      if (refused_by_filed_return(s.current_record, false)) {
        (void)dbase::go_record(s.current_record);  // not written: show what is on file
        call_abandon_hook();
      } else if (dbase::write_record(s.current_record) == 0) {
        // A flush that fails has said so; the record is written and shown as it is on file.
        (void)dbase::flush();
      }
    } else {
      (void)dbase::go_record(s.current_record);  // not written: show what is on file
      call_abandon_hook();
    }
    if (ends_edit_only(key)) s.pending_key = 0;
  }
  repaint(s);
  place_cursor(s);
  (void)dbase::unlock_all();
  return CommandResult::kNextKey;
}

CommandResult add_blank_record(BrowseState& s) { return add_record(s, false); }
CommandResult add_copy_record(BrowseState& s) { return add_record(s, true); }
CommandResult delete_record(BrowseState& s) { return set_mark(s, true); }
CommandResult undelete_record(BrowseState& s) { return set_mark(s, false); }

}  // namespace browser
