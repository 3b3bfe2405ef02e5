// The report framework: the options a report runs with, its state (line count, sums, the
// previous group key), and the shared steps every report takes: the header, the page
// check, the paper pause, the end, the accumulation of amounts and the name look-ups.
//
// A report is a function of a Report, written in the order the reader meets it:
//
//   void some_report(Report& rep) {
//     if (!rep.report_header({1, 23, 80})) return;    // the area, the destination, the header
//     ... each detail line: rep.count_line(); writes through rep.out(); then
//     if (!rep.page_check()) return;                 // the user quit at a pause, or the
//     ...                                            // destination could not be written
//     rep.report_end();
//   }
//
// Everything outside the bytes (the screen's "please wait", the prompts' keys, the paper
// pause box, the clock, opening and closing the destination) goes through ReportTerminal,
// so a report runs the same against the real screen and printer as against a test's memory.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/dbase.h"
#include "reports/amounts.h"
#include "reports/cashbook_record.h"
#include "reports/output_model.h"
#include "reports/report_formats.h"

namespace reports {

// The settings of the options record that reports use.
struct ReportOptions {
  int from_acc = 0;  // first cash-book or nominal account number of a range
  int to_acc = 0;
  int from_per = 0;  // first accounting period of a range
  int to_per = 0;
  int page = 0;      // a page ends once the line count exceeds it
  int pause = 0;     // 1: the paper pause before each printer page break
  int reptype = 0;   // 0 screen, 1 printer, anything else the plain output stream
  std::string yourn = std::string(15, ' ');  // the user's name, 15 characters
};

// The options record found by seeking 1 in OPT1 (the first key not less than 1); when the
// seek finds nothing every number is 0 and the name blank, as the blank record reads.
ReportOptions read_report_options();

// The report area: a window of the screen whose width is the width of the report's lines.
struct ReportArea {
  int first_row = 1;
  int last_row = 23;
  int width = 80;
};

constexpr int kReportScreen = 0;   // REPTYPE of a report shown on the screen
constexpr int kReportPrinter = 1;  // REPTYPE of a report sent to the printer

// Shown on the screen while a report goes to the printer, at row 10, column 10 of the area.
constexpr std::string_view kPrinterWaitText = "Output to printer. Please wait...";
constexpr int kPrinterWaitRow = 10, kPrinterWaitCol = 10;

// An index a report walked that is out of step with its table: it holds another number of
// entries than the table has records.
struct IndexOutOfStep {
  std::string index;  // "CBA4.NDX"
  std::string table;  // "CASHB1.DBF"
  long entries = 0;
  long records = 0;
};

// "CBA4.NDX holds 347 entries for the 348 records of CASHB1.DBF"
std::string out_of_step_text(const IndexOutOfStep& index);

// The world outside a report's bytes.
class ReportTerminal {
 public:
  virtual ~ReportTerminal() = default;
  // The date and time the header shows.
  virtual std::tm now() = 0;
  // Opens the report area and its destination. To the printer: shows "Output to printer.
  // Please wait..." at row 10, column 10 of the area and opens the printer stream; otherwise
  // hands the screen over to the standard output stream. Returns where the bytes go, or
  // nullptr when the destination cannot be opened.
  virtual ByteSink* open_area(const ReportArea& area, bool printer) = 0;
  // The report has stopped and its bytes are all delivered: closes the destination and the
  // report area. False when the destination's last bytes could not be written.
  virtual bool close_area() = 0;
  // One key at a prompt just written to the screen stream.
  virtual int prompt_key() = 0;
  // Shows the paper pause box and returns the key pressed in it.
  virtual int paper_pause_key() = 0;
};

// A whole-number field of the current CASHB1 record (a group key), read again only when its
// stored text differs from the text it had when last read: a walk in the key's own index order
// meets the same key many times in a row. The record must live as long as the KeyField.
class KeyField {
 public:
  KeyField(const CashbookRecord& record, const FieldPlace& field) : record_(record), field_(field) {}
  long value();

 private:
  const CashbookRecord& record_;
  FieldPlace field_;
  char last_[24] = {};
  bool read_ = false;  // last_ holds the text of the last read
  long value_ = 0;
};

class Report {
 public:
  Report(const ReportOptions& options, ReportTerminal* terminal);
  ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  const ReportOptions& options() const { return options_; }

  // Report state, shared by the framework and the report that runs.
  std::int16_t line_count = 1;  // lines since the last page break, as the reports count them
  Amounts section_totals;       // the current group
  Amounts report_totals;        // the whole report
  std::int16_t previous_key = 0;
  int records_seen = 0;         // grows to 5 only: tells the first record from the others

  // Opens `area`, routes it to the destination REPTYPE names and writes the header:
  // "Date & Time " on the stream's next row at column 1 with the date (DD/MM/YY) after it
  // and the time (hh:mm:ss) at column 25, then YOURN at column 1 of the row below; the stream
  // then stands just after the name (column 16). line_count becomes 4. On the printer the
  // stream starts at row 10 after the screen's message, so either destination begins with
  // exactly one line end. False when the destination cannot be opened (the report ends).
  bool report_header(const ReportArea& area);

