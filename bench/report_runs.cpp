// Reports 1, 2, 5, 3, 4, T, 6, 7 and 8 on the whole ledger, written to a printer file: ours
// (the report functions through the printer stream) and SQLite's (report_peer.h,
// report_peer_ledger.h; none for report 8), registered side by side.
// Each iteration starts on an empty file; after the runs both sides' files must hold the same
// bytes. The memory a report needs is measured apart, after the timed runs. Each of ours is
// then set against its floor (floors.h): the summaries against the streaming pass, the
// listings against the naive writer of report 1.
#include "bench/report_runs.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/floors.h"
#include "bench/heap_count.h"
#include "bench/report_peer.h"
#include "bench/report_peer_ledger.h"
#include "bench/sqlite_peer.h"
#include "reports/printer_terminal.h"
#include "reports/reports.h"
#include "tests/fixtures/ledger_records.h"

namespace bench {
namespace {

// Compared with the ratio of the two medians, so lower is better: 40 ms for ours against 100 ms
// for SQLite gives 0.4 and passes, 60 ms gives 0.6 and fails. Report T carries its own, stricter
// figure in the table below.
constexpr double kRatioTarget = 0.5;
// Compared with the heap growth in KiB, so a report may hold at most 1 MiB above what was live
// before it started. It applies to report 8 as well, which has no SQLite side.
constexpr long kMemoryTargetKib = 1024;
// The most a report may take of its floor's time: a summary of the streaming pass's, a
// listing of the naive writer's.
constexpr double kSummaryFloorTarget = 2.0;
constexpr double kListingFloorTarget = 1.3;

using PeerReport = int (*)(sqlite3*, const reports::ReportOptions&, const std::tm&, const std::string&);

// One row drives registration, the memory run, both result tables and the removal of the files.
// The initialisers in kReports are positional, so a new member needs a value in the same place in
// each row.
struct ReportPair {
  const char* name;
  const char* label;
  reports::ReportFunction ours;
  PeerReport peer;  // nullptr: ours alone
  reports::ReportOptions (*options)();
  double target;      // the most ours / SQLite may be
  const char* floor;  // the floor's benchmark name
  double floor_target;
};

// The row for report 1 has to stay first, because our_report_1_path() takes element 0. Each name
// must be unique: it forms the benchmark name, the file name and the keys of the timing, check and
// memory maps. Report 8 has a null peer, so its SQLite target of 0 is not looked at.
const ReportPair kReports[] = {
    {"report_1", "report 1, cash book by cash book", reports::cashbook_report, peer_cashbook_report, report_options,
     kRatioTarget, kWriterFloor, kListingFloorTarget},
    {"report_2", "report 2, cash-book summary", reports::cashbook_summary, peer_cashbook_summary, report_options,
     kRatioTarget, kStreamFloor, kSummaryFloorTarget},
    {"report_5", "report 5, outstanding items", reports::outstanding_report, peer_outstanding_report, report_options,
     kRatioTarget, kWriterFloor, kListingFloorTarget},
    {"report_3", "report 3, nominal ledger analysis", reports::nominal_analysis, peer_nominal_analysis,
     ledger_report_options, kRatioTarget, kWriterFloor, kListingFloorTarget},
    {"report_4", "report 4, nominal ledger summary", reports::nominal_summary, peer_nominal_summary,
     ledger_report_options, kRatioTarget, kStreamFloor, kSummaryFloorTarget},
    {"report_T", "report T, trial balance", reports::trial_balance, peer_trial_balance, ledger_report_options, 0.1,
     kStreamFloor, kSummaryFloorTarget},
    {"report_6", "report 6, VAT analysis", reports::vat_analysis, peer_vat_analysis, ledger_report_options,
     kRatioTarget, kWriterFloor, kListingFloorTarget},
    {"report_7", "report 7, VAT summary", reports::vat_summary, peer_vat_summary, ledger_report_options, kRatioTarget,
     kStreamFloor, kSummaryFloorTarget},
    {"report_8", "report 8, items by reference", reports::reference_report, nullptr, ledger_report_options, 0,
     kWriterFloor, kListingFloorTarget},
};

// Filled by measure_report_memory() and read by print_report_summary(); a report without an entry
// counts as -1 KiB there and fails its target.
std::map<std::string, long> g_memory_kib;  // by report name
// The size of the file from the memory run, used for the output column.
std::map<std::string, long> g_bytes;
long g_calibration_kib = -1;  // what the measurement shows for 8 MiB touched

std::string out_path(const ReportPair& r, const char* side) {
  return context().dir + "/" + r.name + "-" + side + ".prn";
}

// Creates the file or cuts it to length 0. The reports append, so without this each iteration
// would add another copy and the byte comparison would depend on the iteration counts. A failed
// open is passed over here.
void empty_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) ::close(fd);
}

