// The reports agree with each other and with sums worked out here in whole pence, on the demo
// ledger and on a generated ledger of a hundred thousand items: the trial balance's two
// totals are equal (and are what the balances add up to), and the VAT summary's lines and
// grand totals are the VAT analysis's sub-totals and grand totals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "dbase/dbase.h"
#include "dbase/numeric.h"
#include "ledger/ledger.h"
#include "tests/reports/report_fixture.h"

namespace report_test {
namespace {

using namespace ledger;

// The lines of a report's bytes, control bytes other than CR LF dropped.
std::vector<std::string> lines_of(const std::string& bytes) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes.compare(i, 2, "\r\n") == 0) {
      lines.emplace_back();
      ++i;
    } else if (static_cast<unsigned char>(bytes[i]) >= 0x20) {
      lines.back() += bytes[i];
    }
  }
  return lines;
}

// The amount written at columns col .. col + width - 1 of line, in pence; fails on asterisks.
long long pence_at(const std::string& line, int col, int width) {
  const std::string text = line.size() >= static_cast<std::size_t>(col) ? line.substr(col, width) : "";
  EXPECT_EQ(text.find('*'), std::string::npos) << "too wide for its column: |" << line << "|";
  EXPECT_NE(text.find('.'), std::string::npos) << "no amount at column " << col << ": |" << line << "|";
  return std::llround(std::strtod(text.c_str(), nullptr) * 100);
}

std::string run_plain(reports::ReportFunction report, int from_per = 1, int to_per = 12) {
  reports::ReportOptions o = printer_options();
  o.reptype = 2;  // the plain stream: no page breaks, no prompts
  o.from_per = from_per;
  o.to_per = to_per;
  FakeTerminal terminal;
  return run_report(report, o, &terminal);
}

struct Pence {
  long long net_received = 0, vat_received = 0, net_paid = 0, vat_paid = 0;
};

// Every CASHB1 record, in record-number order, summed in pence by nominal account, by cash
// book, and by VAT code over the periods given.
struct Sums {
  std::map<long, Pence> nominal, cash_book, vat_code;
  Pence all;
};

Sums sums_of_the_cash_book(int from_per, int to_per) {
  Sums s;
  dbase::select_table(CASHB1);
  dbase::select_index(-1);
  for (long r = 1; r <= dbase::record_count(); ++r) {
    (void)dbase::go_record(r);
    Pence p;
    p.net_received = std::llround(dbase::field_number(NETRECD) * 100);
    p.vat_received = std::llround(dbase::field_number(VATRECD) * 100);
    p.net_paid = std::llround(dbase::field_number(NETPAID) * 100);
    p.vat_paid = std::llround(dbase::field_number(VATPAID) * 100);
    for (Pence* into : {&s.nominal[dbase::field_integer(NL_NO)], &s.cash_book[dbase::field_integer(CB_NO)], &s.all}) {
      into->net_received += p.net_received;
      into->vat_received += p.vat_received;
      into->net_paid += p.net_paid;
      into->vat_paid += p.vat_paid;
    }
    const long period = dbase::field_integer(PERIOD);
    if (period < from_per || period > to_per) continue;
    Pence& code = s.vat_code[dbase::field_integer(VAT_CODE)];
    code.net_received += p.net_received;
    code.vat_received += p.vat_received;
    code.net_paid += p.net_paid;
    code.vat_paid += p.vat_paid;
  }
  return s;
}

