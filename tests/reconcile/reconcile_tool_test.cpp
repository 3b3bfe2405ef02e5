// varnholt-reconcile run as a user runs it, on a small ledger and one month's statement written
// in each of the formats: the pairs, the lines and items left over, the balances, the
// difference explained, a malformed line in each format, and its wrong arguments.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "tests/dbase/scratch_dir.h"
#include "tests/reconcile/reconcile_ledger.h"

namespace reconcile_test {
namespace {

using fixtures::CashItem;

// Cash book 1: two cheques of 20.00 told apart by reference, a receipt and its duplicate
// line, an item without a line; an item of cash book 2 and a cleared item beside them.
const std::vector<CashItem> kItems = {
    {.ref = "100234", .date = "20260105", .details = "x", .net_paid = 45.00},                                 // 1
    {.ref = "100235", .date = "20260106", .details = "x", .net_paid = 20.00},                                 // 2
    {.ref = "100236", .date = "20260106", .details = "x", .net_paid = 20.00},                                 // 3
    {.ref = "S1", .date = "20260108", .details = "x", .net_received = 1000.00, .vat_received = 175.00},       // 4
    {.ref = "S2", .date = "20260112", .details = "x", .net_received = 50.00},                                 // 5
    {.ref = "100234", .cash_book = 2, .date = "20260105", .details = "x", .net_paid = 45.00},                 // 6
    {.ref = "OLD", .date = "20251220", .details = "x", .net_received = 500.00, .bank_rec = 12},               // 7
    {.ref = "S3", .date = "20260120", .details = "x", .net_received = 300.00},                                // 8
};

// One statement to be written to `file`. The tool is given no option naming the format, so it has
// to tell it from the file itself.
struct Format {
  const char* name;
  const char* file;
  const char* text;
};

// The same six movements four times: -45.00, -20.00, -20.00, 1175.00, 1175.00 and -3.50, which
// take an opening 500.00 to 2761.50. The CSV also mixes three ways of writing a date, a "DR"
// amount and quoted thousands. QIF has no closing balance, and OFX 1 leaves its value tags open
// where OFX 2 closes them.
const Format kFormats[] = {
    {"CSV", "statement.csv",
     "Date,Description,Reference,Amount,Balance\n"
     "05/01/2026,Cheque,100234,-45.00,455.00\n"
     "07/01/2026,Cheque,100236,-20.00,435.00\n"
     "7 Jan 2026,Cheque,,20.00 DR,415.00\n"
     "2026-01-09,Takings,,\"1,175.00\",1590.00\n"
     "2026-01-09,Takings,,\"1,175.00\",2765.00\n"
     "15/01/2026,Charges,,-3.50,2761.50\n"},
    {"QIF", "statement.qif",
     "!Type:Bank\n"
     "D05/01/2026\nT-45.00\nPCheque\nN100234\n^\n"
     "D07/01/2026\nT-20.00\nPCheque\nN100236\n^\n"
     "D07/01/2026\nT-20.00\nPCheque\n^\n"
     "D09/01/2026\nT1,175.00\nPTakings\n^\n"
     "D09/01/2026\nT1,175.00\nPTakings\n^\n"
     "D15/01/2026\nT-3.50\nPCharges\n^\n"},
    {"OFX 1", "statement.ofx",
     "OFXHEADER:100\nDATA:OFXSGML\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST>\n"
     "<STMTTRN><DTPOSTED>20260105<TRNAMT>-45.00<CHECKNUM>100234<NAME>Cheque</STMTTRN>\n"
     "<STMTTRN><DTPOSTED>20260107<TRNAMT>-20.00<CHECKNUM>100236<NAME>Cheque</STMTTRN>\n"
     "<STMTTRN><DTPOSTED>20260107<TRNAMT>-20.00<NAME>Cheque</STMTTRN>\n"
     "<STMTTRN><DTPOSTED>20260109<TRNAMT>1175.00<NAME>Takings</STMTTRN>\n"
     "<STMTTRN><DTPOSTED>20260109<TRNAMT>1175.00<NAME>Takings</STMTTRN>\n"
     "<STMTTRN><DTPOSTED>20260115<TRNAMT>-3.50<NAME>Charges</STMTTRN>\n"
     "</BANKTRANLIST><LEDGERBAL><BALAMT>2761.50</LEDGERBAL></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n"},
    {"OFX 2", "statement.xml",
     "<?xml version=\"1.0\"?>\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST>\n"
     "<STMTTRN><DTPOSTED>20260105</DTPOSTED><TRNAMT>-45.00</TRNAMT><CHECKNUM>100234</CHECKNUM></STMTTRN>\n"
     "<STMTTRN><DTPOSTED>20260107</DTPOSTED><TRNAMT>-20.00</TRNAMT><CHECKNUM>100236</CHECKNUM></STMTTRN>\n"
     "<STMTTRN><DTPOSTED>20260107</DTPOSTED><TRNAMT>-20.00</TRNAMT></STMTTRN>\n"
     "<STMTTRN><DTPOSTED>20260109</DTPOSTED><TRNAMT>1175.00</TRNAMT></STMTTRN>\n"
     "<STMTTRN><DTPOSTED>20260109</DTPOSTED><TRNAMT>1175.00</TRNAMT></STMTTRN>\n"
     "<STMTTRN><DTPOSTED>20260115</DTPOSTED><TRNAMT>-3.50</TRNAMT><NAME>Charges</NAME></STMTTRN>\n"
     "</BANKTRANLIST><LEDGERBAL><BALAMT>2761.50</BALAMT></LEDGERBAL></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n"},
};

class ReconcileTool : public ::testing::Test {
 protected:
  // GoogleTest makes a new fixture object for each test, so each starts from a fresh ledger. dir_
  // is a member and therefore exists before the ledger is written. If this assertion fails, the
  // test body is not run.
  void SetUp() override { ASSERT_TRUE(make_ledger(kItems)); }

