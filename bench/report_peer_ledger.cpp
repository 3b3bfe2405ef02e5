/*
 * Writes the nominal, trial balance and VAT reports from SQLite queries, formatting them through a
 * PeerRun. Each report prepares its statements, starts a PeerRun whose header sets the line count,
 * walks its rows in key order, and ends with finish(), which tells whether the output was opened,
 * flushed and closed. Sums gather per group and overall; where amounts follow a name, they are
 * held back until the next row arrives. prepare_ledger_report_peer needs the names table to exist,
 * and checks that each query walks its index without a sort.
 */
#include "bench/report_peer_ledger.h"

#include <cstdio>

#include "bench/peer_printed.h"
#include "bench/report_runs.h"
#include "bench/sqlite_peer.h"
#include "dbase/dbase.h"
#include "ledger/ledger.h"

namespace bench {
namespace {

// Columns are read by position, so a change of order here has to be matched in
// peer_nominal_analysis.
constexpr const char* kAnalysisSql =
    "SELECT cashref2, date, cb_no, nl_no, details, bank_rec, netpaid, netrecd, vatpaid, vatrecd FROM cashb "
    "WHERE nl_no >= ?1 AND nl_no <= ?2 ORDER BY nl_no";
// Paid comes before received here, while the VAT queries put received first; the calls to
// Sums::add reorder the columns.
constexpr const char* kNominalSql =
    "SELECT nl_no, sum(netpaid), sum(netrecd), sum(vatpaid), sum(vatrecd) FROM cashb GROUP BY nl_no ORDER BY nl_no";
// The four sums are joined in one balance, positive when more came in than went out: 100 + 20 - 30
// - 6 = 84.
constexpr const char* kCashBookSql =
    "SELECT cb_no, sum(netrecd) + sum(vatrecd) - sum(netpaid) - sum(vatpaid) FROM cashb GROUP BY cb_no "
    "ORDER BY cb_no";
constexpr const char* kVatAnalysisSql =
    "SELECT vat_code, cashref2, date, period, details, bank_rec, vatrecd, netrecd, vatpaid, netpaid FROM cashb "
    "WHERE period >= ?1 AND period <= ?2 ORDER BY vat_code";
constexpr const char* kVatSummarySql =
    "SELECT vat_code, sum(vatrecd), sum(netrecd), sum(vatpaid), sum(netpaid) FROM cashb "
    "WHERE period >= ?1 AND period <= ?2 GROUP BY vat_code ORDER BY vat_code";
// For a number that has no name, >= brings back the next higher one, so PeerRun::name compares the
// number before using the text.
constexpr const char* kNominalNameSql =
    "SELECT nominal_no, allnames FROM names WHERE nominal_no >= ?1 ORDER BY nominal_no LIMIT 1";
constexpr const char* kCashBookNameSql =
    "SELECT cashb_no, allnames FROM names WHERE cashb_no >= ?1 ORDER BY cashb_no LIMIT 1";

struct Sums {
  double net_received = 0, vat_received = 0, net_paid = 0, vat_paid = 0;
  // All four are doubles, so the compiler accepts them in the wrong order: net received, VAT
  // received, net paid, VAT paid.
  void add(double nr, double vr, double np, double vp) {
    net_received += nr;
    vat_received += vr;
    net_paid += np;
    vat_paid += vp;
  }
};

const char* text(sqlite3_stmt* s, int col) {
  const unsigned char* t = sqlite3_column_text(s, col);
  // A NULL column becomes empty text, as %s must not be given a null pointer.
  return t ? reinterpret_cast<const char*>(t) : "";
}

// A report's output to its printer destination, with the program's line count and eject.
class PeerRun {
 public:
  // options is a reference, so the caller's ReportOptions must outlive the run. A failed open is
  // kept in opened_ and comes out as a false finish().
  PeerRun(const reports::ReportOptions& o, const std::string& path) : options(o), out(&printer_) {
    opened_ = printer_.open(path);
  }
  bool finish() {
    // The order matters: the eject is output too and has to be flushed, and close() is called only
    // when the open and the flush succeeded.
    out.eject();
    const bool flushed = out.flush();
    return opened_ && flushed && printer_.close();
  }
  void header(const std::tm& t) {
    out.print("\r\n Date & Time %02d/%02d/%02d    %02d:%02d:%02d\r\n %-15.15s", t.tm_mday, t.tm_mon + 1,
              t.tm_year % 100, t.tm_hour, t.tm_min, t.tm_sec, options.yourn.c_str());
    line_count = 4;
  }
  void page_check() {
    if (line_count <= options.page) return;
    out.eject();
    line_count = 1;
  }
  // "  1 Name           " or the text for a number without a name, at the current column.
  void name(sqlite3_stmt* look_up, long number, const char* not_found) {
    sqlite3_bind_int64(look_up, 1, number);
    // With names for 1 and 5, asking for 3 finds the row of 5, and the comparison turns it into
    // not_found. The reset afterwards is what lets the next call bind.
    if (sqlite3_step(look_up) == SQLITE_ROW && sqlite3_column_int64(look_up, 0) == number)
      out.print("%3ld %-15.15s", number, text(look_up, 1));
    else
      out.print("%s", not_found);
    sqlite3_reset(look_up);
  }

