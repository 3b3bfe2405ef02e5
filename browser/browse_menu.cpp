// The menu bar and its pull-downs, and the command key filter through which every menu of
// the run reads its keys.
#include "browser/browse_menu.h"

#include <span>

#include "browser/browse_commands.h"
#include "browser/browse_state.h"
#include "dbase/dbase.h"
#include "platform/keys.h"
#include "platform/menu.h"

namespace browser {
namespace {

using namespace platform;

struct PulldownItem {
  const char* text;
  int hot_key;
  MenuAction action;
};

constexpr PulldownItem kModifyItems[] = {
    {"Modify Record", 'M', modify_record},
    {"Delete Record", 'D', delete_record},
    {"Undelete Record", 'U', undelete_record},
};
constexpr PulldownItem kAddItems[] = {
    {"Add Blank", 'A', add_blank_record},
    {"Add Copy", 'C', add_copy_record},
};
constexpr PulldownItem kPositionItems[] = {
    {"Record", 'R', record_number_command},
    {"Top", 'T', go_top_record},
    {"Bottom", 'B', go_bottom_record},
};
constexpr PulldownItem kFindItems[] = {
    {"Find", 'F', find_command},
    {"Select Record Ordering Index", 'S', nullptr},  // opens the ordering menu
};

constexpr int kBarRow = 0, kBarFirstColumn = 1, kBarGap = 3;

int make_pulldown(std::span<const PulldownItem> items) {
  const int m = menu_create();
  for (const PulldownItem& item : items) {
    const int e = menu_add_item(m, item.text, item.hot_key);
    if (item.action) menu_item_action(m, e, item.action);
  }
  return m;
}

int add_bar_item(int bar, const char* text, MenuAction action, int submenu) {
  const int e = menu_add_item(bar, text, 0);
  if (action) menu_item_action(bar, e, action);
  if (submenu >= 0) menu_item_submenu(bar, e, submenu);
  return e;
}

// The command key table: letters and their Alt keys, and the paging keys.
struct CommandKey {
  int key;
  int alt;
  void (*run)();
};

constexpr CommandKey kCommandKeys[] = {
    {'A', kKeyAltA, add_blank_record}, {'B', kKeyAltB, go_bottom_record},
    {'C', kKeyAltC, add_copy_record},  {'D', kKeyAltD, delete_record},
    {'E', kKeyAltE, to_edit_screen},   {'F', kKeyAltF, find_command},
    {'H', kKeyAltH, show_help},        {'M', kKeyAltM, modify_record},
    {'R', kKeyAltR, record_number_command}, {'S', kKeyAltS, choose_ordering},
    {'T', kKeyAltT, go_top_record},    {'U', kKeyAltU, undelete_record},
    {'Z', kKeyAltZ, to_browse_screen}, {kKeyPgUp, 0, page_back},
    {kKeyPgDn, 0, page_forward},       {kRedrawKey, 0, redraw_after_ordering},
};

int to_upper(int key) { return key >= 'a' && key <= 'z' ? key - ('a' - 'A') : key; }

}  // namespace

void build_menus() {
  BrowseState& s = state();
  s.ordering_menu = make_ordering_menu();
  s.modify_menu = make_pulldown(kModifyItems);
  s.add_menu = make_pulldown(kAddItems);
  s.position_menu = make_pulldown(kPositionItems);
  const bool has_index = !dbase::table_indexes().empty();
  if (has_index) {
    s.find_menu = make_pulldown(kFindItems);
    if (s.ordering_menu >= 0) menu_item_submenu(s.find_menu, 1, s.ordering_menu);
  }
  s.bar = menu_create();
  add_bar_item(s.bar, "Help", show_help, -1);
  add_bar_item(s.bar, "Modify", nullptr, s.modify_menu);
  add_bar_item(s.bar, "Add", nullptr, s.add_menu);
  add_bar_item(s.bar, "Position", nullptr, s.position_menu);
  if (has_index) add_bar_item(s.bar, "Find", nullptr, s.find_menu);
  s.toggle_entry = -1;
  if (s.browse_painter && s.edit_painter) s.toggle_entry = add_bar_item(s.bar, s.toggle_text, switch_screens, -1);
  add_bar_item(s.bar, "Exit", nullptr, -1);
  menu_layout_bar(s.bar, kBarRow, kBarFirstColumn, kBarGap);
  menu_exit_keys(s.bar, {kKeyCtrlC});
}

void show_toggle_text() {
  BrowseState& s = state();
  if (s.toggle_entry < 0) return;
  menu_item_text(s.bar, s.toggle_entry, s.toggle_text);
  menu_redraw(s.bar);  // at once, also while a pull-down is open
}

void close_bar() {
  BrowseState& s = state();
  menu_hide(s.bar);
  menu_close(s.bar);
  s.bar = -1;
}

void close_menus() {
  BrowseState& s = state();
  for (int* m : {&s.ordering_menu, &s.find_menu, &s.position_menu, &s.add_menu, &s.modify_menu}) {
    if (*m >= 0) menu_close(*m);
    *m = -1;
  }
}

int command_key_filter() {
  BrowseState& s = state();
  if (s.leave_menu) {
    s.leave_menu = false;
    return kKeyEsc;
  }
  int key = s.pending_key;
  s.pending_key = 0;
  if (key == 0) key = read_key();
  if (key >= 1 && key <= 254) key = to_upper(key);
  const bool on_bar = menu_running() == s.bar;
  if (!on_bar && key >= 'A' && key <= 'Z') return key;  // a pull-down's hot key
  if (key == 'X' || key == kKeyAltX) return kKeyCtrlC;
  if (key == kKeyUp || key == kKeyDown) {
    if (on_bar) (key == kKeyUp ? previous_record : next_record)();
    return key;
  }
  for (const CommandKey& c : kCommandKeys) {
    if (key == c.key || (c.alt != 0 && key == c.alt)) {
      c.run();
      return 0;
    }
  }
  return key;
}

}  // namespace browser
