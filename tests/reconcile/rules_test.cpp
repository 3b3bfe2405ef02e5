// --rules and --add: the lines without an item that a rule covers, listed, then added as items
// cleared in the period, checked field by field (through python3-dbf) against the gross entry
// form's own arithmetic on the same amounts; a malformed rule stops the tool.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "entry/vat.h"
#include "tests/dbase/scratch_dir.h"
#include "tests/reconcile/reconcile_ledger.h"

namespace reconcile_test {
namespace {

const std::vector<double> kRates = {17.5, 0, 0, 0, 20.0, 0, 0, 0, 0};  // VAT1 17.50, VAT5 20.00

const char* const kStatement =
    "Date,Description,Reference,Amount\n"
    "05/01/2026,Cheque,100234,-45.00\n"
    "06/01/2026,BANK CHARGES JAN,,-3.50\n"
    "07/01/2026,Card takings,T77,369.87\n"
    "08/01/2026,Stationery shop,,-10.00\n"
    "09/01/2026,Who knows,,-1.00\n";
const char* const kRules =
    "Pattern,Nominal,VAT code,Details\n"
    "charges,400,0,Bank charges\n"
    "takings,200,5,\n"
    "station,300,1,Office supplies\n";

// The record python3-dbf should read for an item of the gross form's split of `pence`.
std::string expected_row(const std::string& ref, const char* date, const std::string& details, int code, int nominal,
                         long long pence) {
  const double gross = static_cast<double>(pence < 0 ? -pence : pence) / 100.0;
  const entry::WorkedAmounts w = entry::split_gross_amounts(pence > 0 ? gross : 0, pence < 0 ? gross : 0,
                                                            entry::vat_rate(code));
  char row[256];
  std::snprintf(row, sizeof row, "%s|1|%s|4|%s|%d|%.2f|%.2f|%.2f|%.2f|%d|4|False", ref.c_str(), date, details.c_str(),
                code, w.net_received.value_or(0), w.vat_received.value_or(0), w.net_paid.value_or(0),
                w.vat_paid.value_or(0), nominal);
  return row;
}

class Rules : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(make_ledger({{.ref = "100234", .date = "20260105", .details = "Cheque", .net_paid = 45.00}}, kRates));
    write_text("s.csv", kStatement);
    write_text("rules.csv", kRules);
    entry::VatRates rates{};
    for (int i = 0; i < 9; ++i) rates[i] = kRates[i];
    entry::set_vat_rates(rates);
  }
  testing_support::ScratchDir dir_;
};

TEST_F(Rules, WithoutAddTheItemsAreListedAndNothingIsWritten) {
  const auto before = folder_files();
  const ToolRun r = run_reconcile(". --cash-book 1 --statement s.csv --rules rules.csv --json");
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j["additions"].size(), 3u);
  EXPECT_EQ(j["added"], 0);
  // 369.87 at 20: 308.22 + 61.65, which add up to the gross to the penny.
  const nlohmann::json& takings = j["additions"][1];
  EXPECT_EQ(takings["line"], 4);
  EXPECT_EQ(takings["rule_line"], 3);
  EXPECT_EQ(takings["net_received"], "308.22");
  EXPECT_EQ(takings["vat_received"], "61.65");
  EXPECT_EQ(j["additions"][2]["net_paid"], "8.51");
  EXPECT_EQ(j["additions"][2]["vat_paid"], "1.49");
  EXPECT_EQ(folder_files(), before);
  const ToolRun text = run_reconcile(". --cash-book 1 --statement s.csv --rules rules.csv");
  EXPECT_NE(text.out.find("Items the rules would add (--add adds them) (3)"), std::string::npos) << text.out;
}

TEST_F(Rules, AddedItemsAreTheGrossFormsSplitClearedInThePeriod) {
  const ToolRun r = run_reconcile(". --cash-book 1 --statement s.csv --rules rules.csv --add --apply --period 4");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Marked 1 items cleared in period 4 and added 3."), std::string::npos) << r.out;
  bool skip = false;
  const std::vector<std::string> rows = dbf_cash_book(&skip);
  if (skip) GTEST_SKIP() << "python3-dbf missing";
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], "100234|1|20260105|1|Cheque|0|0.00|0.00|45.00|0.00|100|4|False");
  EXPECT_EQ(rows[1], expected_row("", "20260106", "Bank charges", 0, 400, -350));
  EXPECT_EQ(rows[2], expected_row("T77", "20260107", "Card takings", 5, 200, 36987));
  EXPECT_EQ(rows[3], expected_row("", "20260108", "Office supplies", 1, 300, -1000));
  // The same amounts written out, so that the arithmetic is not only compared with itself.
  EXPECT_EQ(rows[2], "T77|1|20260107|4|Card takings|5|308.22|61.65|0.00|0.00|200|4|False");
  // A second run: the lines are those of items cleared now, and nothing more is added.
  const auto after = folder_files();
  const ToolRun again = run_reconcile(". --cash-book 1 --statement s.csv --rules rules.csv --add --apply --period 4 --json");
  const nlohmann::json j = nlohmann::json::parse(again.out);
  EXPECT_EQ(j["additions"].size(), 0u);
  EXPECT_EQ(j["already_cleared"].size(), 4u);
  EXPECT_EQ(j["unmatched_lines"].size(), 1u);
  EXPECT_EQ(folder_files(), after);
}

// A filed return locks its periods: items are not added to them (the VAT figures would change),
// while marking the matched items cleared in that period still may be done.
TEST_F(Rules, NothingIsAddedToAPeriodOfALockedVatReturn) {
  const std::string file_return = std::string(VARNHOLT_BINARY_DIR) +
                                  "/tools/varnholt-vat . --periods 4-4 --file --accept-exceptions >vat.out 2>vat.err";
  ASSERT_EQ(std::system(file_return.c_str()), 0);
  const auto before = folder_files();
  const ToolRun r = run_reconcile(". --cash-book 1 --statement s.csv --rules rules.csv --add --apply --period 4");
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("Period 4 is in the VAT return filed"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("(periods 4 to 4); nothing was written"), std::string::npos) << r.err;
  EXPECT_EQ(folder_files(), before);
  const ToolRun mark = run_reconcile(". --cash-book 1 --statement s.csv --apply --period 4");
  EXPECT_EQ(mark.status, 0) << mark.err;
  EXPECT_NE(folder_files(), before) << "the matched cheque is marked cleared";
}

TEST_F(Rules, AMalformedRuleStopsTheTool) {
  const struct {
    const char* text;
    const char* said;
  } kCases[] = {
      {"pattern,nominal,vat_code\ncharges,400,0\ntakings,2000,5\n",
       "varnholt-reconcile: bad.csv:3: the nominal account \"2000\" is not 0 to 999; nothing was written\n"},
      {"pattern,nominal,vat_code\ncharges,400,x\n",
       "varnholt-reconcile: bad.csv:2: the VAT code \"x\" is not 0 to 9; nothing was written\n"},
      {"pattern,account\n", "varnholt-reconcile: bad.csv:1: the header row needs the columns pattern, nominal and "
                            "vat_code; nothing was written\n"},
  };
  const auto before = folder_files();
  for (const auto& c : kCases) {
    write_text("bad.csv", c.text);
    const ToolRun r = run_reconcile(". --cash-book 1 --statement s.csv --rules bad.csv --add --apply --period 4");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.said);
    std::remove("bad.csv");
  }
  EXPECT_EQ(folder_files(), before);
}

}  // namespace
}  // namespace reconcile_test
