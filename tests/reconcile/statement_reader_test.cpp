// The statement readers: a table of snippets per format, each with the lines it must give, and
// a malformed line per format, stopped with its line number and reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/reconcile/statement.h"

namespace reconcile {
namespace {

// One line a reader must give, compared field by field in expect_read. The date stays text and is
// set against day_text of the parsed day, so a failed check shows two readable dates.
struct Expected {
  // Counted from 1 over the whole text, header and blank lines included, at the line where the
  // entry starts: the row in CSV, the first line after the header or the last ^ in QIF, the
  // <STMTTRN> line in OFX.
  int line;
  const char* date;  // YYYY-MM-DD
  // Signed: money into the account is positive, money out negative, so a Paid Out of 45.00 is
  // -4500.
  long long pence;
  const char* description;
  const char* reference;
};

struct ReadCase {
  const char* name;
  const char* text;
  std::vector<Expected> lines;
  // Because -1 is taken as the mark, a case cannot expect a closing balance of -0.01.
  long long closing = -1;  // -1: none in the file
  // In the syntax parse_columns takes; when empty, the reader gets a default CsvColumns and must
  // find the columns from the header row.
  const char* columns = "";
};

// The ASSERTs return from this helper only, so a failed case does not keep the later cases of a
// table from running; SCOPED_TRACE names the one that failed.
void expect_read(const ReadCase& c) {
  SCOPED_TRACE(c.name);
  CsvColumns columns;
  std::string why;
  if (*c.columns) {
    ASSERT_TRUE(parse_columns(c.columns, &columns, &why)) << why;
  }
  Statement s;
  ReadFailure failure;
  ASSERT_TRUE(read_statement_text(c.text, columns, &s, &failure)) << failure.line << ": " << failure.reason;
  // Must stop here on a difference, since the loop indexes both vectors by the expected count.
  ASSERT_EQ(s.lines.size(), c.lines.size());
  for (std::size_t i = 0; i < c.lines.size(); ++i) {
    EXPECT_EQ(s.lines[i].line, c.lines[i].line) << i;
    EXPECT_EQ(day_text(s.lines[i].day), c.lines[i].date) << i;
    EXPECT_EQ(s.lines[i].pence, c.lines[i].pence) << i;
    EXPECT_EQ(s.lines[i].description, c.lines[i].description) << i;
    EXPECT_EQ(s.lines[i].reference, c.lines[i].reference) << i;
  }
  if (c.closing == -1) {
    EXPECT_FALSE(s.closing_pence.has_value());
  } else {
    // A missing balance becomes -2, which no case expects, so it fails the check rather than
    // reading an empty optional.
    EXPECT_EQ(s.closing_pence.value_or(-2), c.closing);
  }
}

// Slashed dates are day first, so 05/01/2026 is 5 January. Month names are taken in either case
// and outer blanks are dropped, but two-digit years and impossible days are refused: 29 February
// passes in 2024 and not in 2026.
TEST(StatementValues, DatesInTheThreeFormsAndNothingElse) {
  const struct {
    const char* text;
    const char* day;  // "" for not a date
  } kCases[] = {
      {"05/01/2026", "2026-01-05"}, {"2026-01-05", "2026-01-05"}, {"5 Jan 2026", "2026-01-05"},
      {"29 FEB 2024", "2024-02-29"}, {"31/12/1999", "1999-12-31"}, {" 2026-02-28 ", "2026-02-28"},
      {"29/02/2026", ""},            {"2026-13-01", ""},           {"5 Jnu 2026", ""},
      {"05/01/26", ""},              {"2026/01/05", ""},           {"", ""},
  };
  for (const auto& c : kCases) {
    const std::optional<long> day = parse_date(c.text);
    EXPECT_EQ(day ? day_text(*day) : "", c.day) << c.text;
  }
  // Days are counted from 1 January 1970 as 0, so subtraction gives a span even over a year's end:
  // 31 December to 15 January is 15.
  EXPECT_EQ(day_number(1970, 1, 1), 0);
  EXPECT_EQ(day_number(2026, 1, 15) - day_number(2025, 12, 31), 15);
}

// Commas must part groups of exactly three digits, and a point needs one or two digits after it:
// 12,345,678.9 is 1234567890 pence. DR makes the amount negative, so it is refused beside a minus
// sign, which would give the sign twice.
TEST(StatementValues, AmountsWithSeparatorsSignsAndCreditDebit) {
  const struct {
    const char* text;
    std::optional<long long> pence;
  } kCases[] = {
      {"12.50", 1250},       {"-12.50", -1250},     {"+3", 300},          {"1,234.56", 123456},
      {"1234.56", 123456},   {"12,345,678.9", 1234567890}, {"100.00 CR", 10000}, {"100.00DR", -10000},
      {"0.05 dr", -5},       {" 7 ", 700},          {"1,23.00", std::nullopt}, {"12.345", std::nullopt},
      {"-5.00 DR", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt}, {"12.", std::nullopt},
      {"1,2345", std::nullopt},
  };
  for (const auto& c : kCases) EXPECT_EQ(parse_amount(c.text), c.pence) << c.text;
  EXPECT_EQ(pence_text(-123456), "-1234.56");
  EXPECT_EQ(pence_text(5), "0.05");
}

TEST(StatementReaders, CsvLayouts) {
  const ReadCase kCases[] = {
      {"amount column, three date forms, quoted separators",
       "Date,Description,Amount,Balance\n"
       "05/01/2026,Rent,\"-1,200.00\",800.00\n"
       "2026-01-06,\"Smith, J\",250.5,1050.50\n"
       "7 Jan 2026,Charges,1.25 DR,1049.25\n",
       {{2, "2026-01-05", -120000, "Rent", ""},
        {3, "2026-01-06", 25050, "Smith, J", ""},
        {4, "2026-01-07", -125, "Charges", ""}},
       104925},
      {"paid in and paid out, a reference column, a blank line",
       "Transaction Date,Reference,Details,Paid In,Paid Out\n"
       "\n"
       "10/01/2026,100234,Cheque,,45.00\n"
       "11/01/2026,,Takings,\"2,000.00\",\n",
       {{3, "2026-01-10", -4500, "Cheque", "100234"}, {4, "2026-01-11", 200000, "Takings", ""}}},
      {"columns named on the command line",
       "Posted;When,Narr,Value\n"
       "03/02/2026,Fee,-2.00\n",
       {{2, "2026-02-03", -200, "Fee", ""}},
       -1,
       "date=Posted;When,amount=Value,description=Narr"},
  };
  for (const ReadCase& c : kCases) expect_read(c);
}

// Payee and memo are joined with a blank, N gives the reference, and the L category is left out of
// the description. The second entry has its amount under U, with no T.
TEST(StatementReaders, Qif) {
  expect_read({"bank entries",
               "!Type:Bank\n"
               "D05/01/2026\nT-1,200.00\nPLandlord\nMRent\nN100231\n^\n"
               "D2026-01-06\nU250.00\nPCustomer\nLSales\n^\n",
               {{2, "2026-01-05", -120000, "Landlord Rent", "100231"}, {8, "2026-01-06", 25000, "Customer", ""}}});
}

TEST(StatementReaders, OfxXmlAndSgml) {
  // Only the date digits of DTPOSTED count, so the time and zone after 20260105 are dropped. The
  // reference comes from CHECKNUM in one case and REFNUM in the other. In the SGML form a value
  // ends with its line or at a closing tag, and the text may stop before </OFX>.
  const ReadCase kCases[] = {
      {"OFX 2 (XML)",
       "<?xml version=\"1.0\"?>\n<?OFX OFXHEADER=\"200\" VERSION=\"211\"?>\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS>\n"
       "<BANKTRANLIST>\n"
       "<STMTTRN><TRNTYPE>CHECK</TRNTYPE><DTPOSTED>20260105120000[0:GMT]</DTPOSTED><TRNAMT>-45.00</TRNAMT>"
       "<CHECKNUM>100234</CHECKNUM><NAME>Cheque</NAME></STMTTRN>\n"
       "<STMTTRN><DTPOSTED>20260106</DTPOSTED><TRNAMT>1200</TRNAMT><NAME>Takings</NAME><MEMO>Shop</MEMO></STMTTRN>\n"
       "</BANKTRANLIST><LEDGERBAL><BALAMT>1155.00</BALAMT><DTASOF>20260131</DTASOF></LEDGERBAL>\n"
       "</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n",
       {{5, "2026-01-05", -4500, "Cheque", "100234"}, {6, "2026-01-06", 120000, "Takings Shop", ""}},
       115500},
      {"OFX 1 (SGML), elements left open",
       "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX>\n<BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST>\n"
       "<STMTTRN>\n<TRNTYPE>DEBIT\n<DTPOSTED>20260107\n<TRNAMT>-1.25\n<NAME>Charges\n</STMTTRN>\n"
       "<STMTTRN>\n<DTPOSTED>20260108\n<TRNAMT>10.00\n<NAME>Interest</NAME>\n<REFNUM>R77\n</STMTTRN>\n"
       "</BANKTRANLIST>\n<LEDGERBAL>\n<BALAMT>8.75\n</LEDGERBAL>\n",
       {{7, "2026-01-07", -125, "Charges", ""}, {13, "2026-01-08", 1000, "Interest", "R77"}},
       875},
  };
  for (const ReadCase& c : kCases) expect_read(c);
}

TEST(StatementReaders, AMalformedLineStopsWithItsNumberAndReason) {
  const struct {
    const char* name;
    const char* text;
    int line;
    const char* reason;  // a part of the reason
  } kCases[] = {
      {"CSV date", "Date,Amount\n05/01/2026,1.00\n31/02/2026,2.00\n", 3, "the date \"31/02/2026\""},
      {"CSV amount", "Date,Amount\n05/01/2026,1.00\n06/01/2026,1.2.3\n", 3, "the amount \"1.2.3\""},
      {"CSV quote", "Date,Amount\n05/01/2026,1.00\n\"06/01/2026,2.00\n", 3, "the CSV cannot be read"},
      {"CSV in and out", "Date,Paid in,Paid out\n05/01/2026,1.00,2.00\n", 2, "both the paid-in and the paid-out"},
      {"CSV no amount column", "Date,Text\n05/01/2026,x\n", 1, "no amount column"},
      {"CSV --columns names no header", "Date,Amount\n", 1, "no column \"Wert\""},
      {"QIF date", "!Type:Bank\nD05/01/2026\nT1.00\n^\nD5/1/2026\nT2.00\n^\n", 5, "the date \"5/1/2026\""},
      {"QIF no amount", "!Type:Bank\nD05/01/2026\nPx\n^\n", 2, "has no amount"},
      {"QIF header", "!Type:CCard\nD05/01/2026\n", 1, "!Type:Bank"},
      {"OFX XML amount",
       "<?xml version=\"1.0\"?>\n<OFX>\n<STMTTRN><DTPOSTED>20260105</DTPOSTED><TRNAMT>x</TRNAMT></STMTTRN>\n</OFX>\n", 3,
       "the TRNAMT \"x\""},
      {"OFX XML not well formed", "<?xml version=\"1.0\"?>\n<OFX>\n<STMTTRN><DTPOSTED>2026</STMTTRN>\n</OFX>\n", 3,
       "the XML cannot be read"},
      {"OFX SGML date", "OFXHEADER:100\n\n<OFX>\n<STMTTRN>\n<DTPOSTED>2026013\n<TRNAMT>1\n</STMTTRN>\n", 4,
       "the DTPOSTED \"2026013\""},
      {"OFX SGML broken tag", "OFXHEADER:100\n\n<OFX>\n<STMTTRN>\n<DTPOSTED 20260105\n<TRNAMT>1\n</STMTTRN>\n", 5,
       "a tag has no closing >"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CsvColumns columns;
    // Picked by the case's name, so the two strings must change together; otherwise the amount
    // column stays unset and the reason naming "Wert" cannot arise.
    if (std::string(c.name) == "CSV --columns names no header") columns.amount = "Wert";
    Statement s;
    ReadFailure failure;
    ASSERT_FALSE(read_statement_text(c.text, columns, &s, &failure));
    EXPECT_EQ(failure.line, c.line);
    EXPECT_NE(failure.reason.find(c.reason), std::string::npos) << failure.reason;
    // Holds even where good entries come before the bad one, as in the first case: a failed read
    // hands over no partial statement.
    EXPECT_TRUE(s.lines.empty());
  }
}

TEST(StatementReaders, ColumnsOptionIsCheckedAsItIsRead) {
  CsvColumns columns;
  std::string why;
  EXPECT_TRUE(parse_columns("in=Credit,out=Debit", &columns, &why));
  EXPECT_EQ(columns.paid_in, "Credit");
  EXPECT_EQ(columns.paid_out, "Debit");
  // In turn: no equals sign, no column name, no key, an unknown key, and an empty pair between two
  // commas.
  for (const char* wrong : {"date", "date=", "=Date", "when=Date", "date=Date,,amount=X"}) {
    // Emptied each time so that a reason left by the previous text cannot satisfy the check below.
    why.clear();
    EXPECT_FALSE(parse_columns(wrong, &columns, &why)) << wrong;
    EXPECT_FALSE(why.empty()) << wrong;
  }
}

}  // namespace
}  // namespace reconcile
