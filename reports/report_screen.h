// The report terminal of the running program: the real screen, keyboard, clock and printer.
//
// To the printer, the report area is a window of the screen showing "Output to printer.
// Please wait..." while the bytes go to the printer stream (VARNHOLT_PRINTER). Otherwise the
// screen is handed to the plain console (curses suspended, the bytes to standard output, the
// prompts' keys read raw) and given back whole when the area closes.
#pragma once

#include <string>
#include <vector>

#include "platform/printer.h"
#include "reports/report.h"

namespace reports {

class ScreenTerminal : public ReportTerminal {
 public:
  ScreenTerminal();
  ~ScreenTerminal() override;

  std::tm now() override;
  ByteSink* open_area(const ReportArea& area, bool printer) override;
  bool close_area() override;
  int prompt_key() override;
  int paper_pause_key() override;

  // The printer could not be opened or written: its destination and the reason.
  bool printer_failed() const { return printer_failed_; }
  const std::string& printer_destination() const { return printer_.destination(); }
  const std::string& printer_reason() const { return printer_.reason(); }

 private:
  class PrinterSink : public ByteSink {
   public:
    explicit PrinterSink(platform::PrinterStream* printer) : printer_(printer) {}
    bool write(const char* data, std::size_t size) override { return printer_->write(data, size); }

   private:
    platform::PrinterStream* printer_;
  };
  // The stream's own CR, LF and FF move the console's rows; those of a text show as their
  // characters, so that every text stays on its row.
  class ConsoleSink : public ByteSink {
   public:
    bool write(const char* data, std::size_t size) override;
    bool write_text(const char* data, std::size_t size) override;
  };

  platform::PrinterStream printer_;
  PrinterSink printer_sink_{&printer_};
  ConsoleSink console_sink_;
  int window_ = -1;
  bool console_ = false;
  bool printer_failed_ = false;
};

// The message box that says the printer output could not be written, naming the
// destination and the reason; waits for a key.
void show_printer_failure(const std::string& destination, const std::string& reason);

// The message box that says the report followed indexes out of step with their tables
// (Report::out_of_step), each with its counts, and that Reindex makes them again; waits for a
// key.
void show_indexes_out_of_step(const std::vector<IndexOutOfStep>& indexes);

}  // namespace reports
