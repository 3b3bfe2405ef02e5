// The main-menu actions of the entry screens, each a function without arguments that returns
// to the menu (app/main_menu.cpp dispatches them).
#pragma once

namespace entry {

void browse_cashbook();     // 0 (entry/cashbook_actions.cpp)
void names();               // 1 (entry/names.cpp)
void cashbook_entry();      // 2
void cashbook_non_vat();    // 3
void cashbook_gross();      // 4
void cashbook_net();        // 5
void multiple_analysis();   // 6 (entry/analysis_screen.cpp)
void options_setup();       // 8 (entry/options.cpp)

}  // namespace entry