  nlohmann::json run_json(const std::string& args) {
    const ToolRun r = run_reconcile(". --cash-book 1 --json " + args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // With exceptions turned off, text that is not JSON gives a discarded value instead of a
    // throw, which a test can check for.
    return nlohmann::json::parse(r.out, nullptr, false);
  }
  testing_support::ScratchDir dir_;
};

// A line as "date amount", the way the cases name them.
std::string said(const nlohmann::json& line) {
  // Reading the amount as a string also requires the tool to write it as one; a JSON number would
  // throw here.
  return line["date"].get<std::string>() + " " + line["amount"].get<std::string>();
}

TEST_F(ReconcileTool, OneMonthInEachFormat) {
  // The runs are without --apply, so the four formats can share one ledger and must all give the
  // same pairs.
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.name);
    write_text(f.file, f.text);
    const nlohmann::json j = run_json(std::string("--statement ") + f.file);
    ASSERT_FALSE(j.is_discarded());
    // Multisets, because two statement lines can have the same date and amount; a set would hide
    // the second.
    std::multiset<std::string> matched, lines;
    std::set<long> items;
    for (const auto& m : j["matched"]) matched.insert(said(m["line"]) + " = " + std::to_string(m["item"]["record"].get<long>()));
    for (const auto& l : j["unmatched_lines"]) lines.insert(said(l));
    for (const auto& i : j["unmatched_items"]) items.insert(i["record"].get<long>());
    // The line with reference 100236 takes record 3, and the other -20.00 line, which has no
    // reference, gets record 2. One of the two takings lines takes record 4, whose 1000.00 net and
    // 175.00 VAT make 1175.00; the other is left over.
    EXPECT_EQ(matched, (std::multiset<std::string>{"2026-01-05 -45.00 = 1", "2026-01-07 -20.00 = 3",
                                                     "2026-01-07 -20.00 = 2", "2026-01-09 1175.00 = 4"}));
    EXPECT_EQ(lines, (std::multiset<std::string>{"2026-01-09 1175.00", "2026-01-15 -3.50"}));
    // Record 6 belongs to cash book 2 and record 7 is already cleared, so neither is listed as
    // outstanding.
    EXPECT_EQ(items, (std::set<long>{5, 8}));
    // The reference decides between the two cheques of 20.00.
    for (const auto& m : j["matched"])
      if (m["item"]["record"] == 3) {
        EXPECT_EQ(m["line"]["reference"], "100236");
      }
    // The 500.00 is record 7. The matched sum is 1175.00 - 45.00 - 20.00 - 20.00 = 1090.00, and
    // the two together make the book balance of 1590.00.
    EXPECT_EQ(j["balances"]["cleared"], "500.00");
    EXPECT_EQ(j["balances"]["matched"], "1090.00");
    EXPECT_EQ(j["balances"]["book"], "1590.00");
    if (std::string(f.name) == "QIF") {
      EXPECT_TRUE(j["balances"]["closing"].is_null());
    } else {
      // 2761.50 - 1590.00: the duplicate receipt and the charges, the two lines without an item.
      EXPECT_EQ(j["balances"]["closing"], "2761.50");
      EXPECT_EQ(j["balances"]["difference"], "1171.50");
      // Still open are items of 50.00 and 300.00 and lines of 1175.00 and -3.50. Only the two
      // lines together make 1171.50, so there is a single set, and its members carry "line" and
      // not "record".
      ASSERT_EQ(j["explanations"].size(), 1u);
      EXPECT_EQ(j["explanations"][0].size(), 2u);
      for (const auto& member : j["explanations"][0]) EXPECT_TRUE(member.contains("line"));
    }
  }
}

TEST_F(ReconcileTool, TheDifferenceExplained) {
  // The QIF statement, because it has no balance of its own: the difference then comes from
  // --closing-balance alone.
  write_text("s.qif", kFormats[1].text);
  const struct {
    const char* closing;
    // A QIF entry goes by the line of the file on which it begins. The charges start at the
    // "D15/01/2026" line, the 24th, hence "l24". The second case is 1936.50 - 1590.00 = 346.50,
    // made of 50.00 + 300.00 - 3.50.
    std::vector<std::string> explained;  // records as "r5", lines as "l<line>", the first set
    std::size_t sets;
  } kCases[] = {
      {"1640.00", {"r5"}, 1},                 // 50.00: the receipt without a line
      {"1936.50", {"r5", "r8", "l24"}, 1},    // 346.50: two receipts and the charges line
      {"1591.00", {}, 0},                     // 1.00: nothing adds up to it
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.closing);
    const nlohmann::json j = run_json(std::string("--statement s.qif --closing-balance ") + c.closing);
    ASSERT_EQ(j["explanations"].size(), c.sets);
    // This gives the empty result its meaning: the search ran to its end, so no set adds up to
    // 1.00, rather than none having been found in time.
    EXPECT_FALSE(j["search_bound_reached"].get<bool>());
    // Without a set there is no first element to read below.
    if (c.sets == 0) continue;
    std::set<std::string> got;
    for (const auto& m : j["explanations"][0])
      got.insert(m.contains("record") ? "r" + std::to_string(m["record"].get<long>())
                                      : "l" + std::to_string(m["line"].get<int>()));
    EXPECT_EQ(got, std::set<std::string>(c.explained.begin(), c.explained.end()));
  }
  // The same for people.
  const ToolRun text = run_reconcile(". --cash-book 1 --statement s.qif --closing-balance 1640.00");
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("these items would explain 50.00:\n    record      5  12/01/2026       50.00  S2      x"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("cleared items 500.00 + matched 1090.00 = 1590.00"), std::string::npos) << text.out;
  const ToolRun none = run_reconcile(". --cash-book 1 --statement s.qif --closing-balance 1591.00");
  // The limit of six is part of the message, so changing it in the search means changing this text
  // too.
  EXPECT_NE(none.out.find("no set of at most 6 outstanding items or statement lines adds up to 1.00"),
            std::string::npos)
      << none.out;
}

