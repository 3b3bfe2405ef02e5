// The menu bar and its pull-downs, and the command key filter through which every menu of
// the run reads its keys. The menu layer calls its actions and the filter without
// arguments, so they reach the run through the one that is open (runs do not nest).
#include "browser/browse_menu.h"

#include <span>

#include "browser/browse_commands.h"
#include "dbase/dbase.h"
#include "platform/keys.h"
#include "platform/menu.h"

namespace browser {
namespace {

using namespace platform;

BrowseState* g_run = nullptr;  // the run whose menus are open

// A menu item's action: the command on the open run. A command that ends the run leaves
// Ctrl+C for the filter, which ends the menus with it.
template <Command run>
void on_open_run() {
  if (run(*g_run) == CommandResult::kLeave) g_run->pending_key = kKeyCtrlC;
}

int command_key_filter() {
  const int key = take_key(*g_run);
  switch (handle_key(*g_run, key)) {
    case CommandResult::kNextKey: return 0;
    case CommandResult::kToMenu: return key;
    case CommandResult::kLeave: return kKeyCtrlC;
  }
  return key;
}

struct PulldownItem {
  const char* text;
  int hot_key;
  MenuAction action;
};

constexpr PulldownItem kModifyItems[] = {
    {"Modify Record", 'M', on_open_run<modify_record>},
    {"Delete Record", 'D', on_open_run<delete_record>},
    {"Undelete Record", 'U', on_open_run<undelete_record>},
};
constexpr PulldownItem kAddItems[] = {
    {"Add Blank", 'A', on_open_run<add_blank_record>},
    {"Add Copy", 'C', on_open_run<add_copy_record>},
};
constexpr PulldownItem kPositionItems[] = {
    {"Record", 'R', on_open_run<record_number_command>},
    {"Top", 'T', on_open_run<go_top_record>},
    {"Bottom", 'B', on_open_run<go_bottom_record>},
};
constexpr PulldownItem kFindItems[] = {
    {"Find", 'F', on_open_run<find_command>},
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

}  // namespace

BrowseMenus open_menus(BrowseState& s) {
  g_run = &s;
  BrowseMenus m;
  m.ordering = build_ordering_menu([] { ordering_chosen(*g_run); });
  m.modify = make_pulldown(kModifyItems);
  m.add = make_pulldown(kAddItems);
  m.position = make_pulldown(kPositionItems);
  const bool has_index = !dbase::table_indexes().empty();
  if (has_index) {
    m.find = make_pulldown(kFindItems);
    if (m.ordering >= 0) menu_item_submenu(m.find, 1, m.ordering);
  }
  m.bar = menu_create();
  add_bar_item(m.bar, "Help", on_open_run<show_help>, -1);
  add_bar_item(m.bar, "Modify", nullptr, m.modify);
  add_bar_item(m.bar, "Add", nullptr, m.add);
  add_bar_item(m.bar, "Position", nullptr, m.position);
  if (has_index) add_bar_item(m.bar, "Find", nullptr, m.find);
  if (s.browse_painter && s.edit_painter)
    m.toggle_entry = add_bar_item(m.bar, s.toggle_text, on_open_run<switch_screens>, -1);
  add_bar_item(m.bar, "Exit", nullptr, -1);
  menu_layout_bar(m.bar, kBarRow, kBarFirstColumn, kBarGap);
  menu_exit_keys(m.bar, {kKeyCtrlC});
  menu_set_key_filter(command_key_filter);
  return m;
}

void close_menus(BrowseMenus& m) {
  menu_hide(m.bar);
  menu_close(m.bar);
  m.bar = -1;
  menu_set_key_filter(nullptr);
  for (int* menu : {&m.ordering, &m.find, &m.position, &m.add, &m.modify}) {
    if (*menu >= 0) menu_close(*menu);
    *menu = -1;
  }
  g_run = nullptr;
}

}  // namespace browser
