#include "reports/reports_menu.h"

#include <iterator>

#include "core/backdrop.h"
#include "platform/colours.h"
#include "platform/menu.h"
#include "platform/window.h"
#include "reports/report_screen.h"
#include "reports/reports.h"

namespace reports {
namespace {

enum class Kind { kLine, kReport, kQuit };

struct MenuRow {
  const char* text;
  Kind kind;
  int hot_key;
  const char* message;
  ReportFunction report;
};

// The reports menu, top to bottom. Entry texts are padded to 35 characters as they stand.
constexpr MenuRow kRows[] = {
    {"Use cursor keys and press enter  ", Kind::kLine, 0, nullptr, nullptr},
    {"", Kind::kLine, 0, nullptr, nullptr},
    {"Reports:-", Kind::kLine, 0, nullptr, nullptr},
    {"1 Cash Book Analysed by Cash Book  ", Kind::kReport, '1', "In cashbook number order", cashbook_report},
    {"2 Cash Book Summary                ", Kind::kReport, '2', "In cashbook number order", cashbook_summary},
    {"3 Nominal Ledger Analysis          ", Kind::kReport, '3',
     "Print report for VAT. Screen report truncates VAT analysis !", nominal_analysis},
    {"4 Nominal Ledger Summary           ", Kind::kReport, '4', nullptr, nominal_summary},
    {"5 Outstanding Cheques & Receipts   ", Kind::kReport, '5', nullptr, outstanding_report},
    {"6 VAT Analysis                     ", Kind::kReport, '6',
     "Report is by Accounting Period and Vat code number.", vat_analysis},
    {"7 VAT Summary                      ", Kind::kReport, '7',
     "Report is by Accounting Period and Vat code number.", vat_summary},
    {"8 Transactions by Reference        ", Kind::kReport, '8', "Print report for full analysis.", reference_report},
    {"9 Names                            ", Kind::kReport, '9',
     "Reports in Names order,Cashbook No order & nominal No order.", names_report},
    {"T Trial Balance                    ", Kind::kReport, 'T', nullptr, trial_balance},
    {"", Kind::kLine, 0, nullptr, nullptr},
    {"Q Quit Reports Menu                ", Kind::kQuit, 'Q',
     "......................Remember to make a backup copy of your data today!", nullptr},
};

int build_menu() {
  const int m = platform::menu_create();
  for (const MenuRow& row : kRows) {
    if (row.kind == Kind::kLine) {
      platform::menu_add_line(m, row.text);
      continue;
    }
    const int entry = platform::menu_add_item(m, row.text, row.hot_key);
    if (row.message) platform::menu_item_message(m, entry, row.message);
  }
  platform::menu_layout_vertical(m, 2, 20);
  platform::menu_border(m, platform::kBorderDoubleTop, platform::kColourBorder);
  platform::menu_title(m, " Varnholt v6e ", platform::kColourTitle);
  return m;
}

// Runs one report from the menu (which has been taken down): the options step, the cleared
// screen, the report on its destination; then the failure box if the printer could not be
// written, and the box that names any index the report found out of step with its table.
void run_report(void (*options_step)(), ReportFunction report) {
  options_step();  // however it is left, the report goes on with the options as they are
  platform::window_clear(-1);
  ScreenTerminal terminal;
  std::vector<IndexOutOfStep> out_of_step;
  {
    Report rep(read_report_options(), &terminal);
    report(rep);
    out_of_step = rep.out_of_step();
  }
  if (terminal.printer_failed())
    show_printer_failure(terminal.printer_destination(), terminal.printer_reason());
  if (!out_of_step.empty()) show_indexes_out_of_step(out_of_step);
}

}  // namespace

std::vector<MenuReport> menu_reports() {
  std::vector<MenuReport> list;
  for (const MenuRow& row : kRows)
    if (row.kind == Kind::kReport) list.push_back({row.hot_key, row.text, row.report});
  return list;
}

void reports_menu(void (*options_step)()) {
  for (;;) {
    core::close_backdrop();
    platform::window_clear(-1);
    platform::window_set_cursor(-1, -1);
    core::open_backdrop();
    const int m = build_menu();
    const int chosen = platform::menu_run(m);
    platform::menu_close(m);  // the backdrop shows again where the menu was
    if (chosen < 0 || chosen >= static_cast<int>(std::size(kRows))) return;  // Esc, Ctrl-C
    const MenuRow& row = kRows[chosen];
    if (row.kind == Kind::kQuit) return;
    if (row.kind == Kind::kReport) run_report(options_step, row.report);
  }
}

}  // namespace reports
