/*
 * Runs two plain passes over the raw cash book table and checks their results against SQLite and
 * our own report. prepare_floors has to come first, as it fills the layouts and field positions
 * that both passes read from globals. The streaming pass leaves its sums in g_stream, the writer
 * leaves its bytes in a printer file, and the benchmark loops set a flag once an iteration has
 * succeeded. check_floors compares only what those flags say has run, so it belongs after the
 * benchmarks and before the printer file is removed. The shared state has no locks and suits one
 * thread.
 */
#include "bench/floors.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/raw_table.h"
#include "bench/report_runs.h"
#include "bench/sqlite_peer.h"
#include "tests/fixtures/ledger_records.h"

namespace bench {
namespace {

// Where each field lies in a raw record. prepare_floors fills this by position, so the order of
// the members must match its list.
struct CashFields {
  RawField ref, cb_no, date, details, netrecd, vatrecd, netpaid, vatpaid, nl_no, bank_rec;
};

RawTable g_cash, g_names;
CashFields g_fields;
RawField g_allnames, g_cashb_no;

// --- the streaming pass -----------------------------------------------------------------

constexpr int kAccounts = 1000, kBooks = 100;

// The second index is the amount: 0 NETRECD, 1 VATRECD, 2 NETPAID, 3 VATPAID, the order in which
// compare_sums selects its columns.
struct StreamSums {
  long long nominal[kAccounts][4] = {};
  long long book[kBooks][4] = {};
  long outside = 0;  // items whose numbers the arrays do not hold
};

StreamSums g_stream;
// Set only after a successful iteration, so that check_floors does not judge a floor that was
// filtered out or failed at once.
bool g_stream_ran = false, g_writer_ran = false;
std::vector<char> g_chunk;

// Returns 0, or -1 when the table cannot be opened or read. The sums then hold only part of the
// file.
int stream_pass(StreamSums& s) {
  // The benchmark calls this many times on the same sums; without the reset each pass would add to
  // the one before.
  s = StreamSums{};
  const int fd = ::open(g_cash.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  // Whole records only, so that none straddles two reads: a length of 100 gives 10485 records, or
  // 1048500 bytes.
  const long per_read = static_cast<long>((1 << 20) / g_cash.length);
  g_chunk.resize(static_cast<std::size_t>(per_read * g_cash.length));
  const CashFields& f = g_fields;
  for (long first = 0; first < g_cash.records; first += per_read) {
    // The last read takes just the records that are left.
    const long n = std::min(per_read, g_cash.records - first);
    if (!read_raw_records(g_cash, fd, first, n, g_chunk.data())) return ::close(fd), -1;
    for (long r = 0; r < n; ++r) {
      const char* rec = g_chunk.data() + r * g_cash.length;
      const long long amounts[4] = {raw_hundredths(rec + f.netrecd.offset, f.netrecd.width),
                                    raw_hundredths(rec + f.vatrecd.offset, f.vatrecd.width),
                                    raw_hundredths(rec + f.netpaid.offset, f.netpaid.width),
                                    raw_hundredths(rec + f.vatpaid.offset, f.vatpaid.width)};
      const long nl = raw_whole_number(rec + f.nl_no.offset, f.nl_no.width);
      const long cb = raw_whole_number(rec + f.cb_no.offset, f.cb_no.width);
      // Both numbers must fit before either array is touched, so the two arrays always sum the
      // same items. An item left out is counted, and check_floors reports it as a failure.
      if (nl >= 0 && nl < kAccounts && cb >= 0 && cb < kBooks) {
        for (int i = 0; i < 4; ++i) {
          s.nominal[nl][i] += amounts[i];
          s.book[cb][i] += amounts[i];
        }
      } else {
        ++s.outside;
      }
    }
  }
  ::close(fd);
  return 0;
}

// --- the naive writer of report 1 ---------------------------------------------------------

constexpr std::size_t kBufferBytes = 64 * 1024;  // as the output model's

// Collects formatted text and appends it to a file. The file is not truncated here, so the caller
// empties it first when it wants only the new text.
class Out {
 public:
  explicit Out(const std::string& path) : fd_(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644)) {}
  ~Out() {
    flush();
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0 && !failed_; }
  void print(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    // Leaves at least 512 bytes for the text to come. One call must stay shorter than that,
    // because vsnprintf returns the full length even when it cuts the text, and used_ moves on by
    // that length.
    if (kBufferBytes - used_ < 512) flush();
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer_ + used_, kBufferBytes - used_, format, args);
    va_end(args);
    if (n > 0) used_ += static_cast<std::size_t>(n);
  }
  // A write may take only part of the bytes, so the loop goes on from where it stopped. After a
  // failure the rest is dropped and the buffer still emptied, which leaves print room to work;
  // ok() keeps the failure.
  void flush() {
    for (std::size_t done = 0; done < used_ && fd_ >= 0;) {
      const ssize_t n = ::write(fd_, buffer_ + done, used_ - done);
      if (n <= 0) {
        failed_ = true;
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    used_ = 0;
  }

 private:
  int fd_;
  bool failed_ = false;
  char buffer_[kBufferBytes];
  std::size_t used_ = 0;
};

std::vector<char> g_table;                  // every record, read again in each iteration
std::vector<std::vector<long>> g_by_book;   // the records of each cash book of the range

// An amount of hundredths in ten characters as "%10.2f" writes its value, asterisks when it
// does not fit; written by hand, as a plain program keeping money in whole pence would.
struct Money {
  // Fills the text from its right end. For -12345 it puts down 5, 4, the point, 3, 2, 1 and the
  // sign, then pads to "   -123.45".
  explicit Money(long long v) {
    char* e = text + 10;
    *e = '\0';
    // Negated as unsigned, since the lowest long long has no positive counterpart and negating it
    // directly would overflow.
    unsigned long long u = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    *--e = static_cast<char>('0' + u % 10);
    u /= 10;
    *--e = static_cast<char>('0' + u % 10);
    u /= 10;
    *--e = '.';
    // Runs at least once, so that 5 becomes "0.05" and not ".05".
    do {
      *--e = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u != 0 && e > text);
    // Too wide means digits left over, or no place for the sign: 999999999 just fits as
    // "9999999.99", while -100000000 fills all ten places before its "-".
    if (u != 0 || (v < 0 && e == text)) {
      std::memset(text, '*', 10);
      return;
    }
    if (v < 0) *--e = '-';
    while (e > text) *--e = ' ';
  }
  char text[11];
};

// "DD MMM YY", or blanks for a date that is not eight digits.
void day_month_year(const char* d, char out[10]) {
  // "20240315" gives "15 Mar 24". The text is a raw field without a terminator, hence the explicit
  // lengths in the format below.
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int i = 0; i < 8; ++i)
    if (d[i] < '0' || d[i] > '9') return (void)std::snprintf(out, 10, "%9s", "");
  const int month = (d[4] - '0') * 10 + (d[5] - '0');
  std::snprintf(out, 10, "%.2s %s %.2s", d + 6, month >= 1 && month <= 12 ? kMonths[month - 1] : "???", d + 2);
}

// The name of each cash book as NAM2 finds it first: the first record that bears its number.
std::map<long, std::string> cash_book_names() {
  std::map<long, std::string> names;
  // A negative offset marks a field that was not found. The map is then empty and the report
  // prints its "Not found" text for the books.
  if (g_allnames.offset < 0 || g_cashb_no.offset < 0) return names;
  std::vector<char> all(static_cast<std::size_t>(g_names.records * g_names.length));
  const int fd = ::open(g_names.path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool read = fd >= 0 && read_raw_records(g_names, fd, 0, g_names.records, all.data());
  if (fd >= 0) ::close(fd);
  for (long r = 0; read && r < g_names.records; ++r) {
    const char* rec = all.data() + r * g_names.length;
    // The field need not end in a zero byte, so the search for one stops at the field's width.
    const std::string name(rec + g_allnames.offset, strnlen(rec + g_allnames.offset, g_allnames.width));
    // emplace leaves an existing key alone, which is what makes the first record win over later
    // duplicates.
    names.emplace(raw_whole_number(rec + g_cashb_no.offset, g_cashb_no.width), name);
  }
  return names;
}

// Reads the whole table, sorts record numbers into one list per cash book, then prints book by
// book. Returns 0, or -1 when the table cannot be read or the output cannot be opened or written.
int write_report_1(const reports::ReportOptions& o, const std::tm& now, const std::string& path) {
  g_table.resize(static_cast<std::size_t>(g_cash.records * g_cash.length));
  const int fd = ::open(g_cash.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  const bool read = read_raw_records(g_cash, fd, 0, g_cash.records, g_table.data());
  ::close(fd);
  if (!read) return -1;
  const CashFields& f = g_fields;
  // One list for each book of the range, both ends included: books 5 to 8 need four, and book 5
  // has index 0.
  g_by_book.resize(static_cast<std::size_t>(o.to_acc - o.from_acc + 1));
  // Drops the record numbers of the previous iteration but keeps the memory of the lists.
  for (std::vector<long>& records : g_by_book) records.clear();
  for (long r = 0; r < g_cash.records; ++r) {
    const long book = raw_whole_number(g_table.data() + r * g_cash.length + f.cb_no.offset, f.cb_no.width);
    // Records are met in file order, so each list stays in record order without a sort.
    if (book >= o.from_acc && book <= o.to_acc) g_by_book[static_cast<std::size_t>(book - o.from_acc)].push_back(r);
  }
  const std::map<long, std::string> names = cash_book_names();

  Out out(path);
  if (!out.ok()) return -1;
  out.print("\r\n Date & Time %02d/%02d/%02d    %02d:%02d:%02d\r\n %-15.15s", now.tm_mday, now.tm_mon + 1,
            now.tm_year % 100, now.tm_hour, now.tm_min, now.tm_sec, o.yourn.c_str());
  out.print(" Cash Book Analysed under Cashbook Number\r\n From Cash Book %3d  To Cash Book %3d", o.from_acc, o.to_acc);
  int line_count = 6;
  long long all[4] = {0, 0, 0, 0};
  for (long book = o.from_acc; book <= o.to_acc; ++book) {
    const std::vector<long>& records = g_by_book[static_cast<std::size_t>(book - o.from_acc)];
    if (records.empty()) continue;
    const auto name = names.find(book);
    char who[32];
    if (name != names.end()) std::snprintf(who, sizeof who, "%3ld %-15.15s", book, name->second.c_str());
    else std::snprintf(who, sizeof who, " Not found ????     ");
    out.print("\r\n ===================================\r\n Cashbook No %s\r\n -----------------------------------"
              "\r\n CASHREF DATE    CBNO NLNO DETAILS         PD --RECD--  --PAID--   BALANCE "
              "\r\n ------ -------- ---- ---  --------------- -- --------- --------- ---------",
              who);
    // The heading above holds five line breaks. The page limit is not tested here, only after the
    // next item.
    line_count += 5;
    long long sums[4] = {0, 0, 0, 0};
    for (const long r : records) {
      const char* rec = g_table.data() + r * g_cash.length;
      long long item[4];
      // The first two are received and the last two paid; the sums by index below rely on this
      // order.
      const RawField* amounts[4] = {&f.netrecd, &f.vatrecd, &f.netpaid, &f.vatpaid};
      for (int i = 0; i < 4; ++i) {
        item[i] = raw_hundredths(rec + amounts[i]->offset, amounts[i]->width);
        sums[i] += item[i];
        all[i] += item[i];
      }
      char date[10];
      day_month_year(rec + f.date.offset, date);
      // The precisions stop each %s inside the record, whose fields have no terminators. The last
      // amount is the book's running balance, this item included: 120.00 received and then 60.00
      // paid shows 120.00, then 60.00.
      out.print("\r\n %-6.6s %s %-2.2s   %-3.3s %-15.15s %-2.2s%s%s%s", rec + f.ref.offset, date, rec + f.cb_no.offset,
                rec + f.nl_no.offset, rec + f.details.offset, rec + f.bank_rec.offset,
                Money(item[0] + item[1]).text, Money(item[2] + item[3]).text,
                Money((sums[0] + sums[1]) - (sums[2] + sums[3])).text);
      // With a page of 60, the first book starts its items at 11, so the form feed follows its
      // fiftieth item.
      if (++line_count > o.page) {
        out.print("\f");
        line_count = 1;
      }
    }
  }
  const long long received = all[0] + all[1], paid = all[2] + all[3];
  // The rules and totals end in the same column: 46 blanks and 9 dashes make 55, as do 7 for the
  // label, 38 blanks and an amount of 10.
  out.print("\r\n%46s--------- --------- ---------\r\n Totals%38s%s%s%s\r\n%46s========= ========= =========\f", "", "",
            Money(received).text, Money(paid).text, Money(received - paid).text, "");
  // Flushed before ok() is asked, because a failure in the destructor's flush would come too late
  // to be returned.
  out.flush();
  return out.ok() ? 0 : -1;
}

// Out only appends, so without this each iteration would lengthen the file and its bytes would no
// longer match one report.
void empty_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) ::close(fd);
}

// The SQLite GROUP BY sums in hundredths, against the streaming pass's.
int compare_sums(const Context& ctx, const char* column, const long long (*sums)[4], int size,
                 std::vector<std::string>& lines) {
  // A column name cannot be a bound parameter, so it goes into the text; the callers pass fixed
  // names.
  const std::string sql = std::string("SELECT ") + column + ", sum(netrecd), sum(vatrecd), sum(netpaid), sum(vatpaid) "
                          "FROM cashb GROUP BY " + column;
  Statement q(ctx.db, sql.c_str());
  if (!q.ok()) return 1;
  long groups = 0, differ = 0;
  std::vector<bool> met(static_cast<std::size_t>(size), false);
  while (sqlite3_step(q.get()) == SQLITE_ROW) {
    const long n = static_cast<long>(sqlite3_column_int64(q.get(), 0));
    ++groups;
    // Such a group has no place in the arrays and counts as one difference.
    if (n < 0 || n >= size) {
      ++differ;
      continue;
    }
    met[static_cast<std::size_t>(n)] = true;
    // SQLite sums doubles, so the product can fall just short of a whole number: 0.29 * 100 gives
    // 28.999999999999996, which rounds to 29.
    for (int i = 0; i < 4; ++i)
      if (std::llround(sqlite3_column_double(q.get(), 1 + i) * 100) != sums[n][i]) ++differ;
  }
  // A number SQLite has no group for must have sums of zero in the pass, or the pass has put an
  // item where none belongs.
  for (int n = 0; n < size; ++n)
    if (!met[static_cast<std::size_t>(n)])
      for (int i = 0; i < 4; ++i) differ += sums[n][i] != 0;
  char text[160];
  std::snprintf(text, sizeof text, "floor_stream: sums by %s %s SQLite's GROUP BY (%ld groups)", column,
                differ == 0 ? "the same to the penny as" : "DIFFER from", groups);
  // The line is added whether the sums agree or not, and the result is at most 1 however many
  // differ.
  lines.push_back(text);
  return differ == 0 ? 0 : 1;
}

}  // namespace

std::string writer_floor_path() { return context().dir + "/floor_report_1.prn"; }

int prepare_floors(Context& ctx) {
  if (!read_raw_layout(ctx.dir + "/CASHB1.DBF", g_cash)) {
    std::fprintf(stderr, "varnholt-bench: cannot read the layout of CASHB1.DBF for the floors\n");
    return -1;
  }
  g_fields = {g_cash.field("CASHREF2"), g_cash.field("CB_NO"),   g_cash.field("DATE"),    g_cash.field("DETAILS"),
              g_cash.field("NETRECD"),  g_cash.field("VATRECD"), g_cash.field("NETPAID"), g_cash.field("VATPAID"),
              g_cash.field("NL_NO"),    g_cash.field("BANK_REC")};
  for (const RawField* p : {&g_fields.ref, &g_fields.cb_no, &g_fields.date, &g_fields.details, &g_fields.netrecd,
                         &g_fields.vatrecd, &g_fields.netpaid, &g_fields.vatpaid, &g_fields.nl_no, &g_fields.bank_rec})
    if (p->offset < 0) {
      std::fprintf(stderr, "varnholt-bench: CASHB1.DBF lacks a field the floors read\n");
      return -1;
    }
  // NAMES1 is optional: without it the writer still runs, only without the book names.
  if (read_raw_layout(ctx.dir + "/NAMES1.DBF", g_names)) {
    g_allnames = g_names.field("ALLNAMES");
    g_cashb_no = g_names.field("CASHB_NO");
  }
  return 0;
}

void register_floors() {
  with_spread(benchmark::RegisterBenchmark(kStreamFloor,
                                           [](benchmark::State& s) {
                                             for (auto _ : s) {
                                               if (stream_pass(g_stream) != 0) {
                                                 s.SkipWithError("CASHB1.DBF could not be read");
                                                 break;
                                               }
                                               g_stream_ran = true;
                                             }
                                           }),
              kReportRepetitions)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinWarmUpTime(0.2);
  with_spread(benchmark::RegisterBenchmark(kWriterFloor,
                                           [](benchmark::State& s) {
                                             const std::string path = writer_floor_path();
                                             for (auto _ : s) {
                                               // Emptying the file is not part of the report's
                                               // work, so it is kept out of the time.
                                               s.PauseTiming();
                                               empty_file(path);
                                               s.ResumeTiming();
                                               if (write_report_1(report_options(), fixtures::report_time(), path) != 0) {
                                                 s.SkipWithError("the naive writer failed");
                                                 break;
                                               }
                                               g_writer_ran = true;
                                             }
                                           }),
              kReportRepetitions)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinWarmUpTime(0.2);
}

int check_floors(const Context& ctx, const std::string& ours, std::vector<std::string>& lines) {
  int failed = 0;
  if (g_stream_ran && g_stream.outside > 0) {
    lines.push_back("floor_stream: " + std::to_string(g_stream.outside) + " items outside its arrays");
    ++failed;
  }
  if (g_stream_ran) {
    failed += compare_sums(ctx, "nl_no", g_stream.nominal, kAccounts, lines);
    failed += compare_sums(ctx, "cb_no", g_stream.book, kBooks, lines);
  }
  if (!g_writer_ran) return failed;
  // rows holds the size in bytes here, and both size and sum must agree.
  const Check a = file_check(writer_floor_path()), b = file_check(ours);
  if (b.rows == 0) return failed;  // our report 1 did not run
  const bool same = a.rows > 0 && a.rows == b.rows && a.sum == b.sum;
  lines.push_back(std::string("floor_report_1: ") + (same ? "the same bytes as our report 1" : "DIFFERS from our report 1") +
                      " (" + std::to_string(a.rows) + " and " + std::to_string(b.rows) + " bytes)");
  return failed + (same ? 0 : 1);
}

void remove_floor_files() { std::remove(writer_floor_path().c_str()); }

}  // namespace bench
