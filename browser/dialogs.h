// The browse dialogs: the help box, the Record Number Command dialog, the Find dialog and
// the ordering menu.
//
// For the facility (record_browser), what to call:
//   H, Alt+H, "Help"           help_box(); then place_cursor.
//   R, Alt+R, Position/Record  r = record_number_dialog(current record, no-record flag);
//                              act_on(r) below; then place_cursor and unlock all.
//   F, Alt+F, Find/Find        r = find_dialog(); act_on(r); unlock all.
//   at start, if the table has an open index:
//                              m = build_ordering_menu(on_chosen); hang m under the Find
//                              pull-down's "Select Record Ordering Index" item
//                              (menu_item_submenu); close it at the end with menu_close.
//   S, Alt+S                   run_ordering_menu(m) (when m exists).
// act_on(r) for a DialogResult r:
//   kNothing      do nothing more (no index to seek in, or an error the table library has
//                 already shown);
//   kPlaceCursor  nothing changed: place_cursor;
//   kShowRecord   if r.settle_first: settle (the dialog has switched to record-number
//                 ordering); then current record = r.record, current line = 0,
//                 hide_pulldown, repaint.
// on_chosen is the facility's: set the pending key to -2 and the leave-menu request.
//
// Each dialog window is defined, read and closed within its call and restores what it
// covered; the dialogs take the facility's state only as arguments and change nothing of
// it. They act on the selected table and its indexes.
#pragma once

#include <string>
#include <string_view>

namespace browser {

enum class DialogAction {
  kNothing,      // nothing more to do
  kPlaceCursor,  // nothing changed (Esc, a number out of range, a find past the last key)
  kShowRecord,   // show `record` on the first line
};

struct DialogResult {
  DialogAction action = DialogAction::kNothing;
  long record = 0;            // kShowRecord: the record to make current
  bool settle_first = false;  // kShowRecord: the ordering changed to record numbers
};

// The " Help " message box with the command keys; waits for a key and returns it.
int help_box();

// Asks for a record number (initially `current`, or 0 when negative) beside the table's
// record count. A number from 1 to the count is shown; when `no_record` (the ordering in
// force shows no record) the " Message " box first tells the user, and record-number
// ordering is selected. Esc, and any number out of range, change nothing.
DialogResult record_number_dialog(long current, bool no_record);

// The index a find seeks in: the selected index, or in record-number ordering the table's
// most recently opened index; -1 when the table has none.
int find_index_in_use();

// Asks for a find text and seeks it in find_index_in_use(), by its key type. Found (an
// equal key or the first greater one): the record is shown; past the last key: the box
// " The end of the file was reached finding data: " with the text, and nothing changes.
// The selected index stays as it was.
DialogResult find_dialog();

// What a typed find text seeks, by the key type of the index: a number for N (the first 24
// characters), a CCYYMMDD date for D (the first eight characters), the text itself for C.
struct FindValue {
  char key_type = 'C';
  double number = 0;
  std::string text;  // C: the text as typed; D: the date
};
FindValue find_value_of(std::string_view typed, char key_type);

// The ordering menu of the selected table: "Record Number Ordering", then each open index
// by its file name ("CBA2.NDX"), in the order they were opened; the index used for seeking
// highlighted. -1 when the table has no open index. Choosing an entry selects its index (or
// none), keeps it highlighted for the next opening and calls `chosen`.
int build_ordering_menu(void (*chosen)());

// Runs the ordering menu on its own (S, Alt+S), where it would stand as the pull-down of
// the Find pull-down's second item. Returns what menu_run returns.
int run_ordering_menu(int menu);

// Texts of the dialogs, for their tests.
constexpr std::string_view kRecordNumberOrderingText = "Record Number Ordering";
constexpr std::string_view kEndOfFileTitle = " The end of the file was reached finding data: ";

}  // namespace browser
