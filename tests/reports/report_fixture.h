// What the report tests share: a small ledger written for each case in a scratch folder, a
// report terminal that keeps the bytes in memory and answers the prompts from a script, and
// the comparison of whole outputs with a readable diff.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "reports/report_output.h"
#include "reports/reports.h"
#include "tests/dbase/scratch_dir.h"

namespace report_test {

// One cash-book item; the amounts are written as they stand.
struct Item {
  std::string ref;
  int cash_book = 1;
  std::string date = "20260115";  // CCYYMMDD
  std::string details = {};
  double net_received = 0, vat_received = 0, net_paid = 0, vat_paid = 0;
  int nominal = 100;
  int bank_rec = 0;
  int period = 1;
  int vat_code = 0;
};

struct Name {
  std::string text;
  int cash_book = 0;
  int nominal = 0;
};

// A new ledger in a scratch folder (the current directory while it lives), opened as the
// program opens it, holding the items and names given and one options record. The table
// library's failures are counted, not shown.
class FixtureLedger {
 public:
  FixtureLedger(const std::vector<Item>& items, const std::vector<Name>& names);
  ~FixtureLedger();
  bool ok() const { return errors_ == 0; }
  int errors() const { return errors_; }
  const std::string& path() const { return dir_.path(); }
  // Rewrites the options record's report settings (its OPTION stays 1).
  void set_options(const reports::ReportOptions& options);

 private:
  testing_support::ScratchDir dir_;
  int errors_ = 0;
};

// The time the tests' headers show: 1 February 2026, 09:05:03.
std::tm fixed_time();

// A report terminal in memory. Keys for the prompts and the paper pause come from the
// scripts (Enter when a script runs out); every call is logged in `events`.
class FakeTerminal : public reports::ReportTerminal {
 public:
  std::tm now() override { return fixed_time(); }
  reports::ByteSink* open_area(const reports::ReportArea& area, bool printer) override;
  bool close_area() override;
  int prompt_key() override;
  int paper_pause_key() override;

  std::deque<int> prompt_keys;
  std::deque<int> pause_keys;
  bool fail_open = false;
  long fail_after = -1;  // >= 0: the sink takes this many bytes, then fails
  bool fail_close = false;
  std::vector<std::string> events;  // "open 1-23x80 printer", "prompt", "pause", "close"
  std::string bytes;                // everything delivered

 private:
  class Sink : public reports::ByteSink {
   public:
    explicit Sink(FakeTerminal* t) : t_(t) {}
    bool write(const char* data, std::size_t size) override;

   private:
    FakeTerminal* t_;
  };
  Sink sink_{this};
};

// Runs the report with the options on the terminal; returns the bytes delivered.
std::string run_report(reports::ReportFunction report, const reports::ReportOptions& options,
                       FakeTerminal* terminal);

// The options the cases start from: the printer, PAGE 60, PAUSE 0, cash books 0 to 99.
reports::ReportOptions printer_options();
reports::ReportOptions screen_options();

// The options with one setting changed.
inline reports::ReportOptions with_range(reports::ReportOptions o, int from, int to) {
  o.from_acc = from;
  o.to_acc = to;
  return o;
}
inline reports::ReportOptions with_periods(reports::ReportOptions o, int from, int to) {
  o.from_per = from;
  o.to_per = to;
  return o;
}
inline reports::ReportOptions with_page(reports::ReportOptions o, int page, int pause = 0) {
  o.page = page;
  o.pause = pause;
  return o;
}
inline reports::ReportOptions with_reptype(reports::ReportOptions o, int reptype) {
  o.reptype = reptype;
  return o;
}

// The bytes of a readable text: every "\n" stands for CR LF; "\f" is a form feed.
std::string crlf(const std::string& text);

// Equal bytes, or a line-by-line account of where they differ (CR, LF and FF shown).
testing::AssertionResult same_bytes(const std::string& expected, const std::string& actual);

// Common pieces of the expected outputs.
// The header: the line end, "Date & Time " with the fixed date and time, then the name.
std::string header(const std::string& yourn = "Hollin Joinery ");
// n blanks.
std::string blanks(int n);

}  // namespace report_test
