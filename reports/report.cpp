/*
 * Carries a report from its header to its end. The header opens the destination through the
 * terminal and builds the OutputModel that later writes go through, so it must come before them.
 * Detail lines then raise line_count, and page_check turns that count into prompts, pauses and
 * ejects. A quit key leads to report_end and a failed write to check_output; both finish in the
 * same closing step, which sets ended_, and later checks then return false. Name look-ups leave
 * the cash book for another table and select it again afterwards.
 */
#include "reports/report.h"

#include <cstring>

#include "ledger/ledger.h"
#include "ledger/names.h"
#include "platform/clock.h"

namespace reports {
namespace {

bool is_quit(int key) { return key == 'q' || key == 'Q'; }

}  // namespace

ReportOptions read_report_options() {
  using namespace ledger;
  ReportOptions o;
  // Without the table the caller gets the defaults: every number 0 and a name of 15 blanks.
  if (use_table(TableId::kOptions) < 0) return o;
  dbase::select_index(OPT1);
  (void)dbase::seek_number(1);
  o.from_acc = static_cast<int>(dbase::field_integer(FROM_ACC));
  o.to_acc = static_cast<int>(dbase::field_integer(TO_ACC));
  o.from_per = static_cast<int>(dbase::field_integer(FROM_PER));
  o.to_per = static_cast<int>(dbase::field_integer(TO_PER));
  o.page = static_cast<int>(dbase::field_integer(PAGE));
  o.pause = static_cast<int>(dbase::field_integer(PAUSE));
  o.reptype = static_cast<int>(dbase::field_integer(REPTYPE));
  o.yourn = dbase::field_text(YOURN);
  // Pads a short name and cuts a long one, so the header can count on 15 characters.
  o.yourn.resize(15, ' ');
  return o;
}

long KeyField::value() {
  const std::string_view stored = record_.stored(field_);
  // A text that is empty or longer than the 24 bytes of last_ is converted at every call and
  // leaves the cache as it was.
  if (stored.empty() || stored.size() > sizeof last_) return record_.integer(field_);
  if (read_ && std::memcmp(stored.data(), last_, stored.size()) == 0) return value_;
  std::memcpy(last_, stored.data(), stored.size());
  read_ = true;
  value_ = record_.integer(field_);
  return value_;
}

Report::Report(const ReportOptions& options, ReportTerminal* terminal)
    : options_(options), terminal_(terminal) {}

Report::~Report() {
  // A report dropped midway is closed without the last prompt or eject that report_end would add.
  if (!ended_) finish();
}

bool Report::report_header(const ReportArea& area) {
  if (ended_ || opened_) return false;
  const bool printer = options_.reptype == kReportPrinter;
  ByteSink* sink = terminal_->open_area(area, printer);
  // Set before the sink is tested: a failed open may already have put up its window, and finish
  // calls close_area only when this flag is set.
  opened_ = true;
  out_ = std::make_unique<OutputModel>(area.width, sink);
  if (!sink) {
    output_failed_ = true;
    finish();
    return false;
  }
  OutputModel& out = *out_;
  // The message has 33 characters, so the stream starts at row 10, column 43, and the first header
  // write goes to row 11.
  if (printer) out.set_position(kPrinterWaitRow, kPrinterWaitCol + static_cast<int>(kPrinterWaitText.size()));
  const std::tm now = terminal_->now();
  // Holds exactly the 8 characters of DD/MM/YY with no terminating zero, hence the explicit length
  // when it is written.
  char date[8];
  format_date(date, platform::date_text_of(now), DatePicture::kDayMonthYear);
  out.write(out.row() + 1, 1, "Date & Time ");
  out.write(out.row(), out.col(), std::string_view(date, sizeof date));
  out.write(out.row(), 25, platform::time_text_of(now));
  out.write_len(out.row() + 1, 1, options_.yourn, 15);
  line_count = 4;
  return check_output();
}

bool Report::check_output() {
  if (ended_) return false;
  if (!out_->failed()) return true;
  output_failed_ = true;
  finish();
  return false;
}

bool Report::page_check() {
  if (!check_output()) return false;
  // The break comes after the line that passes the limit: with PAGE 60, a count of 60 goes on and
  // 61 breaks.
  if (line_count <= options_.page) return true;
  if (options_.reptype == kReportScreen) {
    if (!screen_prompt("Press Return( Q Quit)")) return false;
    line_count = 1;
  } else if (options_.reptype == kReportPrinter) {
    if (options_.pause == 1 && !paper_pause()) return false;
    out_->eject();
    line_count = 1;
  }
  // The eject can fail too, so the output is tested again before the report goes on.
  return check_output();
}

bool Report::screen_prompt(std::string_view text) {
  if (!check_output()) return false;
  out_->write(out_->row() + 1, 1, text);
  // The prompt has to be on the screen before the key is awaited; if the flush fails, no key is
  // asked for.
  out_->flush();
  if (!check_output()) return false;
  if (is_quit(terminal_->prompt_key())) {
    // On the screen this writes "Press return" and waits for a second key before the area closes.
    report_end();
    return false;
  }
  return true;
}

bool Report::paper_pause() {
  if (!check_output()) return false;
  out_->flush();  // what is printed so far reaches the printer before the user sees the box
  if (!check_output()) return false;
  if (is_quit(terminal_->paper_pause_key())) {
    // Quitting here still ejects the page in progress, because report_end does so for the printer.
    report_end();
    return false;
  }
  line_count = 1;
  return true;
}

std::string out_of_step_text(const IndexOutOfStep& x) {
  const auto count = [](long n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); };
  return x.index + " holds " + count(x.entries, "entry", "entries") + " for the " + count(x.records, "record", "records") +
         " of " + x.table;
}

