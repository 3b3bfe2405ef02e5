// varnholt-bench DIR [benchmark flags]
//
// Times our table engine beside SQLite 3 on the ledger in DIR (made by varnholt-setup
// --items N): the rows of CASHB1 are loaded into cashb.db in the same folder, then each
// operation runs on both sides in turn, and a table of the pairs with their ratios and the
// targets is printed. The reports run beside SQLite's and beside their floors, plain C++ over
// the raw table (floors.h). Then the export and the backup, as processes, beside the sqlite3
// shell and tar (tool_runs.h). A missed target is printed, not an error: the exit status is 1 only
// when the ledger or the database cannot be used or an operation fails.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_context.h"
#include "bench/floors.h"
#include "bench/report_runs.h"
#include "bench/sqlite_peer.h"
#include "bench/summary.h"
#include "bench/tool_runs.h"
#include "bench/vat_return_runs.h"
#include "dbase/dbase.h"
#include "dbase/standard_descriptors.h"
#include "ledger/ledger.h"

namespace {

int g_engine_errors = 0;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool open_cashbook(bench::Context& ctx) {
  ledger::open_ledger();
  if (ledger::CASHB1 < 0) return false;
  for (const bench::IndexOrder& order : bench::kOrders)
    if (*order.number < 0) return false;
  dbase::select_table(ledger::CASHB1);
  ctx.records = dbase::record_count();
  return ctx.records > 0;
}

bool make_peer(bench::Context& ctx) {
  std::error_code ec;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"})
    std::filesystem::remove(std::string(bench::kPeerFile) + suffix, ec);
  ctx.db = bench::open_peer(bench::kPeerFile);
  if (!ctx.db) return false;
  const auto start = std::chrono::steady_clock::now();
  if (bench::load_cashbook(ctx.db) != 0 || bench::create_indexes(ctx.db) != 0) return false;
  std::printf("SQLite: %lld rows loaded into %s/%s with its four indexes in %.1f s\n",
              bench::query_number(ctx.db, "SELECT count(*) FROM cashb"), ctx.dir.c_str(), bench::kPeerFile,
              seconds_since(start));
  std::printf("SQLite settings: %s\n", bench::kPeerPragmas);
  return true;
}

// Each walk must go through its index on the SQLite side too, or the pair compares an index
// walk with a sort.
void note_plans(bench::Context& ctx) {
  std::printf("SQLite query plans:\n");
  for (const bench::IndexOrder& order : bench::kOrders) {
    const std::string plan = bench::walk_plan(ctx.db, order);
    const bool indexed = plan.find(std::string("USING INDEX ") + order.name) != std::string::npos &&
                         plan.find("TEMP B-TREE") == std::string::npos;
    std::printf("  ORDER BY %-9s %s%s\n", order.column, plan.c_str(), indexed ? "" : "  <- NOT THE INDEX");
    if (!indexed)
      ctx.notes.push_back(std::string("SQLite walk ORDER BY ") + order.column + " does not use index " +
                          order.name + ": " + plan);
  }
  for (const char* sql : {"SELECT cashref2, netrecd FROM cashb WHERE cashref2 >= ?1 ORDER BY cashref2 LIMIT 1",
                          "SELECT nl_no, netrecd FROM cashb WHERE nl_no >= ?1 ORDER BY nl_no LIMIT 1"})
    std::printf("  %s: %s\n", sql, bench::query_plan(ctx.db, sql).c_str());
}

void check_our_indexes(bench::Context& ctx) {
  dbase::select_table(ledger::CASHB1);
  std::string why;
  ctx.notes.push_back(dbase::check_indexes(&why) == 0
                          ? "our four indexes after the rebuilds: consistent with the records"
                          : "our indexes after the runs: INCONSISTENT: " + why);
}

}  // namespace

int main(int argc, char** argv) {
  dbase::open_standard_descriptors();  // no file opened may take descriptor 0, 1 or 2
  benchmark::Initialize(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: varnholt-bench LEDGER-DIR [--benchmark_* flags]\n");
    return 2;
  }
  bench::Context& ctx = bench::context();
  std::error_code ec;
  ctx.dir = std::filesystem::absolute(argv[1], ec).lexically_normal().string();
  while (ctx.dir.size() > 1 && ctx.dir.back() == '/') ctx.dir.pop_back();
  if (ec || chdir(ctx.dir.c_str()) != 0) {
    std::fprintf(stderr, "varnholt-bench: cannot enter %s\n", argv[1]);
    return 1;
  }
  dbase::set_error_handler([](int code, const std::vector<std::string>& extra) {
    ++g_engine_errors;
    for (const std::string& line : dbase::error_lines(code, extra))
      std::fprintf(stderr, "varnholt-bench: %s\n", line.c_str());
  });
  if (!open_cashbook(ctx)) {
    std::fprintf(stderr, "varnholt-bench: %s holds no usable CASHB1 with its four indexes\n", ctx.dir.c_str());
    return 1;
  }
  std::printf("Ledger: %s, CASHB1 with %ld items, indexes CBA2 CBA3 CBA4 CBA5\n", ctx.dir.c_str(), ctx.records);
  if (!make_peer(ctx)) return 1;
  bench::make_workloads(ctx);
  note_plans(ctx);
  if (bench::prepare_report_peer(ctx) != 0 || bench::prepare_floors(ctx) != 0 ||
      bench::prepare_vat_return_peer(ctx) != 0 || bench::prepare_tool_runs(ctx) != 0)
    return 1;
  std::printf("\n");

  bench::register_rebuild_and_seek();
  bench::register_walk_and_append();
  bench::register_floors();
  bench::register_reports();
  bench::register_vat_return();
  bench::register_tool_runs();
  bench::CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  check_our_indexes(ctx);
  bench::measure_report_memory();
  bench::print_summary(ctx, reporter.seconds());
  bench::print_report_summary(ctx, reporter.timings());
  bench::print_vat_return_summary(ctx, reporter.seconds());
  bench::print_tool_summary(ctx, reporter.seconds());
  bench::remove_report_files();
  bench::remove_tool_files();
  bench::close_peer(ctx.db);
  ledger::close_ledger();
  std::filesystem::remove_all(ctx.dir + "/" + bench::kAppendFolder, ec);
  if (g_engine_errors > 0) std::printf("\n%d errors reported by the table engine (see above)\n", g_engine_errors);
  return g_engine_errors > 0 ? 1 : 0;
}
