// varnholt-vat's return as a user runs it: the nine boxes of small ledgers worked out here by
// hand, read back from its JSON field by field by a JSON parser; each kind of exception found
// where it is and nowhere else; the page; and its wrong arguments. That boxes 1, 4 and 5 are
// the VAT summary's is tested in vat_summary_tie_test.cpp.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/dbase/scratch_dir.h"
#include "tests/tools/vat_ledger.h"

namespace vat_test {
namespace {

using fixtures::CashItem;
using nlohmann::json;

// An item of code c in period p: net and VAT received, net and VAT paid.
CaseItem item(const char* ref, int code, int period, double nr, double vr, double np, double vp) {
  CaseItem c;
  c.item = CashItem{.ref = ref, .period = period, .details = "", .vat_code = code, .net_received = nr, .vat_received = vr,
                    .net_paid = np, .vat_paid = vp};
  return c;
}
CaseItem deleted(CaseItem c) {
  c.deleted = true;
  return c;
}

const char* const kBodyFields[] = {"periodKey",
                                   "vatDueSales",
                                   "vatDueAcquisitions",
                                   "totalVatDue",
                                   "vatReclaimedCurrPeriod",
                                   "netVatDue",
                                   "totalValueSalesExVAT",
                                   "totalValuePurchasesExVAT",
                                   "totalValueGoodsSuppliedExVAT",
                                   "totalAcquisitionsExVAT",
                                   "finalised"};

// The body's fields in HMRC's order with exactly their types: the key a string, the nine boxes
// numbers, finalised a boolean; the nine as `boxes`.
testing::AssertionResult read_body(const json& j, std::vector<double>* boxes) {
  if (!j.is_object()) return testing::AssertionFailure() << "not an object: " << j.dump();
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  // nlohmann's json keeps its keys sorted; the order is checked on the text below.
  if (keys.size() != std::size(kBodyFields) && !(keys.size() == std::size(kBodyFields) + 1 && j.contains("exceptions")))
    return testing::AssertionFailure() << "fields: " << j.dump();
  if (!j.at("periodKey").is_string()) return testing::AssertionFailure() << "periodKey is not a string";
  if (!j.at("finalised").is_boolean()) return testing::AssertionFailure() << "finalised is not a boolean";
  boxes->clear();
  for (int b = 1; b <= 9; ++b) {
    const json& v = j.at(kBodyFields[b]);
    if (!v.is_number()) return testing::AssertionFailure() << kBodyFields[b] << " is not a number";
    boxes->push_back(v.get<double>());
  }
  return testing::AssertionSuccess();
}

// The fields stand in the text in HMRC's order.
void expect_field_order(const std::string& text) {
  std::size_t at = 0;
  for (const char* field : kBodyFields) {
    const std::size_t found = text.find(std::string("\"") + field + "\":");
    ASSERT_NE(found, std::string::npos) << field;
    EXPECT_GT(found, at) << field << " out of order in\n" << text;
    at = found;
  }
}

struct BoxCase {
  const char* name;
  std::vector<CaseItem> items;
  const char* periods;
  double boxes[9];  // worked out by hand
};
void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }

class VatBoxes : public ::testing::TestWithParam<BoxCase> {
 protected:
  testing_support::ScratchDir dir_;
};

// Rates: VAT1 and VAT5 20, VAT3 5, VAT9 12.5.
const BoxCase kBoxCases[] = {
    {"SalesAndPurchasesOfTheQuarterOnly",
     {item("S1", 5, 1, 100, 20, 0, 0), item("P1", 1, 2, 0, 0, 50, 10), item("S2", 5, 3, 40, 8, 0, 0),
      item("LATER", 5, 4, 1000, 200, 0, 0), item("EARLY", 1, 0, 0, 0, 300, 60)},
     "1-3",
     {28.00, 0, 28.00, 10.00, 18.00, 140, 50, 0, 0}},
    {"RefundsAreNegativeNetsAndVat",
     {item("S1", 5, 1, 200, 40, 0, 0), item("R1", 5, 1, -50, -10, 0, 0), item("R2", 1, 2, 0, 0, -30, -6)},
     "1-3",
     {30.00, 0, 30.00, -6.00, 36.00, 150, -30, 0, 0}},
    {"CodeZeroIsOutsideBoxesSixAndSeven",
     {item("O1", 0, 1, 500, 0, 0, 0), item("O2", 0, 1, 0, 0, 80, 0), item("S1", 5, 1, 10, 2, 0, 0)},
     "1-3",
     {2.00, 0, 2.00, 0, 2.00, 10, 0, 0, 0}},
    {"CodeNineAtItsSpecialRateIsAReclaim",
     {item("X1", 9, 2, 0, 0, 80, 10), item("S1", 3, 2, 20, 1, 0, 0)},
     "2-2",
     {1.00, 0, 1.00, 10.00, 9.00, 20, 80, 0, 0}},
    {"PenceDropFromBoxesSixAndSevenTowardsZero",
     {item("S1", 5, 1, 10.99, 2.20, 0, 0), item("S2", 5, 1, 10.99, 2.20, 0, 0), item("R1", 1, 1, 0, 0, -12.99, -2.60)},
     "1-1",
     {4.40, 0, 4.40, -2.60, 7.00, 21, -12, 0, 0}},
    {"AnItemMarkedForDeletionIsLeftOut",
     {deleted(item("D1", 5, 1, 100, 20, 0, 0)), item("S1", 5, 1, 10, 2, 0, 0)},
     "1-3",
     {2.00, 0, 2.00, 0, 2.00, 10, 0, 0, 0}},
    {"NoItemInThePeriods", {item("S1", 5, 5, 10, 2, 0, 0)}, "1-3", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
};

TEST_P(VatBoxes, AreTheSumsWorkedOutByHand) {
  const BoxCase& c = GetParam();
  ASSERT_TRUE(make_vat_ledger("books", c.items));
  const ToolRun r = run_vat(std::string("books --periods ") + c.periods + " --json --period-key 26A1");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const json j = json::parse(r.out);
  std::vector<double> boxes;
  ASSERT_TRUE(read_body(j, &boxes));
  expect_field_order(r.out);
  EXPECT_EQ(j.at("periodKey"), "26A1");
  EXPECT_EQ(j.at("finalised"), false);
  EXPECT_FALSE(j.contains("exceptions"));
  for (int b = 0; b < 9; ++b) EXPECT_DOUBLE_EQ(boxes[b], c.boxes[b]) << "box " << b + 1;
}

INSTANTIATE_TEST_SUITE_P(Ledgers, VatBoxes, ::testing::ValuesIn(kBoxCases),
                         [](const testing::TestParamInfo<BoxCase>& i) { return std::string(i.param.name); });

// One item of each kind (and items just inside the tolerance), rates VAT5 20.
std::vector<CaseItem> one_of_each_kind() {
  std::vector<CaseItem> items = {
      item("SCOPE", 0, 1, 100, 5, 0, 0),      // 1: VAT on code 0
      item("RATE", 5, 1, 100, 17.5, 0, 0),    // 2: 17.50 is not 20.00
      item("BOTH", 0, 1, 10, 0, 5, 0),        // 3: received and paid
      item("NODATE", 0, 1, 10, 0, 0, 0),      // 4: blank
      item("BADDAY", 0, 1, 10, 0, 0, 0),      // 5: 31 February
      item("LATER", 0, 1, 10, 0, 0, 0),       // 6: after today
      item("TWICE", 0, 1, 0, 0, 12.34, 0),    // 7
      item("TWICE", 0, 1, 0, 0, 12.34, 0),    // 8: the same as 7
      item("NOVAT", 5, 1, 100, 0, 0, 0),      // 9: a positive net at 20 without VAT
      deleted(item("GONE", 0, 1, 1, 0, 0, 0)),  // 10
      item("NEAR", 5, 1, 10.01, 2.01, 0, 0),  // 11: 2.002, within a penny
      item("PENNY", 5, 1, 100, 20.01, 0, 0),  // 12: exactly a penny off: not more
      item("OFF", 5, 1, 0, 0, 100, 20.02),    // 13: 2: more than a penny off
      item("TWICE", 0, 2, 0, 0, 12.34, 0),    // 14: another period: not the same item
      item("OUT", 0, 5, 10, 3, 10, 0),        // 15: outside the periods: nothing
  };
  items[3].item.date = "";
  items[4].item.date = "20260231";
  items[5].item.date = "20991231";
  items[13].item.date = "20260116";
  return items;
}

TEST(VatExceptions, EachKindIsFoundWhereItIsAndNowhereElse) {
  testing_support::ScratchDir dir;
  ASSERT_TRUE(make_vat_ledger("books", one_of_each_kind()));
  const ToolRun r = run_vat("books --periods 1-3 --json --exceptions");
  ASSERT_EQ(r.status, 0) << r.err;
  const json j = json::parse(r.out);
  ASSERT_TRUE(j.contains("exceptions"));
  const json& e = j.at("exceptions");
  const struct {
    const char* kind;
    std::vector<long> records;
  } kExpected[] = {
      {"vatOutsideScope", {1}}, {"vatNotAtRate", {2, 13}}, {"receivedAndPaid", {3}}, {"badDate", {4, 5, 6}},
      {"possibleDuplicate", {8}}, {"noVatAtRate", {9}}, {"markedForDeletion", {10}},
  };
  ASSERT_EQ(e.at("counts").size(), std::size(kExpected));
  std::size_t listed = 0;
  for (const auto& k : kExpected) {
    SCOPED_TRACE(k.kind);
    EXPECT_EQ(e.at("counts").at(k.kind), k.records.size());
    std::vector<long> found;
    for (const json& x : e.at("items"))
      if (x.at("kind") == k.kind) found.push_back(x.at("record").get<long>());
    EXPECT_EQ(found, k.records);
    listed += found.size();
  }
  EXPECT_EQ(e.at("items").size(), listed);
  // What an item shows: its reference, date, cash book, code, amounts and why.
  const json& first = e.at("items").at(0);
  EXPECT_EQ(first.at("reference"), "SCOPE");
  EXPECT_EQ(first.at("date"), "20260115");
  EXPECT_EQ(first.at("cashBook"), 1);
  EXPECT_EQ(first.at("vatCode"), 0);
  EXPECT_DOUBLE_EQ(first.at("netReceived").get<double>(), 100);
  EXPECT_DOUBLE_EQ(first.at("vatReceived").get<double>(), 5);
  EXPECT_EQ(first.at("why"), "VAT received 5.00 on code 0");
  for (const json& x : e.at("items"))
    if (x.at("kind") == "possibleDuplicate") {
      EXPECT_EQ(x.at("why"), "the same as record 7");
    }
  // The deleted item is out of the boxes; the others are in.
  EXPECT_DOUBLE_EQ(j.at("vatDueSales").get<double>(), 5 + 17.5 + 2.01 + 20.01);
}

TEST(VatExceptions, TheDemoYearHasNone) {
  testing_support::ScratchDir dir;
  ASSERT_EQ(std::system((kSetup + " --demo books >/dev/null 2>&1").c_str()), 0);
  for (const char* periods : {"1-3", "4-6", "1-12"}) {
    SCOPED_TRACE(periods);
    const ToolRun r = run_vat(std::string("books --json --exceptions --periods ") + periods);
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = json::parse(r.out);
    EXPECT_EQ(j.at("exceptions").at("items").size(), 0u) << j.at("exceptions").dump(1);
    for (const auto& [kind, count] : j.at("exceptions").at("counts").items()) EXPECT_EQ(count, 0) << kind;
  }
}

TEST(VatPage, ShowsTheBoxesTheDirectionAndEveryKindsCount) {
  testing_support::ScratchDir dir;
  ASSERT_TRUE(make_vat_ledger("books", {item("S1", 5, 1, 100, 20, 0, 0), item("P1", 1, 1, 0, 0, 300, 60),
                                        item("SCOPE", 0, 1, 100, 5, 0, 0)}));
  const ToolRun r = run_vat("books --periods 1-3 --period-key 26A1");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string& page = r.out;
  // Worked out by hand from the layout: box amounts 16 wide from column 62, the exceptions'
  // amounts 10, 9, 10, 9 wide from column 30.
  for (const char* text :
       {"                 VAT Return\r\n From Period  1      To Period  3        Period key 26A1\r\n \r\n",
        "\r\n  1  VAT due in the period on sales and other outputs                    25.00\r\n",
        "\r\n  4  VAT reclaimed in the period on purchases and other                  60.00\r\n",
        "\r\n  5  Net VAT to pay to HMRC or reclaim (the difference                   35.00\r\n"
        "     between boxes 3 and 4)\r\n"
        "     Box 5 is to reclaim\r\n",
        "\r\n  6  Total value of sales and all other outputs excluding               100.00\r\n",
        "\r\n  7  Total value of purchases and all other inputs                      300.00\r\n",
        "\r\n Not filed: shown only (--file records it and locks the periods)\r\n",
        "\r\n Exceptions to check before filing\r\n"
        "  Record Ref    Date     CB V   Net recd Vat recd  Net paid Vat paid\r\n"
        "       1 VAT on an item of code 0 (outside the scope carries no VAT)\r\n"
        "       3 SCOPE  15/01/26  1 0     100.00     5.00      0.00     0.00\r\n"
        "         VAT received 5.00 on code 0\r\n"
        "       0 VAT more than 0.01 from net x the rate of its code\r\n",
        "\r\n       0 marked for deletion (left out of the boxes)"})
    EXPECT_NE(page.find(text), std::string::npos) << "no\n" << text << "\nin\n" << page;
  EXPECT_EQ(page.find('\f'), std::string::npos);  // the plain stream: no page breaks
}

TEST(VatArguments, WrongOnesAreStatusTwoAndReadNothing) {
  testing_support::ScratchDir dir;
  ASSERT_EQ(std::system((kSetup + " --demo books >/dev/null 2>&1").c_str()), 0);
  const struct {
    const char* args;
    const char* said;
  } kCases[] = {
      {"books", "give --periods FROM-TO"},
      {"--periods 1-3", "DIR is required"},
      {"books --periods 1-100", "--periods: takes FROM-TO, 0 to 99"},
      {"books --periods 4-1", "--periods 4-1: the first period is after the last"},
      {"books --periods 1-3 --period-key 12345", "--period-key takes 1 to 4 letters, digits or #"},
      {"books --periods 1-3 --period-key 'a b'", "--period-key takes"},
      {"books --periods 1-3 --json --print", "--json and --print"},
      {"books --periods 1-3 --exceptions", "--exceptions goes with --json"},
      {"books --periods 1-3 --accept-exceptions", "--accept-exceptions goes with --file"},
      {"books --list --periods 1-3", "--periods goes with"},
      {"books --list --file", "give one of --file, --list and --unlock"},
      {"books --unlock 1-3 --file", "give one of"},
      {"books --unlock 1", "--unlock: takes FROM-TO"},
      {"books --periods 1-3 --colour", "--colour"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args);
    const ToolRun r = run_vat(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("varnholt-vat: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists("books/VATRET.DBF"));
}

TEST(VatArguments, AMissingLedgerOrAnOutputThatFailsIsStatusOne) {
  testing_support::ScratchDir dir;
  std::filesystem::create_directory("empty");
  ToolRun r = run_vat("empty --periods 1-3");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("varnholt-vat: Error Number:    120"), std::string::npos) << r.err;
  ASSERT_EQ(std::system((kSetup + " --demo books >/dev/null 2>&1").c_str()), 0);
  const int status = std::system((kVat + " books --periods 1-3 >/dev/full 2>vat.err").c_str());
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(slurp("vat.err").find("varnholt-vat: cannot write standard output: No space left on device"),
            std::string::npos);
}

TEST(VatPrint, ThePageGoesThroughThePrinterStreamLikeTheReports) {
  testing_support::ScratchDir dir;
  ASSERT_TRUE(make_vat_ledger("books", {item("S1", 5, 1, 100, 20, 0, 0)}));
  const ToolRun shown = run_vat("books --periods 1-3");
  const ToolRun printed = run_vat("books --periods 1-3 --print", "VARNHOLT_PRINTER=" + dir.file("printer.txt"));
  ASSERT_EQ(printed.status, 0) << printed.err;
  EXPECT_EQ(printed.out, "");
  const std::string bytes = slurp("printer.txt");
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.back(), '\f');  // the printer's eject at the end
  EXPECT_GT(std::count(bytes.begin(), bytes.end(), '\f'), 1);  // PAGE 23 breaks the page
  // The same lines as on standard output but for the header's time: a page break is a form
  // feed between two of them.
  std::string lines = bytes;
  std::erase(lines, '\f');
  const std::size_t from = shown.out.find(" VAT Return");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(lines.find(" VAT Return"), std::string::npos);
  EXPECT_EQ(lines.substr(lines.find(" VAT Return")), shown.out.substr(from));

  const ToolRun failed = run_vat("books --periods 1-3 --print", "VARNHOLT_PRINTER=/no/such/folder/printer");
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("varnholt-vat: cannot print to /no/such/folder/printer"), std::string::npos) << failed.err;
}

}  // namespace
}  // namespace vat_test
