// Rebuilding the four indexes and random seeks: ours and SQLite's, registered side by side.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_context.h"
#include "bench/sqlite_peer.h"
#include "dbase/dbase.h"
#include "ledger/ledger.h"

namespace bench {
namespace {

constexpr int kRebuildIterations = 3;

void rebuild_ours(benchmark::State& state) {
  for (auto _ : state) {
    dbase::select_table(ledger::CASHB1);
    if (dbase::reindex() != 0) {
      // SkipWithError marks the run as failed but does not leave the loop, so the break has to.
      state.SkipWithError("reindex failed");
      break;
    }
  }
}

// The four CREATE INDEX (each its own committed statement, as each of our index files is
// made durable on its own); dropping them beforehand is not timed.
void rebuild_sqlite(benchmark::State& state) {
  sqlite3* db = context().db;
  for (auto _ : state) {
    state.PauseTiming();
    // The checkpoint moves the log left by the drops into the database file and empties it, so the
    // timed part does not start with that backlog. The result is tested only after ResumeTiming,
    // which closes the pause on the failure path too.
    const bool dropped = drop_indexes(db) == 0 && exec(db, "PRAGMA wal_checkpoint(TRUNCATE)") == 0;
    state.ResumeTiming();
    if (!dropped || create_indexes(db) != 0) {
      state.SkipWithError("CREATE INDEX failed");
      break;
    }
  }
}

// A seek, then the key field and one amount of the record found: both sides fetch the row.
void seek_text_ours(benchmark::State& state, const std::string& name) {
  const Context& ctx = context();
  dbase::select_table(ledger::CASHB1);
  dbase::select_index(ledger::CBA2);
  Check check;
  for (auto _ : state) {
    // Starting afresh on each iteration makes the stored check that of one pass over the keys,
    // whatever number of iterations the library chose.
    check = {};
    for (const std::string& key : ctx.text_keys) {
      const int r = dbase::seek_text(key);
      // Both results go on to read the current record, the counterpart of >= with LIMIT 1 in the
      // SQL; any other result adds no row.
      if (r != dbase::kMoved && r != dbase::kFoundAfter) continue;
      const char* found = dbase::field_text(ledger::CASHREF2);
      // rows is folded in before it is raised, so the first record found counts as position 0; the
      // SQLite side has to fold the same values in the same order for the sums to agree.
      check.sum = fold(check.sum, check.rows++, found[0] - '0', dbase::field_number(ledger::NETRECD), 0, 0);
    }
  }
  // Items are single seeks: 10 iterations over 1,000 keys count as 10,000.
  state.SetItemsProcessed(state.iterations() * static_cast<long>(ctx.text_keys.size()));
  check.set = true;
  context().checks[name] = check;
}

void seek_text_sqlite(benchmark::State& state, const std::string& name) {
  const Context& ctx = context();
  Statement seek(ctx.db,
                 "SELECT cashref2, netrecd FROM cashb WHERE cashref2 >= ?1 ORDER BY cashref2 LIMIT 1");
  if (!seek.ok()) return state.SkipWithError("prepare failed");
  sqlite3_stmt* s = seek.get();
  Check check;
  for (auto _ : state) {
    check = {};
    for (const std::string& key : ctx.text_keys) {
      // SQLITE_STATIC spares a copy: the key belongs to ctx.text_keys and stays put until the next
      // bind replaces it.
      sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      if (sqlite3_step(s) == SQLITE_ROW) {
        const char* found = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        check.sum = fold(check.sum, check.rows++, found[0] - '0', sqlite3_column_double(s, 1), 0, 0);
      }
      // A stepped statement must be reset before it can be bound again, and the text behind found
      // is valid only until then, so the fold comes first.
      sqlite3_reset(s);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(ctx.text_keys.size()));
  check.set = true;
  context().checks[name] = check;
}

void seek_number_ours(benchmark::State& state, const std::string& name) {
  const Context& ctx = context();
  dbase::select_table(ledger::CASHB1);
  dbase::select_index(ledger::CBA4);
  Check check;
  for (auto _ : state) {
    check = {};
    for (const double key : ctx.number_keys) {
      const int r = dbase::seek_number(key);
      if (r != dbase::kMoved && r != dbase::kFoundAfter) continue;
      check.sum = fold(check.sum, check.rows++, dbase::field_number(ledger::NL_NO),
                       dbase::field_number(ledger::NETRECD), 0, 0);
    }
  }
  // The selected index is state shared through dbase, so CBA2 is put back for whatever runs next.
  dbase::select_index(ledger::CBA2);
  state.SetItemsProcessed(state.iterations() * static_cast<long>(ctx.number_keys.size()));
  check.set = true;
  context().checks[name] = check;
}

void seek_number_sqlite(benchmark::State& state, const std::string& name) {
  const Context& ctx = context();
  Statement seek(ctx.db, "SELECT nl_no, netrecd FROM cashb WHERE nl_no >= ?1 ORDER BY nl_no LIMIT 1");
  if (!seek.ok()) return state.SkipWithError("prepare failed");
  sqlite3_stmt* s = seek.get();
  Check check;
  for (auto _ : state) {
    check = {};
    for (const double key : ctx.number_keys) {
      sqlite3_bind_double(s, 1, key);
      if (sqlite3_step(s) == SQLITE_ROW)
        check.sum = fold(check.sum, check.rows++, sqlite3_column_double(s, 0), sqlite3_column_double(s, 1), 0, 0);
      sqlite3_reset(s);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(ctx.number_keys.size()));
  check.set = true;
  context().checks[name] = check;
}

template <typename Fn>
void add(const std::string& name, Fn fn) {
  // The lambda holds copies of name and fn because the library runs it after add has returned.
  benchmark::RegisterBenchmark(name.c_str(), [name, fn](benchmark::State& s) { fn(s, name); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinWarmUpTime(0.2);
}

}  // namespace

void register_rebuild_and_seek() {
  for (const char* side : {"/ours", "/sqlite"}) {
    const std::string name = std::string(kRebuild) + side;
    // The second character tells the sides apart: 'o' in /ours, 's' in /sqlite.
    benchmark::RegisterBenchmark(name.c_str(), side[1] == 'o' ? rebuild_ours : rebuild_sqlite)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(kRebuildIterations);
  }
  add(std::string(kSeekText) + "/ours", seek_text_ours);
  add(std::string(kSeekText) + "/sqlite", seek_text_sqlite);
  add(std::string(kSeekNumber) + "/ours", seek_number_ours);
  add(std::string(kSeekNumber) + "/sqlite", seek_number_sqlite);
}

}  // namespace bench
