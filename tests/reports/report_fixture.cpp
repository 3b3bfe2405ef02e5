/*
 * Builds a ledger on disk through the table library, runs reports on it against an in-memory
 * terminal, and compares the bytes. A FixtureLedger has to exist first, since it creates and opens
 * the tables; run_report then joins a Report to a FakeTerminal, whose sink gathers the output in
 * one string. Expected texts are written with plain line ends, converted by crlf and checked by
 * same_bytes. Failures while the ledger is being set up only raise a counter, so a test has to
 * check ok() itself.
 */
#include "tests/reports/report_fixture.h"

#include <algorithm>
#include <sstream>

#include "dbase/dbase.h"
#include "ledger/ledger.h"
#include "tests/fixtures/ledger_records.h"

namespace report_test {

using namespace ledger;

FixtureLedger::FixtureLedger(const std::vector<Item>& items, const std::vector<Name>& names) {
  // The handler goes in before the ledger is created, so failures during creation are counted too.
  // It captures this, which is why the destructor has to remove it.
  dbase::set_error_handler([this](int, const std::vector<std::string>&) { ++errors_; });
  std::string existing;
  if (create_ledger(".", &existing) != 0) ++errors_;
  open_ledger();
  // OPTION is set to 1 because set_options finds this record by seeking 1 through OPT1; the append
  // therefore has to come before that call.
  dbase::select_table(OPTION1);
  (void)dbase::go_record(0);
  (void)dbase::write_field_integer(OPTION, 1);
  if (dbase::append() != 0) ++errors_;
  set_options(printer_options());
  for (const Name& n : names)
    if (fixtures::append_name(n.text, n.cash_book, n.nominal) != 0) ++errors_;
  for (const Item& item : items) {
    const fixtures::CashItem written{.ref = item.ref, .cash_book = item.cash_book, .date = item.date,
                                     .period = item.period, .details = item.details,
                                     .vat_code = item.vat_code, .net_received = item.net_received,
                                     .vat_received = item.vat_received, .net_paid = item.net_paid,
                                     .vat_paid = item.vat_paid, .nominal = item.nominal,
                                     .bank_rec = item.bank_rec};
    if (fixtures::append_item(written) != 0) ++errors_;
  }
  // As after start-up: the cash book in CBA2 order, the names table selected.
  dbase::select_table(CASHB1);
  // The index is chosen while CASHB1 is still the selected table, so this line has to stay ahead
  // of the switch to NAMES1.
  dbase::select_index(CBA2);
  dbase::select_table(NAMES1);
}

FixtureLedger::~FixtureLedger() {
  // Closing comes first so that errors raised by it still reach the handler. Both steps run before
  // the members are destroyed, so the scratch folder object and the counter still exist.
  close_ledger();
  dbase::set_error_handler(nullptr);
}

void FixtureLedger::set_options(const reports::ReportOptions& o) {
  // The caller's selected table is remembered and put back at the end, so settings can be changed
  // between reports.
  const int previous = dbase::select_table(OPTION1);
  dbase::select_index(OPT1);
  if (dbase::seek_number(1) != dbase::kMoved) ++errors_;
  (void)dbase::write_field(YOURN, o.yourn);
  (void)dbase::write_field_integer(FROM_ACC, o.from_acc);
  (void)dbase::write_field_integer(TO_ACC, o.to_acc);
  (void)dbase::write_field_integer(FROM_PER, o.from_per);
  (void)dbase::write_field_integer(TO_PER, o.to_per);
  (void)dbase::write_field_integer(PAGE, o.page);
  (void)dbase::write_field_integer(PAUSE, o.pause);
  (void)dbase::write_field_integer(REPTYPE, o.reptype);
  if (dbase::flush() != 0) ++errors_;
  dbase::select_table(previous);
}

std::tm fixed_time() { return fixtures::report_time(); }

bool FakeTerminal::Sink::write(const char* data, std::size_t size) {
  // The limit covers the total of all writes, not each one. With fail_after 10 and 8 bytes held, a
  // write of 5 has room for 2: those 2 are kept and the call fails. A write that fits exactly
  // succeeds.
  if (t_->fail_after >= 0) {
    const std::size_t room = static_cast<std::size_t>(t_->fail_after) > t_->bytes.size()
                                 ? static_cast<std::size_t>(t_->fail_after) - t_->bytes.size()
                                 : 0;
    if (size > room) {
      t_->bytes.append(data, room);
      return false;
    }
  }
  t_->bytes.append(data, size);
  return true;
}

// The call is logged even when it is set to fail. The sink belongs to the terminal and is reused,
// so output from successive areas runs together in bytes.
reports::ByteSink* FakeTerminal::open_area(const reports::ReportArea& area, bool printer) {
  std::ostringstream e;
  e << "open " << area.first_row << "-" << area.last_row << "x" << area.width
    << (printer ? " printer" : " stream");
  events.push_back(e.str());
  return fail_open ? nullptr : &sink_;
}

bool FakeTerminal::close_area() {
  events.push_back("close");
  return !fail_close;
}

int FakeTerminal::prompt_key() {
  events.push_back("prompt");
  if (prompt_keys.empty()) return '\r';
  const int key = prompt_keys.front();
  prompt_keys.pop_front();
  return key;
}

int FakeTerminal::paper_pause_key() {
  events.push_back("pause");
  if (pause_keys.empty()) return '\r';
  const int key = pause_keys.front();
  pause_keys.pop_front();
  return key;
}

std::string run_report(reports::ReportFunction report, const reports::ReportOptions& options,
                       FakeTerminal* terminal) {
  {
    // The inner block destroys the Report before bytes is returned, so its destructor has finished
    // by then. Nothing clears bytes, so a terminal used twice returns both outputs.
    reports::Report rep(options, terminal);
    report(rep);
  }
  return terminal->bytes;
}

reports::ReportOptions printer_options() {
  reports::ReportOptions o;
  o.from_acc = 0;
  o.to_acc = 99;
  o.from_per = 1;
  o.to_per = 12;
  o.page = 60;
  o.pause = 0;
  o.reptype = reports::kReportPrinter;
  // The trailing blank is part of the name and matches the default argument of header().
  o.yourn = "Hollin Joinery ";
  return o;
}

reports::ReportOptions screen_options() {
  reports::ReportOptions o = printer_options();
  o.reptype = reports::kReportScreen;
  o.page = 23;
  return o;
}

// Each "\n" gains a "\r", even one that already has it, so the input should hold bare line ends.
std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += "\r\n";
    else out += c;
  }
  return out;
}