// Times our report function through print_report(). The check afterwards reads the file left by
// the last iteration and stores it under the benchmark name, where print_report_summary() looks
// for it.
void run_ours(benchmark::State& state, const ReportPair& r, const std::string& name) {
  const std::string path = out_path(r, "ours");
  for (auto _ : state) {
    // Truncating the file is setup, so the clock is stopped for it and the measured time covers
    // only the report.
    state.PauseTiming();
    empty_file(path);
    state.ResumeTiming();
    if (!reports::print_report(r.ours, r.options(), path, fixtures::report_time())) {
      // SkipWithError() marks the run as failed but does not leave the loop, hence the break.
      state.SkipWithError("the report could not be written");
      break;
    }
  }
  context().checks[name] = file_check(path);
}

// The same loop as run_ours() over the SQLite writer, with the same options and report time. The
// sense of the result differs: a peer returns 0 for success, whereas print_report() returns a
// value that is true for success.
void run_peer(benchmark::State& state, const ReportPair& r, const std::string& name) {
  const std::string path = out_path(r, "sqlite");
  for (auto _ : state) {
    state.PauseTiming();
    empty_file(path);
    state.ResumeTiming();
    if (r.peer(context().db, r.options(), fixtures::report_time(), path) != 0) {
      state.SkipWithError("the SQLite report failed");
      break;
    }
  }
  context().checks[name] = file_check(path);
}

// How far the heap rose above what was live before while fn ran (heap_count.h), in KiB.
long peak_growth_kib(const std::function<void()>& fn) {
  // The live figure is taken before fn runs, so memory already held, such as warm caches, is
  // subtracted. With 5120 KiB live before and a peak of 5632 KiB the result is 512. The division
  // drops a part of a KiB, so growth of 1000 bytes shows as 0.
  const std::size_t before = heap_live_bytes();
  heap_reset_peak();
  fn();
  return static_cast<long>((heap_peak_bytes() - before) / 1024);
}

std::string duration(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f ms", seconds * 1e3);
  return text;
}

}  // namespace

reports::ReportOptions report_options() {
  reports::ReportOptions o;
  o.from_acc = 0;
  o.to_acc = 99;
  o.page = kReportPage;
  o.pause = 0;
  o.reptype = reports::kReportPrinter;
  o.yourn = "Bench Ledger   ";
  return o;
}

// load_names() has to come first, because the queries are prepared against its tables to get their
// plans. An unexpected plan is marked in the output and added to the notes but does not fail the
// call; only the loading or the ledger reports' own preparation can do that.
int prepare_report_peer(Context& ctx) {
  if (load_names(ctx.db) != 0) return -1;
  std::printf("SQLite query plans of the reports:\n");
  const struct {
    const char* what;
    const char* sql;
  } kQueries[] = {{"report 1", kPeerDetailSql},
                  {"report 2", kPeerSummarySql},
                  {"report 5", kPeerOutstandingSql},
                  {"report 5, its cash books", kPeerBooksSql}};
  for (const auto& q : kQueries) {
    const std::string plan = query_plan(ctx.db, q.sql);
    // The plan is searched as text: SQLite names the index it walks and writes TEMP B-TREE when it
    // has to sort or group by itself. An empty plan, from a query that could not be prepared, has
    // no index name and is noted too.
    const bool indexed = plan.find("INDEX CBA3") != std::string::npos;
    const bool sorts = plan.find("TEMP B-TREE") != std::string::npos;
    std::printf("  %s: %s%s\n", q.what, plan.c_str(), indexed && !sorts ? "" : "  <- NOT CBA3 ALONE");
    if (!indexed || sorts) ctx.notes.push_back(std::string("SQLite ") + q.what + " does not walk CBA3 alone: " + plan);
  }
  return prepare_ledger_report_peer(ctx);
}

