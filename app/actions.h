// The main-menu actions of the shell, each a function without arguments that returns to the
// menu. The others live with their screens: entries 0 to 6 and 8 in entry/actions.h, entry 7
// in browser/cashbook_screens.h, entry 9 is reports::reports_menu (reports/reports_menu.h).
#pragma once

namespace app {

void pack_tables();         // P
void reindex_tables();      // R
[[noreturn]] void quit();   // Q

}  // namespace app