namespace {

// The bytes split into lines at each CR LF, with any other control byte shown by name.
std::vector<std::string> shown_lines(const std::string& bytes) {
  // Starting with one line means empty input gives one empty line, and input ending in CR LF gives
  // an empty last line.
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      lines.back() += "<CRLF>";
      lines.emplace_back();
      ++i;
    } else if (c == '\f') {
      lines.back() += "<FF>";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      lines.back() += "<" + std::to_string(static_cast<unsigned char>(c)) + ">";
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

}  // namespace

testing::AssertionResult same_bytes(const std::string& expected, const std::string& actual) {
  if (expected == actual) return testing::AssertionSuccess();
  const std::vector<std::string> want = shown_lines(expected), got = shown_lines(actual);
  std::ostringstream diff;
  diff << "the bytes differ (" << expected.size() << " expected, " << actual.size() << " written)\n";
  int shown = 0;
  const std::size_t n = std::max(want.size(), got.size());
  // Lines are paired by position, so one extra line can make all the later ones differ; the
  // listing stops after 12 differences.
  for (std::size_t i = 0; i < n && shown < 12; ++i) {
    const std::string* w = i < want.size() ? &want[i] : nullptr;
    const std::string* g = i < got.size() ? &got[i] : nullptr;
    if (w && g && *w == *g) continue;
    ++shown;
    diff << "line " << i + 1 << ":\n  expected |" << (w ? *w : "(none)") << "|\n  written  |"
         << (g ? *g : "(none)") << "|\n";
  }
  diff << "whole output as written:\n";
  for (const std::string& line : got) diff << "  |" << line << "\n";
  return testing::AssertionFailure() << diff.str();
}

// The date and time have to match fixed_time(). The line ends are bare, so the text needs crlf
// before it is compared with report output.
std::string header(const std::string& yourn) {
  return "\n Date & Time 01/02/26    09:05:03\n " + yourn;
}

// n must not be negative, as the cast would turn it into a huge length.
std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

}  // namespace report_test