  // The output of the area (valid after report_header).
  OutputModel& out() { return *out_; }

  // After each detail line: a page break when line_count exceeds PAGE. On the screen
  // "Press Return( Q Quit)" at column 1 of the next row and one key (q or Q ends the report);
  // on the printer the paper pause when PAUSE is 1, then an eject; line_count becomes 1.
  // Nothing for any other REPTYPE. False once the report has ended: the user quit, or the
  // destination could not be written. The report must then stop at once.
  bool page_check();
  // The paper pause box; q or Q ends the report (false), any other key sets line_count to 1.
  bool paper_pause();
  // A prompt of the screen: `text` at column 1 of the next row, everything written so far
  // handed to the screen, then one key; q or Q ends the report (false). page_check's
  // "Press Return( Q Quit)", and the prompt of a report that breaks its pages by its own rule.
  bool screen_prompt(std::string_view text);
  // Before a walk of `index`, an open index of the selected table: counts its entries (from
  // the index alone, dbase::count_index_entries) against the table's records. Every record
  // has its entry, a record marked for deletion too, so the two are equal for an index in
  // step; when they differ (another program changed the table without the index), the index
  // is noted in out_of_step(), once, and the walk goes on over the index as it stands. An
  // index that cannot be read has been reported by the library already.
  void check_index_count(int index);
  // The indexes found out of step, in the order the report walked them. For the caller to say
  // so once the report has ended (a box in the program, standard error from a tool).
  const std::vector<IndexOutOfStep>& out_of_step() const { return out_of_step_; }

  // Ends the report: on the screen "Press return" at column 1 of the next row and one key,
  // on the printer an eject; then the destination and the area are closed. Does nothing once
  // the report has ended.
  void report_end();

  // True until the report has ended.
  bool running() const { return !ended_; }
  // True while the report runs and its destination takes the bytes; once the destination
  // has failed, the report is ended (false). For a report that breaks pages by its own rule.
  bool check_output();
  // The destination could not be opened or written (the terminal knows which and why).
  bool output_failed() const { return output_failed_; }

  // line_count + 1, wrapping as a 16-bit count does.
  void count_line() { line_count = static_cast<std::int16_t>(line_count + 1); }
  // records_seen + 1, stopping at 5.
  void see_record() {
    if (records_seen < 5) ++records_seen;
  }

  // The current CASHB1 record's fields, read straight from its bytes; resolved when a walk of
  // the cash book starts (start_cashbook_walk, trial_sides), blank before.
  CashbookRecord& item() { return item_; }
  const CashbookRecord& item() const { return item_; }

  // Adds NETRECD, VATRECD, NETPAID and VATPAID of the current CASHB1 record to both sums;
  // returns the record's own, so that a line can show them without reading them again.
  Amounts accumulate_amounts() {
    const Amounts amounts = item_.amounts();
    section_totals.add(amounts);
    report_totals.add(amounts);
    return amounts;
  }
  // A cell of the current record's field at col for OutputModel::write_cells, as show_field
  // writes it: its stored text in its width, a date field as DD/MM/YY.
  Cell field_cell(int col, const FieldPlace& field) const {
    if (field.type == 'D') return date_cell(col, field, DatePicture::kDayMonthYear);
    return Cell::of_text(col, item_.text(field), field.width);
  }
  // The date of the current record's field in the picture (show_date).
  Cell date_cell(int col, const FieldPlace& field, DatePicture picture) const {
    return Cell::of_date(col, item_.text(field), picture);
  }

  // Writes the field of the current record at (row, col) in its width as stored; a date
  // field as DD/MM/YY.
  void show_field(int row, int col, dbase::FieldHandle field);
  // The date of the current record's field in the picture, at (row, col).
  void show_date(int row, int col, dbase::FieldHandle field, DatePicture picture);

  // The name look-ups for the current CASHB1 record (ledger::find_name: NAMES1 is positioned
  // by seeking the number in the index named; the name counts as found only when the entry
  // found bears that number). CASHB1 is selected again afterwards, its order unchanged;
  // NAMES1 stays on the index used. None changes line_count.
  //   write_cashbook_name: CB_NO in NAM2; found: CASHB_NO (width 3) at the current column and
  //     ALLNAMES one column after it; else " Not found ????     " at the current column.
  //   write_nominal_name: NL_NO in NAM3; found: NOMINAL_NO (width 3) at the current column and
  //     ALLNAMES one column after it; else " Not found ????" at the current column.
  //   write_nominal_name_line: as write_nominal_name, but at column 1 of the next row; not
  //     found: " Not found ???? ???".
  void write_cashbook_name();
  void write_nominal_name();
  void write_nominal_name_line();

 private:
  // Flushes, closes the destination and the area; the report has ended.
  void finish();
  void write_name(int row, int col, long number, int index, dbase::FieldHandle key,
                  const char* not_found);

  ReportOptions options_;
  ReportTerminal* terminal_;
  CashbookRecord item_;
  std::vector<IndexOutOfStep> out_of_step_;
  std::unique_ptr<OutputModel> out_;
  bool opened_ = false;
  bool ended_ = false;
  bool output_failed_ = false;
};

}  // namespace reports
