/*
 * Runs a report straight to a printer destination, through a terminal whose output area is the
 * printer stream's sink.
 */
#include "reports/printer_terminal.h"

#include <utility>

namespace reports {

PrinterTerminal::PrinterTerminal(std::string destination, const std::tm& now)
    : destination_(std::move(destination)), now_(now) {}

ByteSink* PrinterTerminal::open_area(const ReportArea&, bool) {
  return printer_.open(destination_) ? &sink_ : nullptr;
}

bool PrinterTerminal::close_area() { return printer_.close(); }

bool print_report(void (*report)(Report&), ReportOptions options, const std::string& destination,
                  const std::tm& now) {
  // Changes only this function's copy; the caller's options keep their REPTYPE.
  options.reptype = kReportPrinter;
  PrinterTerminal terminal(destination, now);
  // Declared after the terminal it points to, so it is destroyed first.
  Report rep(options, &terminal);
  report(rep);
  rep.report_end();
  return !rep.output_failed();
}

}  // namespace reports