void expect_trial_balance_agrees() {
  const Sums s = sums_of_the_cash_book(1, 12);
  long long debit = s.all.vat_paid, credit = s.all.vat_received;
  for (const auto& [number, p] : s.nominal) {
    const long long b = p.net_paid - p.net_received;
    (b > 0 ? debit : credit) += std::llabs(b);
  }
  for (const auto& [number, p] : s.cash_book) {
    const long long b = p.net_received + p.vat_received - p.net_paid - p.vat_paid;
    (b > 0 ? debit : credit) += std::llabs(b);
  }
  ASSERT_EQ(debit, credit) << "the sums worked out here";
  const std::vector<std::string> lines = lines_of(run_plain(reports::trial_balance));
  ASSERT_GE(lines.size(), 3u);
  const std::string& totals = lines[lines.size() - 2];
  ASSERT_EQ(totals.substr(0, 7), " Totals") << totals;
  EXPECT_EQ(pence_at(totals, 22, 10), debit) << totals;
  EXPECT_EQ(pence_at(totals, 32, 10), credit) << totals;
  // A line for every nominal account and every cash book, named or not.
  std::size_t accounts = 0;
  for (const std::string& line : lines)
    if ((line.size() >= 4 && std::isdigit(static_cast<unsigned char>(line[3]))) || line.rfind("  Not found", 0) == 0)
      ++accounts;
  EXPECT_EQ(accounts, s.nominal.size() + s.cash_book.size());
}

void expect_vat_reports_agree(int from_per, int to_per) {
  SCOPED_TRACE("periods " + std::to_string(from_per) + " to " + std::to_string(to_per));
  const Sums s = sums_of_the_cash_book(from_per, to_per);
  // The VAT analysis: the line after the first of each pair of sub-total rules is a sub-total;
  // the grand totals follow "Grand Totals".
  const std::vector<std::string> analysis = lines_of(run_plain(reports::vat_analysis, from_per, to_per));
  const std::string kSumRule = std::string(41, ' ') + "-------- --------- -------- ----------";
  std::vector<Pence> sub_totals;
  Pence grand;
  for (std::size_t i = 0; i + 2 < analysis.size(); ++i) {
    if (analysis[i] == kSumRule && analysis[i + 2] == kSumRule) {
      const std::string& l = analysis[i + 1];
      sub_totals.push_back({pence_at(l, 49, 10), pence_at(l, 40, 9), pence_at(l, 69, 10), pence_at(l, 59, 9)});
      i += 2;
    } else if (analysis[i].rfind(" Grand Totals", 0) == 0) {
      const std::string& l = analysis[i];
      grand = {pence_at(l, 49, 10), pence_at(l, 40, 9), pence_at(l, 69, 10), pence_at(l, 59, 9)};
    }
  }
  // The VAT summary: a line per code after the two heading lines, then the rule, the label
  // and the grand totals on the row below it.
  const std::vector<std::string> summary = lines_of(run_plain(reports::vat_summary, from_per, to_per));
  std::vector<std::pair<long, Pence>> codes;
  std::size_t i = 6;  // after the header's first line end, its two lines, the range and the headings
  for (; i < summary.size() && summary[i].size() > 1 && std::isdigit(static_cast<unsigned char>(summary[i][1])); ++i) {
    const std::string& l = summary[i];
    const Pence p{pence_at(l, 12, 10), pence_at(l, 3, 9), pence_at(l, 31, 10), pence_at(l, 22, 9)};
    EXPECT_EQ(pence_at(l, 43, 9), p.vat_received - p.vat_paid) << l;
    EXPECT_EQ(pence_at(l, 53, 10), p.net_received - p.net_paid) << l;
    codes.emplace_back(summary[i][1] - '0', p);
  }
  ASSERT_LT(i + 2, summary.size());
  ASSERT_EQ(summary[i + 1], " Grand Totals");
  const std::string& g = summary[i + 2];
  const Pence summary_grand{pence_at(g, 12, 10), pence_at(g, 3, 9), pence_at(g, 31, 10), pence_at(g, 22, 9)};

  ASSERT_EQ(codes.size(), s.vat_code.size());
  ASSERT_EQ(sub_totals.size(), s.vat_code.size());
  Pence added;
  std::size_t k = 0;
  for (const auto& [code, expected] : s.vat_code) {
    SCOPED_TRACE("VAT code " + std::to_string(code));
    EXPECT_EQ(codes[k].first, code);
    for (const Pence* p : {&codes[k].second, &sub_totals[k]}) {
      EXPECT_EQ(p->net_received, expected.net_received);
      EXPECT_EQ(p->vat_received, expected.vat_received);
      EXPECT_EQ(p->net_paid, expected.net_paid);
      EXPECT_EQ(p->vat_paid, expected.vat_paid);
    }
    added.net_received += sub_totals[k].net_received;
    added.vat_received += sub_totals[k].vat_received;
    added.net_paid += sub_totals[k].net_paid;
    added.vat_paid += sub_totals[k].vat_paid;
    ++k;
  }
  for (const Pence* p : {static_cast<const Pence*>(&grand), &summary_grand}) {
    EXPECT_EQ(p->net_received, added.net_received);
    EXPECT_EQ(p->vat_received, added.vat_received);
    EXPECT_EQ(p->net_paid, added.net_paid);
    EXPECT_EQ(p->vat_paid, added.vat_paid);
  }
  EXPECT_EQ(pence_at(g, 42, 10), summary_grand.vat_received - summary_grand.vat_paid) << g;
  EXPECT_EQ(pence_at(g, 53, 10), summary_grand.net_received - summary_grand.net_paid) << g;
}

