// The commands that open the browse dialogs and the ordering menu, and what the facility
// does with their results.
#include "browser/browse_commands.h"
#include "browser/browse_state.h"
#include "browser/dialogs.h"
#include "dbase/dbase.h"
#include "platform/keys.h"
#include "platform/menu.h"

namespace browser {
namespace {

void act_on(const DialogResult& r) {
  BrowseState& s = state();
  switch (r.action) {
    case DialogAction::kNothing:
      return;
    case DialogAction::kPlaceCursor:
      place_cursor();
      return;
    case DialogAction::kShowRecord:
      if (r.settle_first) settle();
      s.current_record = r.record;
      s.current_line = 0;
      hide_pulldown();
      repaint();
      return;
  }
}

// A choice in the ordering menu: the next key read closes the menu, the one after redraws.
void ordering_chosen() {
  BrowseState& s = state();
  s.pending_key = kRedrawKey;
  s.leave_menu = true;
}

}  // namespace

void show_help() {
  help_box();
  place_cursor();
}

void record_number_command() {
  const BrowseState& s = state();
  act_on(record_number_dialog(s.current_record, s.no_record));
  place_cursor();
  (void)dbase::unlock_all();
}

void find_command() {
  act_on(find_dialog());
  (void)dbase::unlock_all();
}

void choose_ordering() {
  BrowseState& s = state();
  if (s.ordering_menu < 0) return;
  const int chosen = run_ordering_menu(s.ordering_menu);
  platform::menu_hide(s.ordering_menu);  // run on its own, it leaves its window up
  // Left with the value 3 (Alt+X, Ctrl+C): the bar, and any pull-down open below it,
  // close too and the facility ends, as from the ordering menu under the Find pull-down.
  if (chosen == platform::kMenuLeft && platform::menu_last_key(s.ordering_menu) == platform::kKeyCtrlC)
    s.pending_key = platform::kKeyCtrlC;
}

int make_ordering_menu() { return build_ordering_menu(ordering_chosen); }

}  // namespace browser
