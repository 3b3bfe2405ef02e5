// varnholt-export run as a user runs it: its CSV and journal bytes on a small ledger of
// awkward names and amounts, the choice of periods and cash books, the file it writes with
// -o; LibreOffice Calc reading the CSV back as numbers and dates; and hledger and ledger
// reading the journal to the same balances as our trial balance and cash-book summary.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "dbase/dbase.h"
#include "ledger/ledger.h"
#include "tests/dbase/scratch_dir.h"
#include "reports/report.h"
#include "reports/trial_balance_groups.h"
#include "tools/tool_conventions.h"
#include "tests/fixtures/ledger_records.h"
#include "tests/tools/tool_process.h"

namespace {

namespace fs = std::filesystem;

const std::string kBin = std::string(VARNHOLT_BINARY_DIR) + "/tools/";

using tool_process::Ran;
using tool_process::slurp;
constexpr auto run = &tool_process::run_command_line;

bool have(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Cash book 2's items come first in the file, so that CBA3's order shows; one item is marked
// deleted; names have commas, quotes and code page 437 letters (0x82 e acute, 0x94 o umlaut,
// 0x9C the pound sign).
void make_fixture_ledger(const std::string& dir) {
  ASSERT_EQ(std::system((kBin + "varnholt-setup " + dir + " >/dev/null").c_str()), 0);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  ledger::open_ledger();
  ASSERT_EQ(fixtures::append_name("Bank, \"Main\"", 1, 0), 0);
  ASSERT_EQ(fixtures::append_name("Caf\x82 K\x94ln", 2, 0), 0);
  ASSERT_EQ(fixtures::append_name("Sales", 0, 100), 0);
  ASSERT_EQ(fixtures::append_name("Rent; \"office\"", 0, 200), 0);
  using fixtures::CashItem;
  const CashItem items[] = {
      {"P1", 2, "20260203", 2, "Coffee \x9C""3", 1, 0, 0, 2.50, 0.50, 200, 0},
      {"R1", 1, "20260115", 1, "Joinery, \"oak\"", 1, 100.00, 20.00, 0, 0, 100, 1},
      {"R2", 1, "", 3, "No date", 0, 0, 0, 0, 0, 100, 0},
      {"X1", 1, "20260120", 1, "Deleted one", 0, 9.99, 0, 0, 0, 100, 0},
      {"C1", 1, "20260301", 3, "Refund (credit)", 2, -12.34, -2.47, 0, 0, 100, 3},
      {"P2", 2, "20260305", 3, "Rent", 0, 0, 0, 450.00, 0, 200, 0},
      {"P3", 1, "20260310", 3, "*Odd start", 1, 0, 0, 0.10, 0.02, 200, 0},
  };
  for (const CashItem& item : items) ASSERT_EQ(fixtures::append_item(item), 0);
  ASSERT_EQ(dbase::go_record(4), 0);
  ASSERT_EQ(dbase::mark_deleted(), 0);
  ledger::close_ledger();
  ASSERT_EQ(chdir(".."), 0);
}

class Export : public ::testing::Test {
 protected:
  void SetUp() override { make_fixture_ledger("books"); }
  testing_support::ScratchDir dir_;
};

const char kFixtureCsv[] =
    "record,reference,cash_book,cash_book_name,date,period,details,nominal,nominal_name,vat_code,"
    "net_received,vat_received,net_paid,vat_paid,gross,cleared_period\r\n"
    "2,R1,1,\"Bank, \"\"Main\"\"\",2026-01-15,1,\"Joinery, \"\"oak\"\"\",100,Sales,1,100.00,20.00,0.00,0.00,120.00,1\r\n"
    "3,R2,1,\"Bank, \"\"Main\"\"\",,3,No date,100,Sales,0,0.00,0.00,0.00,0.00,0.00,\r\n"
    "5,C1,1,\"Bank, \"\"Main\"\"\",2026-03-01,3,Refund (credit),100,Sales,2,-12.34,-2.47,0.00,0.00,-14.81,3\r\n"
    "7,P3,1,\"Bank, \"\"Main\"\"\",2026-03-10,3,*Odd start,200,\"Rent; \"\"office\"\"\",1,0.00,0.00,0.10,0.02,-0.12,\r\n"
    "1,P1,2,Caf\xC3\xA9 K\xC3\xB6ln,2026-02-03,2,Coffee \xC2\xA3" "3,200,\"Rent; \"\"office\"\"\",1,0.00,0.00,2.50,0.50,-3.00,\r\n"
    "6,P2,2,Caf\xC3\xA9 K\xC3\xB6ln,2026-03-05,3,Rent,200,\"Rent; \"\"office\"\"\",0,0.00,0.00,450.00,0.00,-450.00,\r\n";

const char kFixtureJournal[] =
    "2026-01-15 (R1) Joinery, \"oak\"\n"
    "    assets:bank:1 Bank Main  120.00 GBP\n"
    "    income:100 Sales  -100.00 GBP\n"
    "    liabilities:vat:output  -20.00 GBP\n"
    "\n"
    "1900-01-01 (R2) No date  ; no date in the ledger\n"
    "    assets:bank:1 Bank Main  0.00 GBP\n"
    "    income:100 Sales  0.00 GBP\n"
    "    liabilities:vat:output  0.00 GBP\n"
    "\n"
    "2026-03-01 (C1) Refund (credit)\n"
    "    assets:bank:1 Bank Main  -14.81 GBP\n"
    "    expenses:100 Sales  12.34 GBP\n"
    "    liabilities:vat:output  2.47 GBP\n"
    "\n"
    "2026-03-10 (P3) *Odd start\n"
    "    assets:bank:1 Bank Main  -0.12 GBP\n"
    "    expenses:200 Rent office  0.10 GBP\n"
    "    assets:vat:input  0.02 GBP\n"
    "\n"
    "2026-02-03 (P1) Coffee \xC2\xA3" "3\n"
    "    assets:bank:2 Caf Kln  -3.00 GBP\n"
    "    expenses:200 Rent office  2.50 GBP\n"
    "    assets:vat:input  0.50 GBP\n"
    "\n"
    "2026-03-05 (P2) Rent\n"
    "    assets:bank:2 Caf Kln  -450.00 GBP\n"
    "    expenses:200 Rent office  450.00 GBP\n"
    "    liabilities:vat:output  0.00 GBP\n"
    "\n";

TEST_F(Export, WritesTheFixtureLedgerByteForByteAndCountsTheDeletedItem) {
  const struct {
    const char* format;
    const char* expected;
  } kCases[] = {{"csv", kFixtureCsv}, {"journal", kFixtureJournal}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.format);
    const Ran r = run(kBin + "varnholt-export books --format " + c.format);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.expected);
    EXPECT_EQ(r.err, "varnholt-export: 1 item marked deleted was left out\n");
  }
}

