// The Find dialog: a text typed, read by the key type of the index in use, and sought.
#include <cstring>
#include <string>

#include "browser/dialog_window.h"
#include "browser/dialogs.h"
#include "browser/entry_fields.h"
#include "dbase/dbase.h"
#include "dbase/numeric.h"
#include "platform/keys.h"
#include "platform/message_box.h"
#include "platform/window.h"

namespace browser {
namespace {

constexpr int kTop = 9, kLeft = 21, kBottom = 16, kRight = 58;
constexpr int kTextCol = 3;
constexpr int kIndexRow = 1, kPromptRow = 3, kFieldRow = 4;
constexpr int kBufferSize = 101;  // the find text's buffer
constexpr int kFieldLength = 24;  // characters typed
constexpr int kDateLength = 8;

// The seek of the value; the table library's result (0 equal, 2 greater, 3 past the end,
// negative after a reported error).
int seek(const FindValue& v) {
  switch (v.key_type) {
    case 'N': return dbase::seek_number(v.number);
    case 'D': return dbase::seek_date(v.text);
    default: return dbase::seek_text(v.text);
  }
}

std::string without_trailing_blanks(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

int find_index_in_use() {
  const int selected = dbase::selected_index();
  if (selected >= 0) return selected;
  const auto indexes = dbase::table_indexes();
  return indexes.empty() ? -1 : indexes.back().number;
}

FindValue find_value_of(std::string_view typed, char key_type) {
  FindValue v;
  v.key_type = key_type == 'N' || key_type == 'D' ? key_type : 'C';
  if (v.key_type == 'N') v.number = dbase::parse_number(typed.substr(0, kFieldLength));
  else if (v.key_type == 'D') v.text = std::string(typed.substr(0, kDateLength));
  else v.text = std::string(typed);
  return v;
}

DialogResult find_dialog() {
  const int index = find_index_in_use();
  if (index < 0) return {DialogAction::kNothing};
  std::string name;
  char key_type = 'C';
  for (const dbase::IndexInfo& info : dbase::table_indexes())
    if (info.number == index) name = info.name, key_type = info.key_type;

  char buffer[kBufferSize];
  std::memset(buffer, 0, sizeof buffer);
  const int w = detail::open_dialog_window(kTop, kLeft, kBottom, kRight, " Find ");
  platform::window_write(kIndexRow, kTextCol, "Find Index: " + name);
  platform::window_write(kPromptRow, kTextCol, "Enter the Find Information:");
  field_on_text(kFieldRow, kTextCol, buffer, kFieldLength, kFieldLength);
  const int key = read_fields(w);
  detail::close_dialog_window(w);
  if (key == platform::kKeyEsc) return {DialogAction::kPlaceCursor};

  const std::string typed(buffer, strnlen(buffer, kFieldLength));
  // The seek goes through the index in use; in record-number ordering that is not the
  // selected one, and the ordering stays.
  const int previous = dbase::select_index(index);
  const int r = seek(find_value_of(typed, key_type));
  dbase::select_index(previous);
  if (r < 0) return {DialogAction::kNothing};
  if (r == 3) {
    platform::message_box({kEndOfFileTitle, without_trailing_blanks(typed)});
    return {DialogAction::kPlaceCursor};
  }
  return {DialogAction::kShowRecord, dbase::record_number(), false};
}

}  // namespace browser
