/*
 * Writes the cash book listing, the outstanding listing and the summary from SQLite queries,
 * laying out the bytes by hand. The two listings share cashbook_listing, which writes headings and
 * totals while book_lines takes rows off the query and adds the running balance; the summary has
 * its own loop over grouped sums. Names looks up headings in the table that load_names fills, so
 * load_names has to run first. Output gathers in PeerOut, and a report counts as written only when
 * its final flush has succeeded.
 */
#include "bench/report_peer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "bench/sqlite_peer.h"
#include "dbase/dbase.h"
#include "ledger/ledger.h"

namespace bench {

// x is a string literal pasted into the SQL text. The limits are where two decimals stop fitting
// ten characters: 9999999.99 fits, while 9999999.995 would round to the eleven of 10000000.00, and
// below zero the minus sign costs one digit.
#define PEER_AMOUNT(x) \
  "CASE WHEN " x " >= 9999999.995 OR " x " <= -999999.995 THEN '**********' ELSE printf('%10.2f', " x ") END"
// Columns 0 to 4 are numbers for the loop and column 5 is the finished line. With date 20260315,
// month 03 gives 3 * 3 - 2 = 7, where Mar starts, so the date prints as 15 Mar 26.
#define PEER_LINE                                                                                 \
  "SELECT cb_no, netrecd, vatrecd, netpaid, vatpaid, "                                           \
  "printf(' %-6s %s %2d   %3d %-15s %2d%s%s', cashref2, "                                       \
  "substr(date, 7, 2) || ' ' || substr('JanFebMarAprMayJunJulAugSepOctNovDec', "                 \
  "substr(date, 5, 2) * 3 - 2, 3) || ' ' || substr(date, 3, 2), cb_no, nl_no, details, bank_rec, " \
  PEER_AMOUNT("(netrecd + vatrecd)") ", " PEER_AMOUNT("(netpaid + vatpaid)") ") FROM cashb "

// rowid after cb_no fixes the order of rows within a cash book, on which each running balance
// depends.
const char* const kPeerDetailSql = PEER_LINE "WHERE cb_no >= ?1 AND cb_no <= ?2 ORDER BY cb_no, rowid";
const char* const kPeerOutstandingSql =
    PEER_LINE "WHERE cb_no >= ?1 AND cb_no <= ?2 AND bank_rec <= 0 ORDER BY cb_no, rowid";
const char* const kPeerBooksSql =
    "SELECT DISTINCT cb_no FROM cashb WHERE cb_no >= ?1 AND cb_no <= ?2 ORDER BY cb_no";
const char* const kPeerSummarySql =
    "SELECT cb_no, sum(netrecd), sum(vatrecd), sum(netpaid), sum(vatpaid) FROM cashb GROUP BY cb_no "
    "ORDER BY cb_no";

namespace {

constexpr std::size_t kBufferBytes = 64 * 1024;

// Bytes to the file through a buffer of a fixed size.
class PeerOut {
 public:
  explicit PeerOut(const std::string& path)
      : fd_(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644)) {
    buffer_.reserve(kBufferBytes);
  }
  // Also runs on the early returns, where it writes out what was gathered; a write that fails here
  // can no longer be reported, so a report flushes before it reads ok().
  ~PeerOut() {
    flush();
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0 && !failed_; }
  void put(std::string_view bytes) {
    // Room is made before the append; a piece larger than the whole buffer would make the string
    // grow and still go out complete.
    if (buffer_.size() + bytes.size() > kBufferBytes) flush();
    buffer_.append(bytes);
  }
  void flush() {
    const char* p = buffer_.data();
    std::size_t left = buffer_.size();
    while (left > 0 && fd_ >= 0) {
      // write may take fewer bytes than offered, so the loop moves on by what it took. An error
      // sets failed_ for good, and the buffer is cleared regardless.
      const ssize_t n = ::write(fd_, p, left);
      if (n <= 0) {
        failed_ = true;
        break;
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    buffer_.clear();
  }

 private:
  int fd_;
  bool failed_ = false;
  std::string buffer_;
};

// An amount of width 10 as SQLite's printf writes it, with the report's overflow and sign rules.
std::string amount(double v) {
  if (v >= 9999999.995 || v <= -999999.995) return "**********";
  char text[32];
  // A value such as -0.001 would print as -0.00, so anything that rounds to nothing is written
  // from a plain 0.0.
  sqlite3_snprintf(sizeof text, text, "%10.2f", std::fabs(v) < 0.005 ? 0.0 : v);
  return text;
}

std::string int3(long v) {
  char text[16];
  sqlite3_snprintf(sizeof text, text, "%3d", static_cast<int>(v));
  return text;
}

std::string header(const reports::ReportOptions& o, const std::tm& now) {
  char text[96];
  std::snprintf(text, sizeof text, "\r\n Date & Time %02d/%02d/%02d    %02d:%02d:%02d\r\n ", now.tm_mday,
                now.tm_mon + 1, (now.tm_year + 1900) % 100, now.tm_hour, now.tm_min, now.tm_sec);
  return text + o.yourn.substr(0, 15);
}

// The number and name of a cash book as the reports write them, or the text for none.
class Names {
 public:
  explicit Names(sqlite3* db) : find_(db, "SELECT allnames FROM names WHERE cashb_no = ?1 ORDER BY rowid LIMIT 1") {}
  std::string of(long cash_book) {
    sqlite3_stmt* s = find_.get();
    sqlite3_bind_int64(s, 1, cash_book);
    // The found text is 19 characters for a number of up to three digits and this one is 20, so
    // code that aligns after it measures the length.
    std::string text = " Not found ????     ";
    if (sqlite3_step(s) == SQLITE_ROW) {
      char name[40];
      sqlite3_snprintf(sizeof name, name, "%3d %-15.15s", static_cast<int>(cash_book),
                       reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
      text = name;
    }
    sqlite3_reset(s);
    return text;
  }
  bool ok() const { return find_.ok(); }

 private:
  Statement find_;
};

std::string heading(Names& names, long book) {
  return "\r\n ===================================\r\n Cashbook No " + names.of(book) +
         "\r\n -----------------------------------"
         "\r\n CASHREF DATE    CBNO NLNO DETAILS         PD --RECD--  --PAID--   BALANCE "
         "\r\n ------ -------- ---- ---  --------------- -- --------- --------- ---------";
}

// The state of a listing as it goes: the output, the line count and the sums of the range.
struct Listing {
  PeerOut& out;
  int page;
  int line_count = 4;
  double all[4] = {0, 0, 0, 0};
};

// The lines of one cash book from the query's current row on, each with its running balance
// and the page break after it; returns the step result of the first row of another book.
int book_lines(Listing& l, sqlite3_stmt* q, long book, int row) {
  double section[4] = {0, 0, 0, 0};
  // row is the result of a step already made, so the first row of the next book stays current in q
  // and is not lost when the loop ends.
  for (; row == SQLITE_ROW && sqlite3_column_int64(q, 0) == book; row = sqlite3_step(q)) {
    for (int i = 0; i < 4; ++i) {
      const double v = sqlite3_column_double(q, 1 + i);
      section[i] += v;
      l.all[i] += v;
    }
    l.out.put("\r\n");
    l.out.put(reinterpret_cast<const char*>(sqlite3_column_text(q, 5)));
    // Receipts of 100 and 20 VAT give 120.00; a payment of 30 and 6 VAT on the next row brings it
    // to 84.00.
    l.out.put(amount((section[0] + section[1]) - (section[2] + section[3])));
    if (++l.line_count > l.page) {
      l.out.put("\f");
      l.line_count = 1;
    }
  }
  return row;
}

// Reports 1 and 5: the same loop over the query's lines. Report 1 takes its cash books from
// its lines; report 5 from the range, so that one with nothing outstanding still has its
// heading.
int cashbook_listing(sqlite3* db, const reports::ReportOptions& o, const std::tm& now, const std::string& path,
                     bool outstanding) {
  Statement lines(db, outstanding ? kPeerOutstandingSql : kPeerDetailSql);
  Statement books(db, kPeerBooksSql);
  Names names(db);
  PeerOut out(path);
  if (!lines.ok() || !books.ok() || !names.ok() || !out.ok()) return -1;
  sqlite3_stmt* q = lines.get();
  sqlite3_stmt* b = books.get();
  for (sqlite3_stmt* s : {q, b}) {
    sqlite3_bind_int64(s, 1, o.from_acc);
    sqlite3_bind_int64(s, 2, o.to_acc);
  }
  Listing l{out, o.page};
  out.put(header(o, now));
  out.put(outstanding ? " Outstanding Cheques & Receipts" : " Cash Book Analysed under Cashbook Number");
  out.put("\r\n From Cash Book " + int3(o.from_acc) + "  To Cash Book " + int3(o.to_acc));
  l.line_count += outstanding ? 1 : 2;
  long previous = 0;
  int row = sqlite3_step(q);
  for (;;) {
    // The outstanding listing steps through books, the other through its own lines. Both queries
    // ascend by cb_no over one range, so they stay in step: with books 1, 2, 3 and lines for 1 and
    // 3 alone, row already stands on 3 when book 2 comes, and book 2 gets its heading without
    // lines.
    if (outstanding ? sqlite3_step(b) != SQLITE_ROW : row != SQLITE_ROW) break;
    const long book = sqlite3_column_int64(outstanding ? b : q, 0);
    if (book != previous) {
      out.put(heading(names, book));
      l.line_count += 5;
    }
    row = book_lines(l, q, book, row);
    previous = book;
  }
  if (row != SQLITE_DONE && row != SQLITE_ROW) return -1;
  const double received = l.all[0] + l.all[1], paid = l.all[2] + l.all[3];
  out.put("\r\n" + std::string(46, ' ') + "--------- --------- ---------\r\n Totals" + std::string(38, ' ') +
          amount(received) + amount(paid) + amount(received - paid) + "\r\n" + std::string(46, ' ') +
          "========= ========= =========\f");
  out.flush();
  return out.ok() ? 0 : -1;
}

}  // namespace

int load_names(sqlite3* db) {
  if (exec(db, "DROP TABLE IF EXISTS names; CREATE TABLE names(allnames TEXT, cashb_no INTEGER, "
               "nominal_no INTEGER); CREATE INDEX NAM2 ON names(cashb_no);") != 0)
    return -1;
  Statement insert(db, "INSERT INTO names VALUES(?1, ?2, ?3)");
  if (!insert.ok() || exec(db, "BEGIN") != 0) return -1;
  using namespace ledger;
  dbase::select_table(NAMES1);
  const int previous = dbase::select_index(-1);
  for ((void)dbase::go_top(); !dbase::at_eof(); (void)dbase::skip(1)) {
    const std::string name = dbase::field_text(ALLNAMES);
    // SQLITE_TRANSIENT makes SQLite copy the text, since reset keeps the binding while name ends
    // with each round.
    sqlite3_bind_text(insert.get(), 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert.get(), 2, dbase::field_integer(CASHB_NO));
    sqlite3_bind_int64(insert.get(), 3, dbase::field_integer(NOMINAL_NO));
    if (sqlite3_step(insert.get()) != SQLITE_DONE) return -1;
    sqlite3_reset(insert.get());
  }
  dbase::select_index(previous);
  return exec(db, "COMMIT");
}

int peer_cashbook_report(sqlite3* db, const reports::ReportOptions& o, const std::tm& now, const std::string& path) {
  return cashbook_listing(db, o, now, path, false);
}

int peer_outstanding_report(sqlite3* db, const reports::ReportOptions& o, const std::tm& now,
                            const std::string& path) {
  return cashbook_listing(db, o, now, path, true);
}

// One line per cash book. PAGE is taken to be at least 1: a page break can then fall only
// where a cash book's line starts, between its name and its amounts.
int peer_cashbook_summary(sqlite3* db, const reports::ReportOptions& o, const std::tm& now, const std::string& path) {
  Statement groups(db, kPeerSummarySql);
  Names names(db);
  PeerOut out(path);
  if (!groups.ok() || !names.ok() || !out.ok() || o.page < 1) return -1;
  sqlite3_stmt* g = groups.get();
  out.put(header(o, now));
  out.put(" Cash Book Summary"
          "\r\n CBNO DETAILS          --RECD--  --PAID--   BALANCE "
          "\r\n ---- ---------------  --------- --------- ---------"
          "\r\n ");
  int line_count = 7;
  int col = 1;  // where the stream stands on the current row
  double all[4] = {0, 0, 0, 0}, section[4] = {0, 0, 0, 0};
  auto amounts = [&](const double* s) {
    const double received = s[0] + s[1], paid = s[2] + s[3];
    // The padding brings the amounts to column 22 from wherever col stands: 2 spaces after a
    // 19-character name, 22 after a form feed.
    out.put(std::string(static_cast<std::size_t>(22 - col), ' ') + amount(received) + amount(paid) +
            amount(received - paid));
  };
  bool first = true;
  int r;
  while ((r = sqlite3_step(g)) == SQLITE_ROW) {
    if (!first) {
      // A book's amounts wait until the next row arrives, so the page check below falls between a
      // name and its amounts; the last book's are written after the loop.
      amounts(section);
      ++line_count;
    }
    const std::string who = names.of(sqlite3_column_int64(g, 0));
    out.put("\r\n " + who);
    col = 1 + static_cast<int>(who.size());
    for (int i = 0; i < 4; ++i) {
      section[i] = sqlite3_column_double(g, 1 + i);
      all[i] += section[i];
    }
    if (line_count > o.page) {
      out.put("\f");
      col = 0;
      line_count = 1;
    }
    first = false;
  }
  if (r != SQLITE_DONE) return -1;
  amounts(section);
  out.put("\r\n" + std::string(22, ' ') + " --------- --------- ---------\r\n Totals");
  col = 7;
  amounts(all);
  out.put("\r\n" + std::string(22, ' ') + " ========= ========= =========\f");
  out.flush();
  return out.ok() ? 0 : -1;
}

}  // namespace bench