// The rows (record numbers) each choice gives, in order.
std::vector<std::string> records_of(const std::string& csv) {
  std::vector<std::string> records;
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) records.push_back(line.substr(0, line.find(',')));
  return records;
}

TEST_F(Export, PeriodsAndCashBooksChooseTheItems) {
  const struct {
    const char* args;
    std::vector<std::string> records;
    const char* err;
  } kCases[] = {
      {"--periods 3-3", {"3", "5", "7", "6"}, ""},
      {"--periods 1-2", {"2", "1"}, "varnholt-export: 1 item marked deleted was left out\n"},
      {"--cash-books 2-2", {"1", "6"}, ""},
      {"--cash-books 1-1 --periods 2-3", {"3", "5", "7"}, ""},
      {"--periods 50-99", {}, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args);
    const Ran r = run(kBin + "varnholt-export books --format csv " + c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(records_of(r.out), c.records);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(Export, WrongArgumentsAndMissingLedgersEndAsEveryToolEnds) {
  const struct {
    const char* args;
    int status;
    const char* said;
  } kCases[] = {
      {"books", 2, "--format is required"},
      {"books --format xml", 2, "--format"},
      {"books --format csv --periods 5", 2, "takes FROM-TO, 0 to 99"},
      {"books --format csv --cash-books 1-100", 2, "--cash-books: takes FROM-TO, 0 to 99"},
      {"nowhere --format csv", 1, "cannot enter the folder nowhere"},
      {"books --format csv -o no/such/folder/x.csv", 1, "cannot write"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args);
    const Ran r = run(kBin + "varnholt-export " + c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
}

TEST_F(Export, OutputFileIsWrittenWholeUnderItsName) {
  std::ofstream("old.csv") << "what was there";
  const Ran r = run(kBin + "varnholt-export books --format csv -o old.csv");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(slurp("old.csv"), kFixtureCsv);
  int others = 0;
  for (const auto& e : fs::directory_iterator(".")) others += e.path().filename().string().find("partial") != std::string::npos;
  EXPECT_EQ(others, 0);
}

// The cells of each row of a flat OpenDocument spreadsheet: "float:-12.34", "date:2026-01-15",
// "string:Sales" (repeated cells written out).
std::vector<std::vector<std::string>> fods_rows(const std::string& xml) {
  std::vector<std::vector<std::string>> rows;
  const std::regex row_re("<table:table-row[^>]*>([\\s\\S]*?)</table:table-row>");
  const std::regex cell_re(
      "<table:table-cell((?:[^>/]|/(?!>))*)(?:/>|>([\\s\\S]*?)</table:table-cell>)");
  const std::regex attr_re("([a-z:-]+)=\"([^\"]*)\"");
  const std::regex text_re("<text:p>([^<]*)</text:p>");
  for (auto r = std::sregex_iterator(xml.begin(), xml.end(), row_re); r != std::sregex_iterator(); ++r) {
    std::vector<std::string> cells;
    const std::string body = (*r)[1];
    for (auto c = std::sregex_iterator(body.begin(), body.end(), cell_re); c != std::sregex_iterator(); ++c) {
      std::map<std::string, std::string> attrs;
      const std::string a = (*c)[1];
      for (auto m = std::sregex_iterator(a.begin(), a.end(), attr_re); m != std::sregex_iterator(); ++m)
        attrs[(*m)[1]] = (*m)[2];
      std::smatch text;
      const std::string inner = (*c)[2];
      const std::string type = attrs["office:value-type"];
      std::string value = type == "float" ? attrs["office:value"]
                          : type == "date" ? attrs["office:date-value"]
                          : std::regex_search(inner, text, text_re) ? std::string(text[1]) : "";
      const int repeat = attrs.count("table:number-columns-repeated") ? std::stoi(attrs["table:number-columns-repeated"]) : 1;
      for (int i = 0; i < repeat && i < 64; ++i) cells.push_back(type + ":" + value);
    }
    while (!cells.empty() && cells.back() == ":") cells.pop_back();
    rows.push_back(cells);
  }
  return rows;
}

TEST_F(Export, LibreOfficeReadsTheAmountsAsNumbersAndTheDatesAsDates) {
  if (!have("soffice")) GTEST_SKIP() << "soffice is not installed (scripts/install-deps installs libreoffice-calc-nogui)";
  ASSERT_EQ(run(kBin + "varnholt-export books --format csv -o items.csv").status, 0);
  const std::string profile = "file://" + fs::current_path().string() + "/lo-profile";
  const Ran r = run("soffice -env:UserInstallation=" + profile +
                    " --headless --convert-to fods --infilter=CSV:44,34,76,1 --outdir . items.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = fods_rows(slurp("items.fods"));
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0][4], "string:date");
  // Record 5: its reference and names as text, the negative amounts as numbers, the date a date.
  EXPECT_EQ(rows[3], (std::vector<std::string>{"float:5", "string:C1", "float:1", "string:Bank, &quot;Main&quot;",
                                               "date:2026-03-01", "float:3", "string:Refund (credit)", "float:100",
                                               "string:Sales", "float:2", "float:-12.34", "float:-2.47", "float:0",
                                               "float:0", "float:-14.81", "float:3"}));
  // Record 3: no date, and nothing cleared.
  EXPECT_EQ(rows[2][4], ":");
  EXPECT_EQ(rows[2][14], "float:0");
  // Record 1: the code page 437 letters as the letters they are.
  EXPECT_EQ(rows[5][3], "string:Caf\xC3\xA9 K\xC3\xB6ln");
  EXPECT_EQ(rows[5][14], "float:-3");
}

// --- the journal against hledger, ledger and our own reports -----------------------------

using Pennies = long long;

Pennies pennies(const std::string& text) {
  const std::string t = text.substr(0, text.find_first_of(" G"));
  return t.empty() ? 0 : std::llround(std::stod(t) * 100);
}

std::string strip(std::string s, const std::string& chars) {
  std::string out;
  for (char c : s)
    if (chars.find(c) == std::string::npos) out += c;
  return out;
}

// One line of a report per account, in number order: its number (0 where the report shows
// "Not found" for an account without a name) and its balance, debits positive.
struct Line {
  long number = 0;
  Pennies balance = 0;
  bool operator==(const Line&) const = default;
};
struct Figures {
  std::vector<Line> nominal, bank;
  Pennies vat_input = 0, vat_output = 0;
  bool operator==(const Figures&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Figures& f) {
  for (const auto* side : {&f.nominal, &f.bank}) {
    for (const Line& l : *side) os << l.number << "=" << l.balance << " ";
    os << "| ";
  }
  return os << "vat " << f.vat_input << " " << f.vat_output;
}

// The number at the start of a report line, or -1 for none; 0 for an unnamed account.
long leading_number(const std::string& line) {
  std::istringstream words(line);
  std::string first;
  if (!(words >> first)) return -1;
  if (first == "Not" && line.find("Not found") != std::string::npos) return 0;
  return first.find_first_not_of("0123456789") == std::string::npos ? std::stol(first) : -1;
}

// Our figures: the trial balance (report T) for the nominal accounts, the VAT and the cash
// books, and the cash-book summary (report 2), which must give the cash books the same.
Figures our_figures(const std::string& dir) {
  Figures f;
  const Ran t = run(kBin + "varnholt-report --page 99 " + dir + " T");
  EXPECT_EQ(t.status, 0) << t.err;
  EXPECT_EQ(t.out.find('*'), std::string::npos) << "a figure too wide for the report";
  std::istringstream in(strip(t.out, "\f\r"));
  bool bank = false;
  for (std::string line; std::getline(in, line);) {
    if (line.find("Bank/Cash Accounts") != std::string::npos) bank = true;
    const auto column = [&](std::size_t at) {
      const std::string figure = line.size() > at ? strip(line.substr(at, 10), " ") : "";
      return figure.empty() ? 0 : pennies(figure);
    };
    if (line.rfind(" VAT Totals", 0) == 0) {
      f.vat_input = column(22);
      f.vat_output = -column(32);
    } else if (const long n = leading_number(line); n >= 0) {
      (bank ? f.bank : f.nominal).push_back({n, column(22) - column(32)});
    }
  }
  const Ran s = run(kBin + "varnholt-report --page 99 " + dir + " 2");
  EXPECT_EQ(s.status, 0) << s.err;
  std::istringstream summary(strip(s.out, "\f\r"));
  std::vector<Line> cash_books;
  for (std::string line; std::getline(summary, line);) {
    // The balance is the column of ten from 42: wide figures run into each other.
    if (const long n = leading_number(line); n >= 0 && line.size() >= 52)
      cash_books.push_back({n, pennies(strip(line.substr(42, 10), " "))});
  }
  EXPECT_EQ(cash_books, f.bank) << "the cash-book summary and the trial balance differ";
  return f;
}

// The same figures as the trial balance adds them up (reports::trial_sides), for ledgers whose
// totals are wider than the report's columns (they print as asterisks there).
Figures summed_figures(const std::string& dir) {
  Figures f;
  EXPECT_EQ(chdir(dir.c_str()), 0);
  ledger::open_ledger();
  {
    tools::StandardOutput nowhere;  // the sums are read, nothing is written through it
    reports::Report rep(reports::read_report_options(), &nowhere);
    const reports::TrialSides sides = reports::trial_sides(rep);
    EXPECT_TRUE(rep.out_of_step().empty()) << "the generated ledger's indexes are in step";
    long number;  // the sums are in hundredths: pennies
    for (reports::TrialGroup g; sides.nominal->next(&number, &g);)
      f.nominal.push_back({number, g.sums.net_paid - g.sums.net_received});
    for (reports::TrialGroup g; sides.bank->next(&number, &g);)
      f.bank.push_back({number, g.sums.received() - g.sums.paid()});
    f.vat_input = sides.nominal->all().vat_paid;
    f.vat_output = -sides.nominal->all().vat_received;
  }
  ledger::close_ledger();
  EXPECT_EQ(chdir(".."), 0);
  return f;
}

// A balance report's "account|amount" lines as the same figures. Where our report has no
// number for an account (no name), the line takes that of the journal's account in its place.
Figures their_figures(const std::string& lines, const Figures& ours) {
  std::map<long, Pennies> nominal, bank;
  Figures f;
  std::istringstream in(lines);
  const std::regex account_re("^(assets:bank|income|expenses):([0-9]+)");
  for (std::string line; std::getline(in, line);) {
    const std::size_t bar = line.find('|');
    if (bar == std::string::npos) continue;
    const std::string account = line.substr(0, bar);
    const Pennies amount = pennies(line.substr(bar + 1));
    std::smatch m;
    if (account == "assets:vat:input") {
      f.vat_input += amount;
    } else if (account == "liabilities:vat:output") {
      f.vat_output += amount;
    } else if (std::regex_search(account, m, account_re)) {
      (m[1] == "assets:bank" ? bank : nominal)[std::stol(m[2])] += amount;
    } else {
      ADD_FAILURE() << "an account the journal should not have: " << account;
    }
  }
  const auto lines_of = [](const std::map<long, Pennies>& accounts, const std::vector<Line>& our_lines) {
    std::vector<Line> out;
    for (const auto& [number, balance] : accounts) {
      const std::size_t i = out.size();
      const bool unnamed = i < our_lines.size() && our_lines[i].number == 0;
      out.push_back({unnamed ? 0 : number, balance});
    }
    return out;
  };
  f.nominal = lines_of(nominal, ours.nominal);
  f.bank = lines_of(bank, ours.bank);
  return f;
}

void expect_their_balances_are_ours(const std::string& dir, bool printed) {
  ASSERT_TRUE(have("hledger") && have("ledger")) << "scripts/install-deps installs hledger and ledger";
  const Ran e = run(kBin + "varnholt-export " + dir + " --format journal -o " + dir + ".journal");
  ASSERT_EQ(e.status, 0) << e.err;
  // Our figures from the printed reports where they fit, else as the trial balance sums them.
  const Figures ours = printed ? our_figures(dir) : summed_figures(dir);
  ASSERT_GT(ours.nominal.size(), 1u);
  ASSERT_GT(ours.bank.size(), 1u);
  const Ran h = run("hledger -f " + dir + ".journal balance --flat --no-total --empty -O csv");
  ASSERT_EQ(h.status, 0) << h.err;
  std::string lines;
  std::istringstream csv(h.out);
  for (std::string row; std::getline(csv, row);) {
    if (row.rfind("\"account\"", 0) == 0) continue;
    // "account","amount": the journal's account names hold no comma.
    std::string plain = strip(row, "\"\r");
    if (const std::size_t comma = plain.find(','); comma != std::string::npos) plain[comma] = '|';
    lines += plain + "\n";
  }
  EXPECT_EQ(their_figures(lines, ours), ours) << "hledger";
  const Ran l = run("ledger -f " + dir + ".journal balance --flat --no-total --empty --balance-format "
                    "'%(account)|%(quantity(scrub(display_total)))\\n'");
  ASSERT_EQ(l.status, 0) << l.err;
  EXPECT_EQ(l.err, "");
  EXPECT_EQ(their_figures(l.out, ours), ours) << "ledger";
}

TEST(ExportJournal, HledgerAndLedgerGiveOurBalancesOnTheDemoLedger) {
  testing_support::ScratchDir scratch;
  ASSERT_EQ(std::system((kBin + "varnholt-setup --demo demo >/dev/null").c_str()), 0);
  expect_their_balances_are_ours("demo", true);
  EXPECT_EQ(summed_figures("demo"), our_figures("demo"));
}

// 100,000 items (some ten seconds), or VARNHOLT_EXPORT_ITEMS of them.
TEST(ExportJournal, HledgerAndLedgerGiveOurBalancesOnGeneratedItems) {
  testing_support::ScratchDir scratch;
  const char* count = std::getenv("VARNHOLT_EXPORT_ITEMS");
  const std::string items = count && *count ? count : "100000";
  ASSERT_EQ(std::system((kBin + "varnholt-setup --demo --items " + items + " many >/dev/null").c_str()), 0);
  expect_their_balances_are_ours("many", std::stol(items) <= 5000);
}

}  // namespace
