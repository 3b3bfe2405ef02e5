// The commands that open the browse dialogs and the ordering menu, and what the facility
// does with their results.
#include "browser/browse_commands.h"
#include "dbase/dbase.h"

namespace browser {
namespace {

void act_on(BrowseState& s, const DialogResult& r) {
  switch (r.action) {
    case DialogAction::kNothing:
      return;
    case DialogAction::kPlaceCursor:
      place_cursor(s);
      return;
    case DialogAction::kShowRecord:
      if (r.settle_first) settle(s);
      s.current_record = r.record;
      s.current_line = 0;
      s.view->hide_pulldown();
      repaint(s);
      return;
  }
}

}  // namespace

CommandResult show_help(BrowseState& s) {
  s.view->help_box();
  place_cursor(s);
  return CommandResult::kNextKey;
}

CommandResult record_number_command(BrowseState& s) {
  act_on(s, s.view->record_number_dialog(s.current_record, s.no_record));
  place_cursor(s);
  (void)dbase::unlock_all();
  return CommandResult::kNextKey;
}

CommandResult find_command(BrowseState& s) {
  act_on(s, s.view->find_dialog());
  (void)dbase::unlock_all();
  return CommandResult::kNextKey;
}

// Left with the value 3 (Alt+X, Ctrl+C): the bar, and any pull-down open below it, close
// too and the facility ends, as from the ordering menu under the Find pull-down.
CommandResult choose_ordering(BrowseState& s) { return s.view->run_ordering_menu(); }

void ordering_chosen(BrowseState& s) {
  s.pending_key = kRedrawKey;
  s.leave_menu = true;
}

}  // namespace browser
