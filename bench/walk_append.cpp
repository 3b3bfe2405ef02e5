// Walks of the whole table in each index order, and appending items with every index open:
// ours and SQLite's, registered side by side.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_context.h"
#include "bench/sqlite_peer.h"
#include "dbase/dbase.h"
#include "ledger/audit_log.h"
#include "ledger/ledger.h"
#include "tests/fixtures/ledger_records.h"

namespace bench {
namespace {

constexpr int kAppendIterations = 3;

std::string walk_sql(const IndexOrder& order) {
  return std::string("SELECT netrecd, vatrecd, netpaid, vatpaid FROM cashb ORDER BY ") + order.column;
}

void walk_ours(benchmark::State& state, const IndexOrder& order, const std::string& name) {
  using namespace ledger;
  dbase::select_table(CASHB1);
  dbase::select_index(*order.number);
  Check check;
  for (auto _ : state) {
    check = {};
    for ((void)dbase::go_top(); !dbase::at_eof(); (void)dbase::skip(1)) {
      check.sum = fold(check.sum, check.rows++, dbase::field_number(NETRECD), dbase::field_number(VATRECD),
                       dbase::field_number(NETPAID), dbase::field_number(VATPAID));
    }
  }
  dbase::select_index(CBA2);
  state.SetItemsProcessed(state.iterations() * check.rows);
  check.set = true;
  context().checks[name] = check;
}

void walk_sqlite(benchmark::State& state, const IndexOrder& order, const std::string& name) {
  Statement walk(context().db, walk_sql(order).c_str());
  if (!walk.ok()) return state.SkipWithError("prepare failed");
  sqlite3_stmt* s = walk.get();
  Check check;
  for (auto _ : state) {
    check = {};
    while (sqlite3_step(s) == SQLITE_ROW) {
      check.sum = fold(check.sum, check.rows++, sqlite3_column_double(s, 0), sqlite3_column_double(s, 1),
                       sqlite3_column_double(s, 2), sqlite3_column_double(s, 3));
    }
    sqlite3_reset(s);
  }
  state.SetItemsProcessed(state.iterations() * check.rows);
  check.set = true;
  context().checks[name] = check;
}

// The count of an index's entries that a report makes before it walks the index
// (Report::check_index_count): the index's blocks alone. Ours only; it is part of each report's
// time against SQLite's.
void count_ours(benchmark::State& state, const IndexOrder& order) {
  long entries = 0;
  for (auto _ : state) entries = dbase::count_index_entries(*order.number);
  state.SetItemsProcessed(state.iterations() * entries);
  if (entries != context().records) state.SkipWithError("the count is not the table's record count");
}

// A fresh copy of the ledger's files in folder, made durable, and opened there.
int open_ledger_copy(const std::string& dir, const std::string& folder) {
  ledger::close_ledger();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directory(folder, ec);
  const char* const* names = ledger::ledger_file_names();
  for (int i = 0; i < ledger::kLedgerFiles; ++i)
    if (copy_file_durably(dir + "/" + names[i], folder + "/" + names[i]) != 0) return -1;
  if (chdir(folder.c_str()) != 0) return -1;
  ledger::open_ledger();
  return dbase::select_table(ledger::CASHB1) >= 0 && ledger::CASHB1 >= 0 ? 0 : -1;
}

int reopen_ledger(const std::string& dir) {
  ledger::close_ledger();
  if (chdir(dir.c_str()) != 0) return -1;
  ledger::open_ledger();
  return ledger::CASHB1 >= 0 ? 0 : -1;
}

// Each iteration appends to a fresh copy of the ledger, opened just before (its caches cold,
// the files in the system's cache): the same start for every run and for both sides. The copy
// is opened with its audit trail (a new, empty AUDIT.LOG): detached for "ours", as the engine
// appended before the trail, attached for "audited", whose time against ours is the trail's
// cost.
void append_ours(benchmark::State& state, const std::string& name, bool audited) {
  const Context& ctx = context();
  const std::string folder = ctx.dir + "/" + kAppendFolder;
  Check check;
  for (auto _ : state) {
    state.PauseTiming();
    const bool opened = open_ledger_copy(ctx.dir, folder) == 0 && ledger::audit_log() != nullptr;
    if (!audited) ledger::detach_audit_log();
    state.ResumeTiming();
    int failed = opened ? 0 : 1;
    for (const Item& item : ctx.new_items)
      if (failed == 0 && fixtures::append_item(item) != 0) failed = 1;
    if (dbase::flush() != 0) failed = 1;
    state.PauseTiming();
    check.rows = dbase::record_count();
    // The trail holds one entry a record added, or none without it.
    ledger::AuditRead log;
    if (ledger::read_audit_log(folder + "/" + ledger::kAuditLogName, &log) != 0 || log.broken_at >= 0 ||
        log.entries.size() != (audited ? ctx.new_items.size() : 0))
      failed = 1;
    const bool back = reopen_ledger(ctx.dir) == 0;
    state.ResumeTiming();
    if (failed || !back) {
      state.SkipWithError("append failed");
      break;
    }
  }
  check.set = true;
  context().checks[name] = check;
}

// The trail alone: the entries of as many adds told to a new log beside the ledger, and its
// sync, which is what the trail adds to each append of "audited" (without what the engine does
// around it). The record told is the cash book's first, for every entry.
void trail_alone(benchmark::State& state, const std::string&) {
  const Context& ctx = context();
  const std::string path = ctx.dir + "/" + kAppendFolder + "-" + ledger::kAuditLogName;
  const dbase::Table* table = dbase::table_object(ledger::CASHB1);
  std::vector<char> record(table ? table->layout().record_length : 0);
  if (!table || dbase::select_table(ledger::CASHB1) < 0 || dbase::go_record(1) != 0) {
    state.SkipWithError("no cash book");
    return;
  }
  std::copy(table->buffer(), table->buffer() + record.size(), record.begin());
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code ec;
    std::filesystem::remove(path, ec);
    std::string why;
    std::unique_ptr<ledger::AuditLog> log = ledger::AuditLog::open(path, true, &why);
    state.ResumeTiming();
    bool failed = !log;
    for (std::size_t i = 0; !failed && i < ctx.new_items.size(); ++i)
      failed = log->record_changing(*table, ctx.records + 1 + static_cast<long>(i), nullptr, record.data()) != 0;
    failed = failed || log->sync() != 0;
    state.PauseTiming();
    log.reset();
    state.ResumeTiming();
    if (failed) {
      state.SkipWithError("the trail failed");
      break;
    }
  }
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

void append_sqlite(benchmark::State& state, const std::string& name) {
  const Context& ctx = context();
  const std::string folder = ctx.dir + "/" + kAppendFolder;
  const std::string path = folder + "/" + kPeerFile;
  Check check;
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code ec;
    std::filesystem::create_directory(folder, ec);
    for (const char* suffix : {"-journal", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ec);
    sqlite3* db = copy_database(ctx.db, path) == 0 ? open_peer(path) : nullptr;
    bool failed = db == nullptr;
    {
      Statement insert(db, kInsertSql);
      failed = failed || !insert.ok();
      state.ResumeTiming();
      if (!failed) {
        failed = exec(db, "BEGIN") != 0;
        for (const Item& item : ctx.new_items)
          if (!failed && insert_item(insert.get(), item) != 0) failed = true;
        if (!failed) failed = exec(db, "COMMIT") != 0;
      }
      state.PauseTiming();
    }
    check.rows = db ? query_number(db, "SELECT count(*) FROM cashb") : 0;
    close_peer(db);
    state.ResumeTiming();
    if (failed) {
      state.SkipWithError("append failed");
      break;
    }
  }
  check.set = true;
  context().checks[name] = check;
}

// One durable append at a time: each item appended and flushed on its own, as the entry
// screens store an item, on a fresh copy of the ledger (its audit trail detached, as for
// "ours" above: the peer keeps none).
void append_durable_ours(benchmark::State& state, const std::string& name) {
  const Context& ctx = context();
  const std::string folder = ctx.dir + "/" + kAppendFolder;
  Check check;
  for (auto _ : state) {
    state.PauseTiming();
    const bool opened = open_ledger_copy(ctx.dir, folder) == 0;
    ledger::detach_audit_log();
    state.ResumeTiming();
    int failed = opened ? 0 : 1;
    for (int i = 0; i < kDurableAppendCount && failed == 0; ++i)
      if (fixtures::append_item(ctx.new_items[static_cast<std::size_t>(i)]) != 0 || dbase::flush() != 0) failed = 1;
    state.PauseTiming();
    check.rows = dbase::record_count();
    const bool back = reopen_ledger(ctx.dir) == 0;
    state.ResumeTiming();
    if (failed || !back) {
      state.SkipWithError("append failed");
      break;
    }
  }
  check.set = true;
  context().checks[name] = check;
}

// Puts the peer database into WAL mode; false when SQLite stays in another.
bool into_wal(sqlite3* db) {
  Statement mode(db, "PRAGMA journal_mode=WAL");
  if (!mode.ok() || sqlite3_step(mode.get()) != SQLITE_ROW) return false;
  const unsigned char* text = sqlite3_column_text(mode.get(), 0);
  return text && std::string(reinterpret_cast<const char*>(text)) == "wal";
}

// SQLite's peer: every INSERT its own transaction, committed durably in WAL mode
// (synchronous=FULL syncs the log at each commit).
void append_durable_sqlite(benchmark::State& state, const std::string& name) {
  const Context& ctx = context();
  const std::string folder = ctx.dir + "/" + kAppendFolder;
  const std::string path = folder + "/" + kPeerFile;
  Check check;
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code ec;
    std::filesystem::create_directory(folder, ec);
    for (const char* suffix : {"-journal", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ec);
    sqlite3* db = copy_database(ctx.db, path) == 0 ? open_peer(path) : nullptr;
    bool failed = db == nullptr || !into_wal(db);
    {
      Statement insert(db, kInsertSql);
      failed = failed || !insert.ok();
      state.ResumeTiming();
      for (int i = 0; i < kDurableAppendCount && !failed; ++i)
        failed = insert_item(insert.get(), ctx.new_items[static_cast<std::size_t>(i)]) != 0;
      state.PauseTiming();
    }
    check.rows = db ? query_number(db, "SELECT count(*) FROM cashb") : 0;
    close_peer(db);
    state.ResumeTiming();
    if (failed) {
      state.SkipWithError("append failed");
      break;
    }
  }
  check.set = true;
  context().checks[name] = check;
}

template <typename Fn>
benchmark::internal::Benchmark* add(const std::string& name, Fn fn) {
  return benchmark::RegisterBenchmark(name.c_str(), [name, fn](benchmark::State& s) { fn(s, name); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

}  // namespace

std::string walk_plan(sqlite3* db, const IndexOrder& order) { return query_plan(db, walk_sql(order).c_str()); }

void register_walk_and_append() {
  for (const IndexOrder& order : kOrders) {
    const std::string walk = std::string(kWalk) + order.name;
    add(walk + "/ours", [&order](benchmark::State& s, const std::string& n) { walk_ours(s, order, n); })
        ->MinWarmUpTime(0.5);
    add(walk + "/sqlite", [&order](benchmark::State& s, const std::string& n) { walk_sqlite(s, order, n); })
        ->MinWarmUpTime(0.5);
    add(std::string("count_") + order.name + "/ours",
        [&order](benchmark::State& s, const std::string&) { count_ours(s, order); })
        ->MinWarmUpTime(0.2);
  }
  add(std::string(kAppend) + "/ours",
      [](benchmark::State& s, const std::string& n) { append_ours(s, n, false); })
      ->Iterations(kAppendIterations);
  add(std::string(kAppend) + "/audited",
      [](benchmark::State& s, const std::string& n) { append_ours(s, n, true); })
      ->Iterations(kAppendIterations);
  add(std::string(kAppend) + "/sqlite", append_sqlite)->Iterations(kAppendIterations);
  add(std::string(kAppend) + "/trail", trail_alone)->Iterations(kAppendIterations);
  add(std::string(kAppendDurable) + "/ours", append_durable_ours)->Iterations(kAppendIterations);
  add(std::string(kAppendDurable) + "/sqlite", append_durable_sqlite)->Iterations(kAppendIterations);
}

}  // namespace bench