  const reports::ReportOptions& options;
  int line_count = 1;
  Printed out;

 private:
  platform::PrinterStream printer_;
  bool opened_ = false;
};

}  // namespace

reports::ReportOptions ledger_report_options() {
  reports::ReportOptions o = report_options();
  // Sets the range to accounts 0 to 999 and periods 1 to 12, which the range queries take as ?1
  // and ?2; the grouped nominal and cash book queries take no range.
  o.from_acc = 0;
  o.to_acc = 999;
  o.from_per = 1;
  o.to_per = 12;
  return o;
}

int prepare_ledger_report_peer(Context& ctx) {
  // NAM3 goes when the names table is dropped, so this has to run after load_names, not before.
  // NAM2 comes with the table.
  if (exec(ctx.db, "CREATE INDEX IF NOT EXISTS NAM3 ON names(nominal_no)") != 0) return -1;
  const struct {
    const char* what;
    const char* sql;
    const char* index;
  } kQueries[] = {{"report 3", kAnalysisSql, "CBA4"},          {"reports 4 and T", kNominalSql, "CBA4"},
                  {"report T, its cash books", kCashBookSql, "CBA3"}, {"report 6", kVatAnalysisSql, "CBA5"},
                  {"report 7", kVatSummarySql, "CBA5"},         {"their nominal names", kNominalNameSql, "NAM3"},
                  {"their cash-book names", kCashBookNameSql, "NAM2"}};
  for (const auto& q : kQueries) {
    const std::string plan = query_plan(ctx.db, q.sql);
    // SQLite's plan text names the index it walks and says TEMP B-TREE where it must sort or group
    // on the side. A mismatch is printed and noted, but does not fail the preparation.
    const bool indexed = plan.find(std::string("INDEX ") + q.index) != std::string::npos;
    const bool sorts = plan.find("TEMP B-TREE") != std::string::npos;
    std::printf("  %s: %s%s\n", q.what, plan.c_str(), indexed && !sorts ? "" : "  <- NOT ITS INDEX ALONE");
    if (!indexed || sorts)
      ctx.notes.push_back(std::string("SQLite ") + q.what + " does not walk " + q.index + " alone: " + plan);
  }
  return 0;
}

int peer_nominal_analysis(sqlite3* db, const reports::ReportOptions& o, const std::tm& now, const std::string& path) {
  Statement walk(db, kAnalysisSql), look_up(db, kNominalNameSql);
  if (!walk.ok() || !look_up.ok()) return -1;
  PeerRun r(o, path);
  Printed& out = r.out;
  r.header(now);
  out.print(" Cash Book Analysed under Nominal Headings\r\n From Account %3d    To Account %3d", o.from_acc, o.to_acc);
  r.line_count += 1;
  sqlite3_stmt* s = walk.get();
  sqlite3_bind_int64(s, 1, o.from_acc);
  sqlite3_bind_int64(s, 2, o.to_acc);
  Sums account, all;
  long previous = 0;
  while (sqlite3_step(s) == SQLITE_ROW) {
    const long n = sqlite3_column_int64(s, 3);
    // Rows arrive by nl_no, so a change of number is a new account: it gets a heading and its
    // running sums start from zero, while all carries on.
    if (n != previous) {
      out.print("\r\n ===================================\r\n Nominal No ");
      r.name(look_up.get(), n, " Not found ????");
      out.print("\r\n -----------------------------------"
                "\r\n CASHREF DATE    CBNO NLNO DETAILS         PD ---dr---  ---cr---   BALANCE VATPAID   VATRECD"
                "\r\n ------ -------- ---- ---  --------------- -- --------- --------- --------- --------- ---------");
      r.line_count += 5;
      account = {};
    }
    r.line_count += 1;
    const double paid = sqlite3_column_double(s, 6), received = sqlite3_column_double(s, 7);
    const double vat_paid = sqlite3_column_double(s, 8), vat_received = sqlite3_column_double(s, 9);
    // Net paid counts as debit: 50 paid and 20 received leave a running balance of 30.00, with VAT
    // kept out of it.
    account.add(received, vat_received, paid, vat_paid);
    all.add(received, vat_received, paid, vat_paid);
    // The temporary Amount and DayMonthName objects live until the end of this statement, so their
    // text is valid during the call but must not be kept beyond it.
    out.print("\r\n %-6s %s %2lld   %3ld %-15s %2lld%s%s%s%s%s", text(s, 0), DayMonthName(sqlite3_column_text(s, 1)).text,
              sqlite3_column_int64(s, 2), n, text(s, 4), sqlite3_column_int64(s, 5), Amount(paid, 10).text,
              Amount(received, 10).text, Amount(account.net_paid - account.net_received, 10).text,
              Amount(vat_paid, 10).text, Amount(vat_received, 10).text);
    r.page_check();
    previous = n;
  }
  out.print("\r\n%46s--------- --------- ------------------ ---------", "");
  out.print("\r\n Totals%38s%s%s%s%s%s", "", Amount(all.net_paid, 10).text, Amount(all.net_received, 10).text,
            Amount(all.net_paid - all.net_received, 10).text, Amount(all.vat_paid, 10).text,
            Amount(all.vat_received, 10).text);
  out.print("\r\n VAT Totals%34s%s%s", "", Amount(all.vat_paid, 10).text, Amount(all.vat_received, 10).text);
  out.print("\r\n%46s--------- --------- ------------------ ---------", "");
  const double paid = all.net_paid + all.vat_paid, received = all.net_received + all.vat_received;
  out.print("\r\n Grand Totals%32s%s%s%s", "", Amount(paid, 10).text, Amount(received, 10).text,
            Amount(paid - received, 10).text);
  out.print("\r\n%46s========= ========= =================== =========", "");
  return r.finish() ? 0 : -1;
}

int peer_nominal_summary(sqlite3* db, const reports::ReportOptions& o, const std::tm& now, const std::string& path) {
  Statement groups(db, kNominalSql), look_up(db, kNominalNameSql);
  if (!groups.ok() || !look_up.ok()) return -1;
  PeerRun r(o, path);
  Printed& out = r.out;
  r.header(now);
  out.print(" Cash Book Nominal Ledger Summary"
            "\r\n NLNO DETAILS          ---dr---  ---cr---   BALANCE "
            "\r\n ---- ---------------  --------- --------- ---------"
            "\r\n ");
  r.line_count += 3;
  sqlite3_stmt* s = groups.get();
  Sums account, all;
  bool first = true;
  auto complete = [&out](const Sums& a) {
    out.pad_to(22);
    out.print("%s%s%s", Amount(a.net_paid, 10).text, Amount(a.net_received, 10).text,
              Amount(a.net_paid - a.net_received, 10).text);
  };
  while (sqlite3_step(s) == SQLITE_ROW) {
    // Writes the amounts of the account named in the previous round, after the page check that
    // followed its name, so an eject can fall between the two.
    if (!first) complete(account);
    out.print("\r\n ");
    r.name(look_up.get(), sqlite3_column_int64(s, 0), " Not found ????");
    if (!first) r.line_count += 1;
    first = false;
    account = {};
    // The query gives paid, received, VAT paid, VAT received in columns 1 to 4, so add() takes
    // them as 2, 4, 1, 3.
    account.add(sqlite3_column_double(s, 2), sqlite3_column_double(s, 4), sqlite3_column_double(s, 1),
                sqlite3_column_double(s, 3));
    all.add(account.net_received, account.vat_received, account.net_paid, account.vat_paid);
    r.page_check();
  }
  // The last account has no next row to trigger it; with no rows at all this writes zeros.
  complete(account);
  out.print("\r\n%22s --------- --------- ---------", "");
  out.print("\r\n Totals%15s%s%s%s", "", Amount(all.net_paid, 10).text, Amount(all.net_received, 10).text,
            Amount(all.net_paid - all.net_received, 10).text);
  out.print("\r\n VAT Totals%11s%s%s", "", Amount(all.vat_paid, 10).text, Amount(all.vat_received, 10).text);
  out.print("\r\n%22s --------- --------- ---------", "");
  const double paid = all.net_paid + all.vat_paid, received = all.net_received + all.vat_received;
  out.print("\r\n Grand Totals%9s%s%s%s", "", Amount(paid, 10).text, Amount(received, 10).text,
            Amount(paid - received, 10).text);
  out.print("\r\n%22s ========= ========= =========", "");
  return r.finish() ? 0 : -1;
}

namespace {

struct Columns {
  double debit = 0, credit = 0;
};

// A balance in the dr or the cr column of the current line, each followed by a page check;
// one that rounds to 0.00 is not written.
void balance(PeerRun& r, double b, Columns& c) {
  // A balance of 12.50 goes to the debit column at 22, one of -12.50 to the credit column at 32 as
  // 12.50. Each side adds up positive figures, and a balance left out is left out of the totals
  // too.
  if (b > 0.005) {
    r.out.pad_to(22);
    r.out.print("%s", Amount(b, 10).text);
    c.debit += b;
    r.page_check();
  } else if (-b > 0.005) {
    r.out.pad_to(32);
    r.out.print("%s", Amount(-b, 10).text);
    c.credit += -b;
    r.page_check();
  }
}

}  // namespace

int peer_trial_balance(sqlite3* db, const reports::ReportOptions& o, const std::tm& now, const std::string& path) {
  Statement nominal(db, kNominalSql), books(db, kCashBookSql), nominal_name(db, kNominalNameSql),
      book_name(db, kCashBookNameSql);
  if (!nominal.ok() || !books.ok() || !nominal_name.ok() || !book_name.ok()) return -1;
  PeerRun r(o, path);
  Printed& out = r.out;
  r.header(now);
  out.print("\r\n  Trial Balance "
            "\r\n NLNO DETAILS          ---dr---  ---cr---  "
            "\r\n ---- ---------------  --------- --------- "
            "\r\n ");
  r.line_count += 4;
  Columns columns;
  Sums vat;
  double pending = 0;
  bool first = true;
  for (sqlite3_stmt* s = nominal.get(); sqlite3_step(s) == SQLITE_ROW; first = false) {
    if (!first) {
      // The count is raised before balance(), whose page check already uses it.
      r.line_count += 1;
      balance(r, pending, columns);
    }
    out.print("\r\n ");
    r.name(nominal_name.get(), sqlite3_column_int64(s, 0), " Not found ???? ???");
    // Net paid less net received, so spending is a debit; VAT is summed apart and gets a single
    // line below.
    pending = sqlite3_column_double(s, 1) - sqlite3_column_double(s, 2);
    vat.add(0, sqlite3_column_double(s, 4), 0, sqlite3_column_double(s, 3));
    r.page_check();
  }
  balance(r, pending, columns);
  out.print("\r\n VAT Totals%11s%s%s", "", Amount(vat.vat_paid, 10).text, Amount(vat.vat_received, 10).text);
  // VAT goes into both columns directly, which is what lets them agree: a receipt of 100 plus 20
  // VAT gives credits of 100 and 20 here and a debit of 120 from the cash book.
  columns.debit += vat.vat_paid;
  columns.credit += vat.vat_received;
  r.line_count += 1;
  r.page_check();
  out.print("\r\n\r\n Bank/Cash Accounts");
  pending = 0;
  for (sqlite3_stmt* s = books.get(); sqlite3_step(s) == SQLITE_ROW;) {
    // On the first round pending is 0 and balance() writes nothing, so this loop needs no first
    // flag.
    balance(r, pending, columns);
    out.print("\r\n ");
    r.name(book_name.get(), sqlite3_column_int64(s, 0), " Not found ????     ");
    r.line_count += 1;
    // Already received less paid with VAT, the reverse of the nominal sign, so money in the book
    // is a debit.
    pending = sqlite3_column_double(s, 1);
    r.page_check();
  }
  balance(r, pending, columns);
  out.print("\r\n%22s --------- --------- ", "");
  out.print("\r\n Totals%15s%s%s", "", Amount(columns.debit, 10).text, Amount(columns.credit, 10).text);
  out.print("\r\n%22s ========= ========= ", "");
  return r.finish() ? 0 : -1;
}

namespace {

void vat_sums(Printed& out, const Sums& s) {
  out.print("\r\n%40s%s%s%s %s", "", Amount(s.vat_received, 9).text, Amount(s.net_received, 10).text,
            Amount(s.vat_paid, 9).text, Amount(s.net_paid, 10).text);
}

constexpr const char* kSumRule = "\r\n                                         -------- --------- -------- ----------";

}  // namespace

int peer_vat_analysis(sqlite3* db, const reports::ReportOptions& o, const std::tm& now, const std::string& path) {
  Statement walk(db, kVatAnalysisSql);
  if (!walk.ok()) return -1;
  PeerRun r(o, path);
  Printed& out = r.out;
  r.header(now);
  out.print(" VAT Analysis\r\n From Period %2d      To Period %2d"
            "\r\n V CASHREF DATE    PER  DETAILS       PD VATRECD-  --RECD-- VATPAID   --PAID--"
            "\r\n - ------ -------- -- --------------- -- -------- --------- -------- ----------",
            o.from_per, o.to_per);
  r.line_count += 3;
  sqlite3_stmt* s = walk.get();
  sqlite3_bind_int64(s, 1, o.from_per);
  sqlite3_bind_int64(s, 2, o.to_per);
  Sums code, all;
  long previous = 0;
  bool first = true;
  while (sqlite3_step(s) == SQLITE_ROW) {
    const long c = sqlite3_column_int64(s, 0);
    // Without first, an opening code other than 0 would differ from previous and print sums before
    // any row.
    if (!first && c != previous) {
      out.print("%s", kSumRule);
      vat_sums(out, code);
      out.print("%s"
                "\r\n V CASHREF DATE    PER  DETAILS       PD VATRECD- --RECD--  VATPAID  --PAID--"
                "\r\n - ------ -------- -- --------------- -- -------- --------- -------- ----------",
                kSumRule);
      r.line_count += 4;
      code = {};
    }
    first = false;
    r.line_count += 1;
    const double vr = sqlite3_column_double(s, 6), nr = sqlite3_column_double(s, 7);
    const double vp = sqlite3_column_double(s, 8), np = sqlite3_column_double(s, 9);
    code.add(nr, vr, np, vp);
    all.add(nr, vr, np, vp);
    out.print("\r\n %ld %-6s %s %2lld %-15s %2lld%s%s%s %s", c, text(s, 1), DaySlashMonth(sqlite3_column_text(s, 2)).text,
              sqlite3_column_int64(s, 3), text(s, 4), sqlite3_column_int64(s, 5), Amount(vr, 9).text,
              Amount(nr, 10).text, Amount(vp, 9).text, Amount(np, 10).text);
    r.page_check();
    previous = c;
  }
  out.print("%s", kSumRule);
  // Closes the last code, which no later row does.
  vat_sums(out, code);
  out.print("%s\r\n Grand Totals%27s%s%s%s %s", kSumRule, "", Amount(all.vat_received, 9).text,
            Amount(all.net_received, 10).text, Amount(all.vat_paid, 9).text, Amount(all.net_paid, 10).text);
  out.print("\r\n%41s======== ========= ======== ==========\r\n%79s.\r\n..", "", "");
  return r.finish() ? 0 : -1;
}

int peer_vat_summary(sqlite3* db, const reports::ReportOptions& o, const std::tm& now, const std::string& path) {
  Statement groups(db, kVatSummarySql);
  if (!groups.ok()) return -1;
  PeerRun r(o, path);
  Printed& out = r.out;
  r.header(now);
  out.print(" VAT Summary\r\n From Period %2d      To Period %2d"
            "\r\n V  VATRECD- --RECD--  VATPAID  --PAID--    Net VAT  Net Cash "
            "\r\n -  -------- --------- -------- ---------   -------- ----------",
            o.from_per, o.to_per);
  sqlite3_stmt* s = groups.get();
  sqlite3_bind_int64(s, 1, o.from_per);
  sqlite3_bind_int64(s, 2, o.to_per);
  Sums all;
  while (sqlite3_step(s) == SQLITE_ROW) {
    Sums code;
    // Here the columns run VAT received, net received, VAT paid, net paid, hence 2, 1, 4, 3.
    code.add(sqlite3_column_double(s, 2), sqlite3_column_double(s, 1), sqlite3_column_double(s, 4),
             sqlite3_column_double(s, 3));
    all.add(code.net_received, code.vat_received, code.net_paid, code.vat_paid);
    // The last two columns are received less paid: VAT of 30 received and 12 paid gives 18.00.
    out.print("\r\n %lld %s%s%s%s  %s %s", sqlite3_column_int64(s, 0), Amount(code.vat_received, 9).text,
              Amount(code.net_received, 10).text, Amount(code.vat_paid, 9).text, Amount(code.net_paid, 10).text,
              Amount(code.vat_received - code.vat_paid, 9).text, Amount(code.net_received - code.net_paid, 10).text);
  }
  out.print("\r\n    -------- --------- -------- ---------\r\n Grand Totals");
  // Net VAT is ten wide after one space here and nine wide after two above, so with a one-digit
  // code both end in the same column while the total has room for one digit more.
  out.print("\r\n   %s%s%s%s %s %s", Amount(all.vat_received, 9).text, Amount(all.net_received, 10).text,
            Amount(all.vat_paid, 9).text, Amount(all.net_paid, 10).text,
            Amount(all.vat_received - all.vat_paid, 10).text, Amount(all.net_received - all.net_paid, 10).text);
  out.print("\r\n    ======== ========= ========  ========\r\n%41s.", "");
  return r.finish() ? 0 : -1;
}

}  // namespace bench
