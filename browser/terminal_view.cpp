// The facility's view on the terminal: the record-screen window, its entry fields, the
// dialogs and the menus of the run.
#include "browser/terminal_view.h"

#include <algorithm>

#include "browser/dialogs.h"
#include "browser/entry_fields.h"
#include "dbase/dbase.h"
#include "platform/keys.h"
#include "platform/menu.h"

namespace browser {
namespace {

constexpr int kShownFieldColour = 0x07;  // fields of the lines shown
constexpr int kEditFieldColour = 0x70;   // fields of the line being edited

}  // namespace

int TerminalView::read_key() { return platform::read_key(); }

bool TerminalView::bar_reads_keys() { return platform::menu_running() == menus_.bar; }

ScreenShape TerminalView::open_screen(Painter painter, ScreenMode mode) {
  window_ = painter();
  mode_ = mode;
  FieldPlace first;
  ScreenShape shape;
  shape.has_field = field_place(window_, 0, &first);
  shape.field_row = first.row;
  shape.field_column = first.col;
  shape.inner_height = platform::window_inner_height(window_);
  // Left of the first field; at column 0 when that field starts there (it then covers it).
  mark_column_ = std::max(0, (shape.has_field ? first.col : 0) - 1);
  return shape;
}

void TerminalView::close_screen() {
  platform::window_close(window_);
  window_ = platform::kNoWindow;
}

void TerminalView::show_toggle_text(const char* text) {
  if (menus_.toggle_entry < 0) return;
  platform::menu_item_text(menus_.bar, menus_.toggle_entry, text);
  platform::menu_redraw(menus_.bar);  // at once, also while a pull-down is open
}

void TerminalView::activate_screen() { platform::window_activate(window_); }

void TerminalView::paint_line(int row) {
  platform::window_select(window_);
  if (mode_ == ScreenMode::kBrowse) fields_set_row(window_, row);
  fields_set_colour(window_, kShownFieldColour);
  if (RecordHook hook = record_hook()) {
    hook(window_, row);
    platform::window_select(window_);
  }
  platform::window_write(row, mark_column_, dbase::is_deleted() ? "*" : " ");
  show_fields(window_);
}

void TerminalView::place_cursor(int row, int column) {
  platform::window_select(window_);
  platform::window_set_cursor(row, column);
}

void TerminalView::hide_pulldown() {
  const int front = platform::window_front();
  if (front == platform::kNoWindow || front == window_) return;
  if (menus_.bar >= 0 && front == platform::menu_window(menus_.bar)) return;
  platform::window_deactivate(front);
}

int TerminalView::read_line(int row) {
  platform::window_activate(window_);
  if (mode_ == ScreenMode::kBrowse) fields_set_row(window_, row);
  fields_set_colour(window_, kEditFieldColour);
  return read_fields(window_);
}

void TerminalView::run_record_hook(int row) {
  if (RecordHook hook = record_hook()) {
    hook(window_, row);
    platform::window_select(window_);
  }
}

void TerminalView::help_box() { browser::help_box(); }

DialogResult TerminalView::record_number_dialog(long current, bool no_record) {
  return browser::record_number_dialog(current, no_record);
}

DialogResult TerminalView::find_dialog() { return browser::find_dialog(); }

CommandResult TerminalView::run_ordering_menu() {
  if (menus_.ordering < 0) return CommandResult::kNextKey;
  const int chosen = browser::run_ordering_menu(menus_.ordering);
  platform::menu_hide(menus_.ordering);  // run on its own, it leaves its window up
  const bool left = chosen == platform::kMenuLeft;
  if (left && platform::menu_last_key(menus_.ordering) == platform::kKeyCtrlC) return CommandResult::kLeave;
  return CommandResult::kNextKey;
}

}  // namespace browser
