#include "tests/reports/report_fixture.h"

#include <algorithm>
#include <sstream>

#include "dbase/dbase.h"
#include "ledger/ledger.h"

namespace report_test {

using namespace ledger;

FixtureLedger::FixtureLedger(const std::vector<Item>& items, const std::vector<Name>& names) {
  const auto count = [this](int result) { errors_ += result != 0; };
  dbase::set_error_handler([this](int, const std::vector<std::string>&) { ++errors_; });
  std::string existing;
  if (create_ledger(".", &existing) != 0) ++errors_;
  open_ledger();
  dbase::select_table(OPTION1);
  count(dbase::go_record(0));
  count(dbase::write_field_integer(OPTION, 1));
  if (dbase::append() != 0) ++errors_;
  set_options(printer_options());
  dbase::select_table(NAMES1);
  for (const Name& n : names) {
    count(dbase::go_record(0));
    count(dbase::write_field(ALLNAMES, n.text));
    count(dbase::write_field_integer(CASHB_NO, n.cash_book));
    count(dbase::write_field_integer(NOMINAL_NO, n.nominal));
    if (dbase::append() != 0) ++errors_;
  }
  dbase::select_table(CASHB1);
  for (const Item& item : items) {
    count(dbase::go_record(0));
    count(dbase::write_field(CASHREF2, item.ref));
    count(dbase::write_field_integer(CB_NO, item.cash_book));
    count(dbase::write_field(DATE, item.date));
    count(dbase::write_field_integer(PERIOD, item.period));
    count(dbase::write_field(DETAILS, item.details));
    count(dbase::write_field_integer(VAT_CODE, item.vat_code));
    count(dbase::write_field(NETRECD, item.net_received));
    count(dbase::write_field(VATRECD, item.vat_received));
    count(dbase::write_field(NETPAID, item.net_paid));
    count(dbase::write_field(VATPAID, item.vat_paid));
    count(dbase::write_field_integer(NL_NO, item.nominal));
    count(dbase::write_field_integer(BANK_REC, item.bank_rec));
    if (dbase::append() != 0) ++errors_;
  }
  // As after start-up: the cash book in CBA2 order, the names table selected.
  dbase::select_index(CBA2);
  dbase::select_table(NAMES1);
}

FixtureLedger::~FixtureLedger() {
  close_ledger();
  dbase::set_error_handler(nullptr);
}

void FixtureLedger::set_options(const reports::ReportOptions& o) {
  const auto count = [this](int result) { errors_ += result != 0; };
  const int previous = dbase::select_table(OPTION1);
  dbase::select_index(OPT1);
  if (dbase::seek_number(1) != dbase::kMoved) ++errors_;
  count(dbase::write_field(YOURN, o.yourn));
  count(dbase::write_field_integer(FROM_ACC, o.from_acc));
  count(dbase::write_field_integer(TO_ACC, o.to_acc));
  count(dbase::write_field_integer(FROM_PER, o.from_per));
  count(dbase::write_field_integer(TO_PER, o.to_per));
  count(dbase::write_field_integer(PAGE, o.page));
  count(dbase::write_field_integer(PAUSE, o.pause));
  count(dbase::write_field_integer(REPTYPE, o.reptype));
  if (dbase::flush() != 0) ++errors_;
  dbase::select_table(previous);
}

std::tm fixed_time() {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 1;
  t.tm_mday = 1;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 3;
  return t;
}

bool FakeTerminal::Sink::write(const char* data, std::size_t size) {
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
  o.yourn = "Hollin Joinery ";
  return o;
}

reports::ReportOptions screen_options() {
  reports::ReportOptions o = printer_options();
  o.reptype = reports::kReportScreen;
  o.page = 23;
  return o;
}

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

std::string header(const std::string& yourn) {
  return "\n Date & Time 01/02/26    09:05:03\n " + yourn;
}

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

}  // namespace report_test
