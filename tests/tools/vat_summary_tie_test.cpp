// Boxes 1, 4 and 5 of the return are the VAT summary's grand totals (report 7, written by the
// reports' own code) to the penny: VAT received, VAT paid and |net VAT|, on the demo year and
// on a hundred thousand generated items, over several ranges of periods. Neither ledger has
// an item marked for deletion, which the summary would count and the return leaves out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "dbase/dbase.h"
#include "dbase/numeric.h"
#include "ledger/ledger.h"
#include "reports/reports.h"
#include "tests/dbase/scratch_dir.h"
#include "tests/fixtures/ledger_records.h"
#include "tests/tools/vat_ledger.h"
#include "tools/vat_return.h"

namespace vat_test {
namespace {

// The summary's bytes in memory, on the plain stream (no prompts, no page breaks).
class MemoryTerminal : public reports::ReportTerminal, public reports::MemorySink {
 public:
  std::tm now() override { return fixtures::report_time(); }
  reports::ByteSink* open_area(const reports::ReportArea&, bool) override { return this; }
  bool close_area() override { return true; }
  int prompt_key() override { return '\r'; }
  int paper_pause_key() override { return '\r'; }
};

std::vector<std::string> lines_of(const std::string& bytes) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes.compare(i, 2, "\r\n") == 0) {
      lines.emplace_back();
      ++i;
    } else {
      lines.back() += bytes[i];
    }
  }
  return lines;
}

long long pence_at(const std::string& line, int col, int width) {
  const std::string text = line.substr(col, width);
  EXPECT_EQ(text.find('*'), std::string::npos) << line;
  return std::llround(std::strtod(text.c_str(), nullptr) * 100);
}

long long pence(double value) { return std::llround(tools::vat::rounded_pence(value) * 100); }

void expect_boxes_tie(int from, int to) {
  SCOPED_TRACE("periods " + std::to_string(from) + " to " + std::to_string(to));
  reports::ReportOptions o = reports::read_report_options();
  o.from_per = from;
  o.to_per = to;
  o.reptype = 2;
  MemoryTerminal terminal;
  {
    reports::Report rep(o, &terminal);
    reports::vat_summary(rep);
  }
  const std::vector<std::string> lines = lines_of(terminal.bytes);
  std::size_t label = 0;
  while (label < lines.size() && lines[label] != " Grand Totals") ++label;
  ASSERT_LT(label + 1, lines.size()) << terminal.bytes;
  const std::string& g = lines[label + 1];
  const long long vat_received = pence_at(g, 3, 9), vat_paid = pence_at(g, 22, 9), net_vat = pence_at(g, 42, 10);
  ASSERT_NE(vat_received, 0);  // a range with something in it

  const tools::vat::VatReturn r = tools::vat::work_out_return({from, to}, "20991231");
  EXPECT_EQ(pence(r.boxes[0]), vat_received);
  EXPECT_EQ(pence(r.boxes[2]), vat_received);
  EXPECT_EQ(pence(r.boxes[3]), vat_paid);
  EXPECT_EQ(pence(r.boxes[4]), std::llabs(net_vat));
  EXPECT_EQ(r.of(tools::vat::ExceptionKind::kMarkedForDeletion).size(), 0u);
}

class VatSummaryTie : public ::testing::Test {
 protected:
  void open(const std::string& setup_args) {
    ASSERT_EQ(std::system((kSetup + " " + setup_args + " books >/dev/null 2>&1").c_str()), 0);
    ASSERT_EQ(chdir("books"), 0);
    dbase::set_error_handler([this](int, const std::vector<std::string>&) { ++errors_; });
    ledger::open_ledger();
    ASSERT_EQ(errors_, 0);
  }
  void TearDown() override {
    ledger::close_ledger();
    dbase::set_error_handler(nullptr);
    EXPECT_EQ(errors_, 0);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  }
  testing_support::ScratchDir dir_;
  int errors_ = 0;
};

TEST_F(VatSummaryTie, OnTheDemoYear) {
  open("--demo");
  for (const auto& [from, to] : {std::pair{1, 3}, {4, 6}, {7, 9}, {10, 12}, {1, 12}}) expect_boxes_tie(from, to);
}

// n items of the VAT codes 0 to 9 over twelve periods, with amounts small enough that every
// total fits the summary's columns; one in twenty is a refund (negative amounts).
void append_generated_items(long n) {
  using namespace ledger;
  dbase::select_table(CASHB1);
  dbase::Table* table = dbase::table_object(CASHB1);
  ASSERT_NE(table, nullptr);
  const dbase::RecordLayout& layout = table->layout();
  std::vector<char> records(static_cast<std::size_t>(n) * layout.record_length, ' ');
  std::mt19937 rng(20270407);
  auto pick = [&rng](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  for (long i = 0; i < n; ++i) {
    char* r = records.data() + i * layout.record_length;
    auto put = [&](dbase::FieldHandle f, const std::string& text) {
      const dbase::FieldInfo& info = layout.fields[f.field];
      text.copy(r + info.offset, std::min<std::size_t>(text.size(), info.width));
    };
    auto num = [&](dbase::FieldHandle f, double v) {
      const dbase::FieldInfo& info = layout.fields[f.field];
      put(f, dbase::format_number(v, info.width, info.decimals));
    };
    const int period = pick(1, 12);
    char date[9];
    std::snprintf(date, sizeof date, "2025%02d%02d", period, pick(1, 28));
    const bool receipt = pick(0, 2) == 0;
    const double net = pick(1, 999) / 100.0 * (pick(0, 19) == 0 ? -1 : 1);
    const int code = pick(0, 9);
    const double vat = code == 0 ? 0 : dbase::round_half_even(net * 0.2, 2);
    put(CASHREF2, std::to_string(pick(0, 999999)));
    num(CB_NO, pick(1, 20));
    put(DATE, date);
    num(PERIOD, period);
    put(DETAILS, "Generated");
    num(VAT_CODE, code);
    num(NETRECD, receipt ? net : 0);
    num(VATRECD, receipt ? vat : 0);
    num(NETPAID, receipt ? 0 : net);
    num(VATPAID, receipt ? 0 : vat);
    num(NL_NO, pick(0, 999));
    num(BANK_REC, 0);
  }
  ASSERT_EQ(table->append_batch(records.data(), n, false), 0);
  ASSERT_EQ(dbase::reindex(), 0);
  ASSERT_EQ(dbase::flush(), 0);
}

TEST_F(VatSummaryTie, OnAHundredThousandGeneratedItems) {
  open("");
  append_generated_items(100000);
  dbase::select_table(ledger::CASHB1);
  ASSERT_EQ(dbase::record_count(), 100000);
  for (const auto& [from, to] : {std::pair{1, 3}, {4, 6}, {1, 12}}) expect_boxes_tie(from, to);
}

}  // namespace
}  // namespace vat_test
