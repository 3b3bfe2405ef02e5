// Placing entry fields, their settings, and the field lists of the windows.
#include "browser/entry_fields.h"

#include <algorithm>
#include <memory>

#include "browser/field_model.h"
#include "platform/window.h"

namespace browser {
namespace detail {
namespace {

// unique_ptr keeps a list where it is while others come and go.
std::vector<std::unique_ptr<WindowFields>> g_lists;

bool window_exists(int w) {
  platform::WindowRect r;
  return w >= 0 && platform::window_outer_rect(w, &r);
}

}  // namespace

// Gives the characters a field edits in place. Logical, short, long and double fields hold binary
// values, so they yield nullptr. A table field's pointer is asked for on each call and not kept.
char* EntryField::bytes() const {
  if (type != FieldType::kText && type != FieldType::kNumber && type != FieldType::kDate)
    return nullptr;
  if (table.valid()) return dbase::field_pointer(table);
  return static_cast<char*>(variable);
}

// Finds a window's list, making one if `create` is set. The current window is resolved to its
// handle first, because lists are matched by handle; a window that no longer exists gives nullptr
// even if its list is still held.
WindowFields* fields_of(int w, bool create) {
  if (w == platform::kCurrentWindow) w = platform::window_current();
  if (!window_exists(w)) return nullptr;
  WindowFields* found = nullptr;
  for (auto& list : g_lists)
    if (list->window == w) found = list.get();
  if (found || !create) return found;
  // Lists of closed windows go now; handles are never reused, so they could never match.
  std::erase_if(g_lists, [](const auto& list) { return !window_exists(list->window); });
  g_lists.push_back(std::make_unique<WindowFields>());
  g_lists.back()->window = w;
  return g_lists.back().get();
}

// Matches by handle without asking whether the window exists, so the list of a closed window can
// be dropped too.
void drop_fields(int w) {
  std::erase_if(g_lists, [w](const auto& list) { return list->window == w; });
}

}  // namespace detail

namespace {

using detail::EntryField;
using detail::FieldType;
using detail::WindowFields;

// Appends a field to the current window's list; nullptr when there is no current window.
EntryField* place(int row, int col, FieldType type, int length, int width) {
  // The list is created here with a window's first field. The pointer returned below points into
  // the list's vector, so it holds only until another field is placed or the list is dropped.
  WindowFields* list = detail::fields_of(platform::kCurrentWindow, true);
  if (!list) return nullptr;
  EntryField f;
  f.row = row;
  f.col = col;
  f.type = type;
  f.length = length;
  f.width = std::min(width, length);
  // The colour is copied at placing, so a later fields_colour leaves this field as it is.
  f.colour = list->field_colour;
  list->fields.push_back(f);
  return &list->fields.back();
}

// Call this only after a successful place: the list is then known to exist, and it is not checked
// here.
int index_of_last() {
  WindowFields* list = detail::fields_of(platform::kCurrentWindow, false);
  return static_cast<int>(list->fields.size()) - 1;
}

// The settings calls (picture, message, width, decimals) work through this, so each applies to the
// field placed last in the current window and must follow it before another is placed.
EntryField* last_field() {
  WindowFields* list = detail::fields_of(platform::kCurrentWindow, false);
  if (!list || list->fields.empty()) return nullptr;
  return &list->fields.back();
}

EntryField* field_at(int window, int index) {
  WindowFields* list = detail::fields_of(window, false);
  if (!list || index < 0 || index >= static_cast<int>(list->fields.size())) return nullptr;
  return &list->fields[index];
}

// Keeps the caller's pointer, not a copy of the data, so the variable must outlive the field.
int place_variable(int row, int col, FieldType type, void* data, int length) {
  if (!data) return kErrNoField;
  EntryField* f = place(row, col, type, length, length);
  if (!f) return kErrNoWindow;
  f->variable = data;
  if (type == FieldType::kDouble) f->decimals = 2;
  if (type == FieldType::kDate) f->picture = "DD/MM/YY";
  return index_of_last();
}

bool g_insert = false;

}  // namespace

// Picks the edit type, length and picture from the table's field type. Unsupported types and bad
// lengths are refused before place is called, so a failed call adds no field.
int field_on(int row, int col, dbase::FieldHandle field) {
  if (!field.valid()) return kErrNoField;
  const int width = dbase::field_width(field);
  FieldType type = FieldType::kText;
  int length = width;
  const char* picture = "";
  switch (dbase::field_type(field)) {
    case 'C': break;
    case 'N':
    case 'F': type = FieldType::kNumber; break;
    // Eight characters serve both forms: the CCYYMMDD data and the DD/MM/YY picture.
    case 'D': type = FieldType::kDate; length = 8; picture = "DD/MM/YY"; break;
    case 'L': length = 1; picture = "L"; break;
    default: return kErrNoField;
  }
  if (length < 1 || length > kMaxFieldLength) return kErrBadSize;
  EntryField* f = place(row, col, type, length, length);
  if (!f) return kErrNoWindow;
  f->table = field;
  f->picture = picture;
  if (type == FieldType::kNumber) f->decimals = dbase::field_decimals(field);
  return index_of_last();
}

int field_on_text(int row, int col, char* text, int length, int width) {
  if (length < 1 || length > kMaxFieldLength) return kErrBadSize;
  const int r = place_variable(row, col, FieldType::kText, text, length);
  // With length 30, a width of 10 is kept and a width of 40 becomes 30; zero or less leaves the
  // width equal to the length.
  if (r >= 0 && width > 0) last_field()->width = std::min(width, length);
  return r;
}

int field_on_date(int row, int col, char* ccyymmdd) {
  return place_variable(row, col, FieldType::kDate, ccyymmdd, 8);
}
int field_on_logical(int row, int col, std::int16_t* truth) {
  return place_variable(row, col, FieldType::kLogical, truth, 1);
}
int field_on_double(int row, int col, double* value) {
  return place_variable(row, col, FieldType::kDouble, value, 8);
}
int field_on_short(int row, int col, std::int16_t* value) {
  return place_variable(row, col, FieldType::kShort, value, 4);
}
int field_on_long(int row, int col, std::int32_t* value) {
  return place_variable(row, col, FieldType::kLong, value, 8);
}

// For a date, a picture such as DD/MM/CCYY sets length and width to 10, replacing what an earlier
// field_width chose; call field_width afterwards if a narrower width is wanted.
int field_picture(std::string_view picture) {
  EntryField* f = last_field();
  if (!f) return kErrNoField;
  f->picture = std::string(picture.substr(0, kMaxFieldLength));
  // A date's edit text is its picture's length; its data stays eight characters.
  if (f->type == FieldType::kDate && !picture.empty())
    f->length = f->width = static_cast<int>(f->picture.size());
  return 0;
}

int field_message(std::string_view message) {
  EntryField* f = last_field();
  if (!f) return kErrNoField;
  f->message = std::string(message);
  return 0;
}

// Zero or a negative value leaves that measure alone. A length over the limit is refused before
// anything changes.
int field_width(int length, int width) {
  EntryField* f = last_field();
  if (!f) return kErrNoField;
  if (length > kMaxFieldLength) return kErrBadSize;
  // A table field edits its own characters in place: never more of them than it has, and
  // a number always all of them, so that its text stays right-aligned.
  if (f->table.valid() && length > 0) {
    // Zero means "keep the length" in the test below, so a table number can still have its width
    // changed.
    if (f->type == FieldType::kNumber) length = 0;
    else length = std::min(length, dbase::field_width(f->table));
  }
  if (length > 0) f->length = length;
  if (width > 0) f->width = width;
  // Shortening the length narrows the width with it: 20 and 20 with a new length of 10 become 10
  // and 10. Lengthening alone does not widen it.
  f->width = std::min(f->width, f->length);
  // Four characters are the least that hold a digit, the point and two decimals, as in 1.25; a
  // length of 3 therefore gets none. Decimals set through field_decimals are kept.
  if (f->type == FieldType::kDouble && !f->decimals_given) f->decimals = f->length >= 4 ? 2 : 0;
  return 0;
}

int field_decimals(int decimals) {
  EntryField* f = last_field();
  if (!f) return kErrNoField;
  if (f->type != FieldType::kNumber && f->type != FieldType::kDouble) return kErrNoField;
  if (f->table.valid()) return 0;  // a table field has the decimals of its definition
  // A field of length 8 asked for 10 decimals gets 8, and a negative count becomes 0.
  f->decimals = std::clamp(decimals, 0, f->length);
  f->decimals_given = true;
  return 0;
}

int fields_survive(bool survive) {
  WindowFields* list = detail::fields_of(platform::kCurrentWindow, true);
  if (!list) return kErrNoWindow;
  list->survive = survive;
  return 0;
}

// Sets the colour that fields placed from now on will take. It may be called before the first
// field, since the list is created if need be.
int fields_colour(int attr) {
  WindowFields* list = detail::fields_of(platform::kCurrentWindow, true);
  if (!list) return kErrNoWindow;
  list->field_colour = attr;
  return 0;
}

int fields_message_colour(int attr) {
  WindowFields* list = detail::fields_of(platform::kCurrentWindow, true);
  if (!list) return kErrNoWindow;
  list->message_colour = attr;
  return 0;
}

int field_count(int window) {
  WindowFields* list = detail::fields_of(window, false);
  return list ? static_cast<int>(list->fields.size()) : 0;
}

bool field_place(int window, int index, FieldPlace* place) {
  const EntryField* f = field_at(window, index);
  if (!f) return false;
  // `place` may be null when the caller just wants to know whether the field exists.
  if (place) *place = FieldPlace{f->row, f->col, f->colour, f->width};
  return true;
}

int field_set_row(int window, int index, int row) {
  EntryField* f = field_at(window, index);
  if (!f) return kErrNoField;
  f->row = row;
  return 0;
}

int field_set_colour(int window, int index, int attr) {
  EntryField* f = field_at(window, index);
  if (!f) return kErrNoField;
  f->colour = attr;
  return 0;
}

// Puts the whole list on one row, which suits a browse screen, whose painter places a single line
// of fields; a form with fields on several rows would lose its layout.
int fields_set_row(int window, int row) {
  WindowFields* list = detail::fields_of(window, false);
  if (!list) return kErrNoWindow;
  for (EntryField& f : list->fields) f.row = row;
  return 0;
}

// Recolours the fields already placed; the colour for later ones stays as fields_colour set it.
int fields_set_colour(int window, int attr) {
  WindowFields* list = detail::fields_of(window, false);
  if (!list) return kErrNoWindow;
  for (EntryField& f : list->fields) f.colour = attr;
  return 0;
}

int release_fields(int window) {
  // drop_fields compares plain handles, so the current-window marker has to be resolved here.
  // Releasing a window that has no list still returns 0.
  if (window == platform::kCurrentWindow) window = platform::window_current();
  detail::drop_fields(window);
  return 0;
}

bool insert_mode() { return g_insert; }
void set_insert_mode(bool insert) { g_insert = insert; }

namespace detail {
// Hands out the flag itself, so a change made through the pointer shows in insert_mode at once.
// The flag is shared by the fields of every window.
bool* insert_mode_flag() { return &g_insert; }
}  // namespace detail

}  // namespace browser
