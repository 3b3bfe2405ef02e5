// A report terminal without a screen: the bytes go to the printer stream and nobody answers
// the prompts (every pause goes on). For running a report to the printer from a tool or a
// benchmark; the program's own reports run on ScreenTerminal.
#pragma once

#include <ctime>
#include <string>

#include "platform/printer.h"
#include "reports/report.h"

namespace reports {

class PrinterTerminal : public ReportTerminal {
 public:
  // destination as VARNHOLT_PRINTER names it; the header shows `now`.
  PrinterTerminal(std::string destination, const std::tm& now);

  std::tm now() override { return now_; }
  ByteSink* open_area(const ReportArea& area, bool printer) override;
  bool close_area() override;
  int prompt_key() override { return '\r'; }
  int paper_pause_key() override { return '\r'; }

  const platform::PrinterStream& printer() const { return printer_; }

 private:
  class Sink : public ByteSink {
   public:
    explicit Sink(platform::PrinterStream* p) : p_(p) {}
    bool write(const char* data, std::size_t size) override { return p_->write(data, size); }

   private:
    platform::PrinterStream* p_;
  };

  std::string destination_;
  std::tm now_;
  platform::PrinterStream printer_;
  Sink sink_{&printer_};
};

// Runs `report` to the printer destination with the options as given (REPTYPE is made 1).
// True when every byte was written.
bool print_report(void (*report)(Report&), ReportOptions options, const std::string& destination,
                  const std::tm& now);

}  // namespace reports