void Report::check_index_count(int index) {
  const long entries = dbase::count_index_entries(index);
  const long records = dbase::record_count();
  // A negative count means there is no number to compare, so nothing is noted.
  if (entries < 0 || entries == records) return;
  for (const dbase::IndexInfo& info : dbase::table_indexes()) {
    if (info.number != index) continue;
    const dbase::Table* table = dbase::table_object(dbase::selected_table());
    // The index name decides whether it was noted before, so a second walk of the same index keeps
    // the first counts.
    for (const IndexOutOfStep& noted : out_of_step_)
      if (noted.index == info.name) return;
    out_of_step_.push_back({info.name, table ? table->file_name() : std::string(), entries, records});
  }
}

void Report::report_end() {
  if (ended_) return;
  // After a failed write there is no closing prompt or eject, only the closing itself.
  if (out_ && !out_->failed()) {
    if (options_.reptype == kReportScreen) {
      out_->write(out_->row() + 1, 1, "Press return");
      if (out_->flush()) terminal_->prompt_key();
    } else if (options_.reptype == kReportPrinter) {
      out_->eject();
    }
  }
  finish();
}

void Report::finish() {
  // Set first, so the destructor does not finish a second time. The flush must precede close_area,
  // which takes the destination away. A report whose header was never written has opened nothing
  // and leaves the terminal alone.
  ended_ = true;
  if (out_ && !out_->flush() && opened_) output_failed_ = true;
  if (opened_ && !terminal_->close_area()) output_failed_ = true;
}

void Report::show_field(int row, int col, dbase::FieldHandle field) {
  // A date is stored as 8 digits, CCYYMMDD, and needs its picture; other types are written as
  // stored.
  if (dbase::field_type(field) == 'D') return show_date(row, col, field, DatePicture::kDayMonthYear);
  const char* text = dbase::field_text(field);
  out_->write_len(row, col, std::string_view(text, std::strlen(text)), dbase::field_width(field));
}

void Report::show_date(int row, int col, dbase::FieldHandle field, DatePicture picture) {
  const char* stored = dbase::field_text(field);
  // Room for the longer picture, DD MMM YY; n tells how many characters were set.
  char text[9];
  const int n = format_date(text, std::string_view(stored, std::strlen(stored)), picture);
  out_->write(row, col, std::string_view(text, static_cast<std::size_t>(n)));
}

void Report::write_name(int row, int col, long number, int index, dbase::FieldHandle key,
                        const char* not_found) {
  // The callers read the number from the cash-book record before this look-up moves to the names
  // table. With col 20 the number takes columns 20 to 22, 23 stays free and the name starts at 24.
  if (ledger::find_name(index, key, static_cast<double>(number))) {
    out_->write_integer(row, col, number, 3);
    const char* name = dbase::field_text(ledger::ALLNAMES);
    out_->write_len(row, col + 4, std::string_view(name, std::strlen(name)), 15);
  } else {
    out_->write(row, col, not_found);
  }
  // Done on both paths, so the walk of the cash book finds its own table selected again.
  dbase::select_table(ledger::CASHB1);
}

void Report::write_cashbook_name() {
  write_name(out_->row(), out_->col(), dbase::field_integer(ledger::CB_NO), ledger::NAM2,
             ledger::CASHB_NO, " Not found ????     ");
}

void Report::write_nominal_name() {
  write_name(out_->row(), out_->col(), dbase::field_integer(ledger::NL_NO), ledger::NAM3,
             ledger::NOMINAL_NO, " Not found ????");
}

void Report::write_nominal_name_line() {
  write_name(out_->row() + 1, 1, dbase::field_integer(ledger::NL_NO), ledger::NAM3,
             ledger::NOMINAL_NO, " Not found ???? ???");
}

}  // namespace reports