void register_reports() {
  for (const ReportPair& r : kReports) {
    for (const bool ours : {true, false}) {
      if (!ours && !r.peer) continue;
      const std::string name = std::string(r.name) + (ours ? "/ours" : "/sqlite");
      // The lambda runs after this loop has ended, so it holds its own copy of name. The reference
      // to r stays valid because kReports has static storage.
      with_spread(benchmark::RegisterBenchmark(name.c_str(),
                                               [name, &r, ours](benchmark::State& s) {
                                                 if (ours) run_ours(s, r, name);
                                                 else run_peer(s, r, name);
                                               }),
                  kReportRepetitions)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->MinWarmUpTime(0.2);
    }
  }
}

std::string our_report_1_path() { return out_path(kReports[0], "ours"); }

// Must run before print_report_summary(), which reads the maps filled here. It empties and
// rewrites our files, so the later cross-check of report 1 reads the output of this run.
void measure_report_memory() {
  // A yardstick for the heap counter: 8 << 20 bytes are 8192 KiB, so the printed figure should be
  // close to that. DoNotOptimize() keeps the block from being optimised away.
  g_calibration_kib = peak_growth_kib([] {
    std::vector<char> touched(8 << 20, 1);
    benchmark::DoNotOptimize(touched.data());
  });
  for (const ReportPair& r : kReports) {
    const std::string path = out_path(r, "ours");
    empty_file(path);
    g_memory_kib[r.name] =
        peak_growth_kib([&] { reports::print_report(r.ours, r.options(), path, fixtures::report_time()); });
    // For a printer file the rows member is used as the byte count.
    g_bytes[r.name] = file_check(path).rows;
  }
}

namespace {

std::string spread_text(const Timing& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f%%", t.spread() * 100);
  return text;
}

// Our reports against their floors, the floors' own times and their cross-checks.
int print_floor_summary(const Context& ctx, const std::map<std::string, Timing>& timings) {
  std::printf("\nOur reports against the floors (plain C++ over the raw CASHB1.DBF, bench/floors.h), medians of\n"
              "%d repetitions; ratio = ours / floor; worst = our slowest repetition / the floor's fastest\n\n",
              kReportRepetitions);
  // A floor that was not run, for instance because of a benchmark filter, is left out here, and
  // the reports that depend on it show as not run below.
  for (const char* floor : {kStreamFloor, kWriterFloor}) {
    const auto t = timings.find(floor);
    if (t == timings.end()) continue;
    std::printf("  %-16s %s, spread %s (%s to %s)\n", floor, duration(t->second.median).c_str(),
                spread_text(t->second).c_str(), duration(t->second.fastest).c_str(),
                duration(t->second.slowest).c_str());
  }
  std::printf("\n%-34s %11s %6s %-15s %6s %6s %6s  %s\n", "report", "ours", "spread", "floor", "ratio", "worst",
              "target", "result");
  int missed = 0;
  for (const ReportPair& r : kReports) {
    const auto ours = timings.find(std::string(r.name) + "/ours");
    const auto floor = timings.find(r.floor);
    // A report without both timings is listed but not counted as missed, so a filtered run does
    // not fail for what it left out.
    if (ours == timings.end() || floor == timings.end()) {
      std::printf("%-34s %11s\n", r.label, "not run");
      continue;
    }
    // With our median 12 ms and slowest 13 ms, and the floor's median 10 ms and fastest 9 ms,
    // ratio is 1.200 and worst 1.444. Only ratio decides the result; worst is shown to tell how
    // far noise could move it.
    const double ratio = ours->second.median / floor->second.median;
    const double worst = ours->second.slowest / floor->second.fastest;
    const bool pass = ratio <= r.floor_target;
    missed += pass ? 0 : 1;
    std::printf("%-34s %11s %6s %-15s %6.3f %6.3f %6.2f  %s\n", r.label, duration(ours->second.median).c_str(),
                spread_text(ours->second).c_str(), r.floor, ratio, worst, r.floor_target, pass ? "PASS" : "FAIL");
  }
  std::vector<std::string> checks;
  // Reads our report 1 file from disk, so remove_report_files() may be called only after the
  // summary.
  const int failed = check_floors(ctx, our_report_1_path(), checks);
  std::printf("\nThe floors' cross-checks:\n");
  for (const std::string& line : checks) std::printf("  %s\n", line.c_str());
  return missed + failed;
}

}  // namespace