TEST_F(ReconcileTool, AMalformedLineStopsBeforeAnythingIsWritten) {
  const struct {
    const char* file;
    const char* text;
    const char* said;
  } kCases[] = {
      {"bad.csv", "Date,Amount\n05/01/2026,-45.00\n06/01/2026,12.3.4\n",
       "varnholt-reconcile: bad.csv:3: the amount \"12.3.4\" is not an amount; nothing was written\n"},
      {"bad.qif", "!Type:Bank\nD05/01/2026\nT-45.00\n^\nD2026-02-30\nT1\n^\n",
       "varnholt-reconcile: bad.qif:5: the date \"2026-02-30\" is not DD/MM/YYYY, YYYY-MM-DD or DD Mon YYYY; "
       "nothing was written\n"},
      {"bad.ofx", "OFXHEADER:100\n\n<OFX>\n<STMTTRN><DTPOSTED>20260105<TRNAMT>-45.00</STMTTRN>\n<STMTTRN><TRNAMT>1</STMTTRN>\n",
       "varnholt-reconcile: bad.ofx:5: the STMTTRN has no DTPOSTED; nothing was written\n"},
      {"bad.xml", "<?xml version=\"1.0\"?>\n<OFX>\n<STMTTRN><DTPOSTED>20260105</DTPOSTED><TRNAMT>-4x</TRNAMT></STMTTRN>\n</OFX>\n",
       "varnholt-reconcile: bad.xml:3: the TRNAMT \"-4x\" is not an amount; nothing was written\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    write_text(c.file, c.text);
    // Taken after the statement is written, so that the statement itself is no difference.
    const auto before = folder_files();
    // --apply and a valid period allow writing here; without them an unchanged folder would show
    // nothing about the malformed line.
    const ToolRun r = run_reconcile(std::string(". --cash-book 1 --period 1 --apply --statement ") + c.file);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.said);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(folder_files(), before);
  }
}

TEST_F(ReconcileTool, WrongArgumentsEndWithStatusTwo) {
  write_text("s.qif", kFormats[1].text);
  // Only a part of each message is looked for, so its other wording may change. "--columns date"
  // is refused because it has no "=", and period 100 because it is out of range.
  const struct {
    const char* args;
    const char* said;
  } kCases[] = {
      {". --statement s.qif", "--cash-book is required"},
      {". --cash-book 1", "--statement is required"},
      {". --cash-book 1 --statement s.qif --apply", "--apply needs --period P"},
      {". --cash-book 1 --statement s.qif --period 100 --apply", "--period"},
      {". --cash-book 1 --statement s.qif --add", "--add needs --rules and --apply"},
      {". --cash-book 1 --statement s.qif --closing-balance 1.2.3", "--closing-balance takes an amount"},
      {". --cash-book 1 --statement s.qif --columns date", "--columns takes KEY=HEADER pairs"},
  };
  const auto before = folder_files();
  for (const auto& c : kCases) {
    const ToolRun r = run_reconcile(c.args);
    // Status 2 keeps a wrong command line apart from a statement that cannot be read, which ends
    // with 1.
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_EQ(r.out, "") << c.args;
  }
  // One comparison after the loop covers all the runs, among them the two that ask for --apply.
  EXPECT_EQ(folder_files(), before);
}

}  // namespace
}  // namespace reconcile_test