TEST(ReportAgreement, TheDemoLedger) {
  testing_support::ScratchDir dir;
  const std::string setup = std::string(VARNHOLT_BINARY_DIR) + "/tools/varnholt-setup --demo demo >/dev/null 2>&1";
  ASSERT_EQ(std::system(setup.c_str()), 0);
  ASSERT_EQ(chdir("demo"), 0);
  int errors = 0;
  dbase::set_error_handler([&errors](int, const std::vector<std::string>&) { ++errors; });
  open_ledger();
  ASSERT_EQ(errors, 0);
  expect_trial_balance_agrees();
  expect_vat_reports_agree(1, 12);
  expect_vat_reports_agree(4, 6);
  close_ledger();
  dbase::set_error_handler(nullptr);
  EXPECT_EQ(errors, 0);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
}

// n items of a thousand nominal accounts, twenty cash books, VAT codes 0 to 9 and twelve
// periods, with amounts small enough that every total fits its column; one in twenty is a
// refund (a negative amount).
void append_generated_items(long n) {
  dbase::select_table(CASHB1);
  dbase::Table* table = dbase::table_object(CASHB1);
  ASSERT_NE(table, nullptr);
  const dbase::RecordLayout& layout = table->layout();
  std::vector<char> records(static_cast<std::size_t>(n) * layout.record_length, ' ');
  std::mt19937 rng(20260201);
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
    char ref[8];
    std::snprintf(ref, sizeof ref, "%06d", pick(0, 999999));
    const int period = pick(1, 12);
    char date[9];
    std::snprintf(date, sizeof date, "2025%02d%02d", period, pick(1, 28));
    const bool receipt = pick(0, 2) == 0;
    const double net = pick(1, 999) / 100.0 * (pick(0, 19) == 0 ? -1 : 1);
    const int code = pick(0, 9);
    const double vat = code == 0 ? 0 : dbase::round_half_even(net * 0.175, 2);
    put(CASHREF2, ref);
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

TEST(ReportAgreement, AHundredThousandItems) {
  FixtureLedger ledger({}, {{"Bank Account", 1, 0}, {"Sales", 0, 100}});
  ASSERT_TRUE(ledger.ok());
  append_generated_items(100000);
  dbase::select_table(CASHB1);
  ASSERT_EQ(dbase::record_count(), 100000);
  expect_trial_balance_agrees();
  expect_vat_reports_agree(1, 12);
  expect_vat_reports_agree(5, 5);
  EXPECT_EQ(ledger.errors(), 0);
}

}  // namespace
}  // namespace report_test
