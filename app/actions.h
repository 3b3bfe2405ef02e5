// The actions of the main menu, each a function without arguments that returns to the menu.
// Entry 9, the reports menu, is reports::reports_menu (reports/reports_menu.h).
#pragma once

namespace core {

void browse_cashbook();     // 0
void names();               // 1
void cashbook_entry();      // 2
void cashbook_non_vat();    // 3
void cashbook_gross();      // 4
void cashbook_net();        // 5
void multiple_analysis();   // 6
void reconcile_cashbook();  // 7
void options_setup();       // 8
void pack_tables();         // P
void reindex_tables();      // R
[[noreturn]] void quit();   // Q

}  // namespace core
