// The ordering menu: record-number ordering or one of the table's open indexes.
#include <algorithm>
#include <string>
#include <vector>

#include "browser/dialogs.h"
#include "dbase/dbase.h"
#include "platform/colours.h"
#include "platform/menu.h"
#include "platform/menu_layout.h"

namespace browser {
namespace {

constexpr int kNoIndex = -1;  // the value of "Record Number Ordering"

// Where the menu bar and its Find pull-down stand: the Find item is the fifth of the bar,
// after "Help", "Modify", "Add" and "Position", three columns apart from column 1.
constexpr int kBarRow = 0;
constexpr int kFindColumn = 34;
constexpr int kFindEntries = 2;
constexpr std::string_view kFindLongest = "Select Record Ordering Index";
constexpr int kOrderingItem = 1;  // its entry in the Find pull-down

int g_menu = -1;
void (*g_chosen)() = nullptr;

void ordering_chosen() {
  const int entry = platform::menu_current(g_menu);
  dbase::select_index(platform::menu_get_value(g_menu, entry));
  if (g_chosen) g_chosen();
}

}  // namespace

int build_ordering_menu(void (*chosen)()) {
  const std::vector<dbase::IndexInfo> indexes = dbase::table_indexes();
  if (indexes.empty()) return -1;
  const int m = platform::menu_create();
  const int first = platform::menu_add_item(m, kRecordNumberOrderingText, platform::kHotKeyFirstChar);
  platform::menu_item_value(m, first, kNoIndex);
  platform::menu_item_action(m, first, ordering_chosen);
  const int in_use = find_index_in_use();
  int highlighted = first;
  for (const dbase::IndexInfo& info : indexes) {
    const int e = platform::menu_add_item(m, info.name, platform::kHotKeyFirstChar);
    platform::menu_item_value(m, e, info.number);
    platform::menu_item_action(m, e, ordering_chosen);
    if (info.number == in_use) highlighted = e;
  }
  platform::menu_pulldown_style(m, true);
  platform::menu_border(m, platform::kBorderSingle, platform::kColourBorder);
  platform::menu_set_current(m, highlighted);
  g_menu = m;
  g_chosen = chosen;
  return m;
}

int run_ordering_menu(int menu) {
  int longest = static_cast<int>(kRecordNumberOrderingText.size());
  int entries = 1;
  for (const dbase::IndexInfo& info : dbase::table_indexes()) {
    longest = std::max(longest, static_cast<int>(info.name.size()));
    ++entries;
  }
  const platform::WindowRect find =
      platform::pulldown_below(kBarRow, kFindColumn, kFindEntries, static_cast<int>(kFindLongest.size()));
  const platform::WindowRect at =
      platform::pulldown_beside(find, find.top + 1 + kOrderingItem, entries, longest);
  platform::menu_layout_vertical(menu, at.top, at.left);
  return platform::menu_run(menu);
}

}  // namespace browser