int print_report_summary(Context& ctx, const std::map<std::string, Timing>& timings) {
  std::printf("\nReports to a printer file, %ld items, PAGE %d; medians of %d repetitions, spread = (slowest -\n"
              "fastest) / median; ratio = ours / SQLite (target: at most the figure given); memory = the most\n"
              "our heap rose during one run, caches warm (target <= %ld KiB)\n\n",
              ctx.records, kReportPage, kReportRepetitions, kMemoryTargetKib);
  std::printf("%-34s %11s %6s %11s %6s %6s %6s %10s %10s  %s\n", "report", "ours", "spread", "SQLite", "spread", "ratio",
              "target", "output", "memory", "result");
  int missed = 0;
  for (const ReportPair& r : kReports) {
    const auto ours = timings.find(std::string(r.name) + "/ours");
    const auto peer = timings.find(std::string(r.name) + "/sqlite");
    if (ours == timings.end() || (r.peer && peer == timings.end())) {
      std::printf("%-34s %11s\n", r.label, "not run");
      continue;
    }
    // -1 stands for no measurement, which fails the report and prints n/a.
    const long kib = g_memory_kib.count(r.name) ? g_memory_kib.at(r.name) : -1;
    bool pass = kib >= 0 && kib <= kMemoryTargetKib;
    char ratio[16] = "-", target[16] = "-";
    std::string peer_time = "-", peer_spread = "-";
    // Without a SQLite side the dashes stay and the memory target alone decides the result.
    if (r.peer) {
      const double x = ours->second.median / peer->second.median;
      pass = pass && x <= r.target;
      std::snprintf(ratio, sizeof ratio, "%.3f", x);
      std::snprintf(target, sizeof target, "%.2f", r.target);
      peer_time = duration(peer->second.median);
      peer_spread = spread_text(peer->second);
    }
    missed += pass ? 0 : 1;
    char output[32], memory[32];
    std::snprintf(output, sizeof output, "%.1f MB", static_cast<double>(g_bytes[r.name]) / 1e6);
    if (kib >= 0) std::snprintf(memory, sizeof memory, "%ld KiB", kib);
    else std::snprintf(memory, sizeof memory, "n/a");
    std::printf("%-34s %11s %6s %11s %6s %6s %6s %10s %10s  %s\n", r.label, duration(ours->second.median).c_str(),
                spread_text(ours->second).c_str(), peer_time.c_str(), peer_spread.c_str(), ratio, target, output,
                memory, pass ? "PASS" : "FAIL");
  }
  std::printf("(measured the same way, a block of 8 MiB held for a moment: %ld KiB)\n", g_calibration_kib);
  std::printf("\nThe same bytes on both sides:\n");
  for (const ReportPair& r : kReports) {
    const auto a = ctx.checks.find(std::string(r.name) + "/ours");
    const auto b = ctx.checks.find(std::string(r.name) + "/sqlite");
    // A pair with one side missing, such as report 8, has nothing to compare and is passed over.
    if (a == ctx.checks.end() || b == ctx.checks.end()) continue;
    const bool same = a->second.rows == b->second.rows && a->second.sum == b->second.sum;
    std::printf("  %-10s %s (%ld and %ld bytes)\n", r.name, same ? "same bytes" : "DIFFER", a->second.rows,
                b->second.rows);
    // Counted apart from the targets, so one report can add two to the result: one for a missed
    // target and one for differing bytes.
    if (!same) ++missed;
  }
  return missed + print_floor_summary(ctx, timings);
}

// Tries both names for each report; where no file was written, as for report 8 on the SQLite side,
// the failed removal is ignored.
void remove_report_files() {
  for (const ReportPair& r : kReports)
    for (const char* side : {"ours", "sqlite"}) std::remove(out_path(r, side).c_str());
  remove_floor_files();
}

}  // namespace bench
