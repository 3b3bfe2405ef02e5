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
// report chosen runs its options step, then its output, then the menu is built again.
// Returns with the menu window closed and the backdrop current.
void reports_menu();

}  // namespace reports
