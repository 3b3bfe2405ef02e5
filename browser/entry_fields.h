// Entry fields: the editable fields of a form, placed in a window and read in one go.
//
// A field belongs to one window (platform/window.h). A window's fields form a list in the
// order they were placed; that order is the order the read visits them, and an index into
// it (0 = the first placed) names a field in the calls below. The entry-field layer owns
// every list; the data a field edits belongs to the caller and must live while the field
// does: a field of the table's record buffer (edited in place, with no changed mark, so
// going to a record again drops the edits), or a program variable.
//
// Lifetime. A field lives from its placing until its window's fields are released: at the
// end of a read unless the window is set to keep them (fields_survive(true), which every
// screen painter does), by release_fields, or when the window is closed.
//
// Placing a form, for example:
//
//   int w = platform::window_define(1, 0, 23, 79);
//   ...border, title, activate...
//   browser::fields_survive(true);
//   browser::field_on(2, 20, ledger::CASHREF2);
//   browser::field_on(4, 20, ledger::DATE);
//   browser::field_picture("DD/MM/YY");
//   browser::field_on(5, 20, ledger::PERIOD);
//   browser::field_message("This is used for period & VAT analysis");
//   int key = browser::read_fields(w);   // the key that ended the read
//
// The field_* setters apply to the last field placed on the current window. Every call
// that takes a window accepts -1 (platform::kCurrentWindow) for the current one.
//
// Showing a value (show_fields, and the edit text a read starts from):
//   C  the data's characters; a picture character that is not one of "!9#ALNYXCMD" shows
//      instead of the data at its place.
//   N  the stored number text; with decimals the point always stands at its place.
//   D  the CCYYMMDD value through the picture ("DD/MM/YY": day, month, two-digit year).
//   L  (variable) "T" or "F"; "Y" or "N" under a picture not starting with "L".
//   d, i, l  right-aligned numbers; a value that does not fit is a row of "*".
//
// The read (read_fields) edits one field at a time from the first. Keys: Home/End and
// Ctrl+A/Ctrl+F, Left/Right and Ctrl+S/Ctrl+D, Backspace, Del/Ctrl+G, Ins/Ctrl+V (insert or
// overwrite, shared by all fields and reads; the text cursor is a block in insert mode and
// an underline in overwrite mode), Ctrl+Y (blank to the end of the run); Enter, Tab, Ctrl+B,
// Down leave forward (after the last field the read ends); Up, Shift+Tab, Ctrl+Z backward
// (the first field stays); Ctrl+Home / Ctrl+End go to the first / last field; Esc, Ctrl+Q,
// Ctrl+W and every other extended key (PgUp, PgDn, F1, Alt+letter ...) end the read.
// Typing the last position of a field leaves it as Enter would. Whenever a field is left,
// whatever the key, its edit text is stored into its data; then, unless the key was Esc or
// Ctrl+Q, a date is checked, and an illegal one shows the " Illegal Date: " box and keeps
// the user in the field. The field's message is shown on screen row 24 while it is edited.
//
// Dates. A two-digit year is read as the one year ending in those digits within the hundred
// years from 79 years before the current year to 20 years after it (in 2026: 47 is 1947,
// 46 is 2046). A date whose text the user leaves as it was shown is stored unchanged, and
// one whose year digits are left as shown keeps its stored century.
//
// Status codes: an index or 0 for success, negative for failure.
#pragma once

#include <cstdint>
#include <string_view>

#include "dbase/dbase.h"

namespace browser {

constexpr int kMaxFieldLength = 256;        // longest data length of a field
constexpr int kFieldColourDefault = 0x70;   // a window's entry-field colour unless set
constexpr int kMessageColourDefault = 0x0E; // a window's message colour unless set
constexpr int kMessageRow = 24;             // screen row of the field messages

constexpr int kErrNoWindow = -2;  // the handle names no window, or there is no current one
constexpr int kErrNoField = -3;   // no such field (or a table field that cannot be placed)
constexpr int kErrBadSize = -4;   // a data length outside 1..kMaxFieldLength

// --- placing fields on the current window ------------------------------------------------
// Each returns the new field's index in the window's list, or a negative status. The field
// takes the window's entry-field colour (fields_colour) as its colour.

// On a field of a table's record buffer, by the field's dBASE type: C as text of the field's
// length; N and F as a number with the field's decimals; D as a date with the picture
// "DD/MM/YY"; L as one character of text with the picture "L". A memo field (M) and an
// invalid handle place nothing: kErrNoField.
int field_on(int row, int col, dbase::FieldHandle field);

// On program variables. `text` must hold `length` characters (a zero byte ends what is shown;
// storing writes exactly `length` characters and nothing beyond); width 0 means the length.
int field_on_text(int row, int col, char* text, int length, int width = 0);
int field_on_date(int row, int col, char* ccyymmdd);  // 8 characters, blank or CCYYMMDD
int field_on_logical(int row, int col, std::int16_t* truth);  // 1 character, T/F
int field_on_double(int row, int col, double* value);  // 8 columns, 2 decimals
int field_on_short(int row, int col, std::int16_t* value);  // 4 columns
int field_on_long(int row, int col, std::int32_t* value);   // 8 columns

// --- settings of the current window's last field -----------------------------------------
int field_picture(std::string_view picture);
int field_message(std::string_view message);  // at most 80 characters are shown
// Data length and display width; a value of 0 or less leaves that size unchanged. The
// width never exceeds the length. On a double without explicit decimals the decimals
// follow the width: 2, or 0 when that leaves no room.
int field_width(int length, int width);
int field_decimals(int decimals);  // digits after the point of an N or d field

// --- settings of the current window --------------------------------------------------------
// Whether the window's fields survive a read (true) or are released when it ends (false,
// the default).
int fields_survive(bool survive);
// Colour given to fields placed from now on (kFieldColourDefault unless set).
int fields_colour(int attr);
// Colour of the message line while this window's fields are read (kMessageColourDefault).
int fields_message_colour(int attr);

// --- the fields of a window, for the browse and edit facility -------------------------------
struct FieldPlace {
  int row = 0;     // window row; -1 until the facility gives a browse line its row
  int col = 0;
  int colour = 0;  // attribute the field is shown in
  int width = 0;   // display width
};

int field_count(int window);  // 0 for a window without fields (or no window)
// Where field `index` of the window stands; false if there is no such field.
bool field_place(int window, int index, FieldPlace* place);
int field_set_row(int window, int index, int row);
int field_set_colour(int window, int index, int attr);
// The same for every field of the window.
int fields_set_row(int window, int row);
int fields_set_colour(int window, int attr);

// Shows every field of the window in its colour from its data (fields on row -1 are not
// drawn). Returns the number shown, or a negative status.
int show_fields(int window);

// Reads the window's fields as described above and returns the key that ended the read:
// Enter, Tab, Ctrl+B or Down (leaving the last field forward), Esc, Ctrl+Q, Ctrl+W, or the
// extended key. A window without fields returns 0 at once. Afterwards the message line is
// blank, the text cursor hidden and, unless the window keeps them, its fields released.
int read_fields(int window);

// Releases the window's fields now.
int release_fields(int window);

// The insert mode shared by every field and read (overwrite, false, at program start).
bool insert_mode();
void set_insert_mode(bool insert);

}  // namespace browser
