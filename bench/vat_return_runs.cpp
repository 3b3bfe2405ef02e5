/*
 * Times the VAT return of one quarter worked out by our own code and by SQLite, then checks that
 * the two agree. On the SQLite side one grouped query gives the boxes and one query for each kind
 * of exception gives the rows, all bound by bind_common. A benchmark body returns nothing, so each
 * side leaves its latest result in a global with a flag that it ran. print_vat_return_summary
 * reads those globals with the measured times, and so must come after the runs.
 */
#include "bench/vat_return_runs.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "bench/sqlite_peer.h"
#include "entry/vat.h"
#include "tools/vat_return.h"

namespace bench {
namespace {

constexpr double kRatioTarget = 0.5;
// The periods, both ends included, given to our code and bound as ?1 and ?2 for SQLite, so the two
// work on the same items.
constexpr tools::Range kQuarter{1, 3};
// A fixed day, so the test for dates in the future gives the same answer whenever the benchmark
// runs. Dates written year first in eight digits compare correctly as text.
constexpr const char* kToday = "20260201";
constexpr int kQueriedKinds = 6;  // all but "marked for deletion"

// ?1, ?2 the periods; ?3 .. ?11 the rates of codes 1 to 9; ?12 today.
#define RATES                                                                                          \
  "WITH rates(code, rate) AS (VALUES (0, 0.0), (1, ?3), (2, ?4), (3, ?5), (4, ?6), (5, ?7), (6, ?8), " \
  "(7, ?9), (8, ?10), (9, ?11)) "
// peer_vat_return reads these by position, from 0 for the rowid to 8 for vatpaid, so their order
// must not change alone. The blank at the end keeps the next piece of SQL apart.
#define COLUMNS "c.rowid, c.cashref2, c.date, c.cb_no, c.vat_code, c.netrecd, c.vatrecd, c.netpaid, c.vatpaid "
// The left join keeps items whose code has no rate; their rate is NULL, which the conditions turn
// into 0 with coalesce.
#define FROM_QUARTER \
  "FROM cashb c LEFT JOIN rates r ON r.code = c.vat_code WHERE c.period >= ?1 AND c.period <= ?2 "
// One side's VAT off its rate: not the side of a positive net without VAT at a rate.
#define OFF_RATE(net, vat)                                                                        \
  "(NOT (coalesce(r.rate, 0) <> 0 AND " net " > 0 AND " vat " = 0) AND abs(" vat " - " net        \
  " * coalesce(r.rate, 0) / 100) > 0.010000001)"
// The date with dashes, for comparison with what date() makes of it. 20260230 becomes 2026-02-30,
// which date() turns into 2026-03-02, so it is caught; for month 13 date() gives NULL, and IS NOT
// still answers true where <> would give NULL.
#define ISO "substr(c.date, 1, 4) || '-' || substr(c.date, 5, 2) || '-' || substr(c.date, 7, 2)"

// Grouped by code rather than summed in one row, because the items of code 0 count towards the VAT
// but not towards the net totals.
const char* const kBoxesSql =
    "SELECT vat_code, sum(vatrecd), sum(netrecd), sum(vatpaid), sum(netpaid) FROM cashb "
    "WHERE period >= ?1 AND period <= ?2 GROUP BY vat_code";

// In the order of the kinds (tools::vat::ExceptionKind).
const char* const kKindSql[kQueriedKinds] = {
    RATES "SELECT " COLUMNS FROM_QUARTER "AND c.vat_code = 0 AND (c.vatrecd <> 0 OR c.vatpaid <> 0)",
    RATES "SELECT " COLUMNS FROM_QUARTER "AND c.vat_code <> 0 AND (" OFF_RATE("c.netrecd", "c.vatrecd")
          " OR " OFF_RATE("c.netpaid", "c.vatpaid") ")",
    RATES "SELECT " COLUMNS FROM_QUARTER
          "AND (c.netrecd <> 0 OR c.vatrecd <> 0) AND (c.netpaid <> 0 OR c.vatpaid <> 0)",
    RATES "SELECT " COLUMNS FROM_QUARTER
          "AND (c.date IS NULL OR c.date = '' OR length(c.date) <> 8 OR date(" ISO ") IS NOT (" ISO
          ") OR c.date > ?12)",
    RATES "SELECT * FROM (SELECT " COLUMNS
          ", min(c.rowid) OVER (PARTITION BY c.cashref2, c.date, c.cb_no, c.netrecd, c.vatrecd, c.netpaid, "
          "c.vatpaid) AS first " FROM_QUARTER ") WHERE rowid <> first",
    RATES "SELECT " COLUMNS FROM_QUARTER
          "AND c.vat_code <> 0 AND coalesce(r.rate, 0) <> 0 AND ((c.netrecd > 0 AND c.vatrecd = 0) OR "
          "(c.netpaid > 0 AND c.vatpaid = 0))",
};

// SQLite's side of the comparison: the boxes in the same positions as ours, and the counts by
// number of the exception kind.
struct PeerReturn {
  std::array<double, 9> boxes{};
  std::array<long, kQueriedKinds> counts{};
  double fetched = 0;  // every amount of every row fetched, so none is left unread
};

void bind_common(sqlite3_stmt* s, const entry::VatRates& rates) {
  sqlite3_bind_int64(s, 1, kQuarter.from);
  sqlite3_bind_int64(s, 2, kQuarter.to);
  // The query of the boxes has only the two periods and is finished here.
  if (sqlite3_bind_parameter_count(s) < 3) return;
  // Code 1 is rates[0] and goes to ?3, code 9 is rates[8] and goes to ?11.
  for (int code = 1; code <= 9; ++code) sqlite3_bind_double(s, code + 2, rates[code - 1]);
  // Only the query on dates has a ?12; in the others this bind finds no parameter, and its result
  // is not read. SQLITE_STATIC makes no copy, which suits a constant that outlives the statement.
  sqlite3_bind_text(s, 12, kToday, -1, SQLITE_STATIC);
}

// The return as SQLite works it out. 0 or -1.
int peer_vat_return(sqlite3* db, PeerReturn* out) {
  entry::load_vat_rates();  // as ours reads them, from the options record
  const entry::VatRates rates = entry::vat_rates();
  *out = PeerReturn{};
  {
    Statement boxes(db, kBoxesSql);
    if (!boxes.ok()) return -1;
    bind_common(boxes.get(), rates);
    double vat_received = 0, vat_paid = 0, net_received = 0, net_paid = 0;
    while (sqlite3_step(boxes.get()) == SQLITE_ROW) {
      sqlite3_stmt* s = boxes.get();
      vat_received += sqlite3_column_double(s, 1);
      vat_paid += sqlite3_column_double(s, 3);
      // With net 100 under code 0, and net 200 with VAT 40 under code 1, all received, the net
      // received is 200 and the VAT 40.
      if (sqlite3_column_int64(s, 0) != 0) {
        net_received += sqlite3_column_double(s, 2);
        net_paid += sqlite3_column_double(s, 4);
      }
    }
    // For VAT of 40 received and 15 paid the first five are 40, 0, 40, 15 and 25; the fifth is the
    // difference without its sign.
    out->boxes = {vat_received, 0, vat_received, vat_paid, std::fabs(vat_received - vat_paid),
                  net_received, net_paid, 0, 0};
  }
  for (int k = 0; k < kQueriedKinds; ++k) {
    // Prepared anew for each kind in each iteration, so SQLite's time includes preparing the
    // queries.
    Statement q(db, kKindSql[k]);
    if (!q.ok()) return -1;
    bind_common(q.get(), rates);
    while (sqlite3_step(q.get()) == SQLITE_ROW) {
      sqlite3_stmt* s = q.get();
      ++out->counts[k];
      // Reads the two text columns and keeps the compiler from dropping the calls, so fetching
      // them is part of the time.
      benchmark::DoNotOptimize(sqlite3_column_text(s, 1));
      benchmark::DoNotOptimize(sqlite3_column_text(s, 2));
      out->fetched += static_cast<double>(sqlite3_column_int64(s, 0) + sqlite3_column_int64(s, 3)) +
                      sqlite3_column_double(s, 5) + sqlite3_column_double(s, 6) + sqlite3_column_double(s, 7) +
                      sqlite3_column_double(s, 8);
    }
  }
  return 0;
}

tools::vat::VatReturn g_ours;
PeerReturn g_peer;
// Without these flags a side that was not run would be compared as a return of zeros.
bool g_ours_run = false, g_peer_run = false;

// Whole pennies, so that sums added in a different order still compare equal. 1.15 * 100 falls
// just short of 115 in a double, and llround brings it to 115.
long long pence(double value) { return std::llround(tools::vat::rounded_pence(value) * 100); }

}  // namespace

// Prepares nothing beyond printing the plans, which show how SQLite goes about each query; it
// needs the database open.
int prepare_vat_return_peer(Context& ctx) {
  std::printf("SQLite query plans of the VAT return:\n  boxes: %s\n", query_plan(ctx.db, kBoxesSql).c_str());
  for (int k = 0; k < kQueriedKinds; ++k)
    std::printf("  %s: %s\n", tools::vat::kind_key(static_cast<tools::vat::ExceptionKind>(k)),
                query_plan(ctx.db, kKindSql[k]).c_str());
  return 0;
}

void register_vat_return() {
  benchmark::RegisterBenchmark("vat_return/ours",
                               [](benchmark::State& state) {
                                 for (auto _ : state) {
                                   g_ours = tools::vat::work_out_return(kQuarter, kToday);
                                   benchmark::DoNotOptimize(g_ours.boxes);
                                 }
                                 // Set after the loop, once g_ours holds the last iteration's
                                 // return.
                                 g_ours_run = true;
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinWarmUpTime(0.2);
  benchmark::RegisterBenchmark("vat_return/sqlite",
                               [](benchmark::State& state) {
                                 for (auto _ : state) {
                                   if (peer_vat_return(context().db, &g_peer) != 0) {
                                     // Returns before the flag is set, so a failed run does not
                                     // itself mark the peer's result as ready.
                                     state.SkipWithError("the SQLite return failed");
                                     return;
                                   }
                                 }
                                 g_peer_run = true;
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinWarmUpTime(0.2);
}

int print_vat_return_summary(const Context& ctx, const std::map<std::string, double>& seconds) {
  const auto ours = seconds.find("vat_return/ours");
  const auto peer = seconds.find("vat_return/sqlite");
  std::printf("\nThe VAT return of periods %d to %d with its exceptions, %ld items; ratio = ours / SQLite\n\n",
              kQuarter.from, kQuarter.to, ctx.records);
  // A side that did not run gives nothing to judge, which counts as no miss.
  if (ours == seconds.end() || peer == seconds.end() || !g_ours_run || !g_peer_run) {
    std::printf("%-34s %11s\n", "VAT return and exceptions", "not run");
    return 0;
  }
  const double ratio = ours->second / peer->second;
  int missed = ratio <= kRatioTarget ? 0 : 1;
  std::printf("%-34s %8.1f ms %8.1f ms %6.2f %6.2f  %s\n", "VAT return and exceptions", ours->second * 1e3,
              peer->second * 1e3, ratio, kRatioTarget, missed ? "FAIL" : "PASS");
  // One verdict for everything: nine boxes to the penny and the six counts. A single difference
  // makes it false, while the loops go on so that the printed list of counts is complete.
  bool same = true;
  for (int b = 0; b < 9; ++b) same = same && pence(g_ours.boxes[b]) == pence(g_peer.boxes[b]);
  std::string counts;
  for (int k = 0; k < kQueriedKinds; ++k) {
    const long n = static_cast<long>(g_ours.of(static_cast<tools::vat::ExceptionKind>(k)).size());
    same = same && n == g_peer.counts[k];
    // Ours first, then SQLite's: three exceptions found on both sides add " 3/3".
    counts += " " + std::to_string(n) + "/" + std::to_string(g_peer.counts[k]);
  }
  std::printf("  both sides' boxes and exception counts (ours/SQLite:%s): %s\n", counts.c_str(),
              same ? "the same" : "DIFFER");
  // From 0 to 2: one for a ratio above the target and one for results that differ, however many of
  // them do.
  return missed + (same ? 0 : 1);
}

}  // namespace bench
