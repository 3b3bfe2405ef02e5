// The Record Number Command dialog, and the window the dialogs share.
#include <cstdint>

#include "browser/dialog_window.h"
#include "browser/dialogs.h"
#include "browser/entry_fields.h"
#include "dbase/dbase.h"
#include "platform/colours.h"
#include "platform/keys.h"
#include "platform/message_box.h"
#include "platform/window.h"

namespace browser {
namespace detail {

// Border and title calls take no window handle, so they come straight after the define and before
// the window is activated. The caller keeps the returned handle for close_dialog_window.
int open_dialog_window(int top, int left, int bottom, int right, std::string_view title) {
  const int w = platform::window_define(top, left, bottom, right);
  platform::window_border(platform::kBorderDouble, platform::kColourBorder);
  platform::window_title(0, -1, title, platform::kColourDialogTitle);
  platform::window_activate(w);
  return w;
}

void close_dialog_window(int window) {
  platform::window_deactivate(window);
  platform::window_close(window);
}

}  // namespace detail

namespace {

// Screen rectangle of the dialog; the texts at inner rows and columns.
constexpr int kTop = 9, kLeft = 20, kBottom = 14, kRight = 58;
// The prompt has 21 characters with its trailing blank; from column 2 it ends at 22, so the field
// starts at 23.
constexpr int kPromptRow = 1, kPromptCol = 2, kFieldCol = 23;
// The label below has 20 characters and ends at column 21; the count takes columns 22 to 30.
constexpr int kCountRow = 2, kCountCol = 22, kCountWidth = 9;

}  // namespace

DialogResult record_number_dialog(long current, bool no_record) {
  // A negative current record is offered as 0, which the range test below refuses if the user
  // leaves it unchanged.
  std::int32_t number = current < 0 ? 0 : static_cast<std::int32_t>(current);
  const long count = dbase::record_count();
  const int w = detail::open_dialog_window(kTop, kLeft, kBottom, kRight, " Record Number Command ");
  platform::window_write(kPromptRow, kPromptCol, "Enter Record Number: ");
  field_on_long(kPromptRow, kFieldCol, &number);
  platform::window_write(kCountRow, kPromptCol, "Records in Database:");
  platform::window_write_number(kCountRow, kCountCol, static_cast<double>(count), kCountWidth, 0);
  const int key = read_fields(w);
  detail::close_dialog_window(w);

  // With 50 records, 1 to 50 pass and 51 only puts the cursor back. An empty table accepts no
  // number.
  if (key == platform::kKeyEsc || number < 1 || number > count) return {DialogAction::kPlaceCursor};
  DialogResult r{DialogAction::kShowRecord, number, false};
  // Reached only with an accepted number, so Esc or a number out of range leaves the ordering as
  // it was. Index -1 selects record-number ordering, and settle_first tells the caller of the
  // switch.
  if (no_record) {
    platform::message_box({" Message ", "To display a record, there will be an immediate",
                           "switch to record number ordering."});
    dbase::select_index(-1);
    r.settle_first = true;
  }
  return r;
}

}  // namespace browser
