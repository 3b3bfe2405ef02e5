// The reports menu: main-menu entry 9. A second menu loop like the main menu's, on the same
// backdrop; each report runs from it and returns to it, built afresh.
#pragma once

#include <vector>

#include "reports/reports.h"

namespace reports {

// A report of the menu: its hot key ('1' .. '9', 'T'), its entry text as it stands and the
// report it runs.
struct MenuReport {
  int key;
  const char* text;
  ReportFunction report;
};
// The reports of the menu in the menu's order, for running them without the menu.
std::vector<MenuReport> menu_reports();

// Builds the reports menu and runs it until the user leaves it with Q, Esc or Ctrl-C; each
// report chosen runs `options_step`, then its output, then the menu is built again.
// Returns with the menu window closed and the backdrop current. The options step comes from
// the caller, since the options screens are entry screens, which the reports do not build on
// (the shell passes entry::options_step): it takes down the menu's window, lets the user
// change the options record and returns however it is left.
void reports_menu(void (*options_step)());

}  // namespace reports
