/*
 * Holds the SQLite database that the benchmark compares against: it opens the connection, copies
 * the ledger's records into table cashb and offers small helpers for statements, plans and copies.
 * A connection from open_peer() is passed to the other functions. load_cashbook() drops the old
 * table and its indexes with it, so create_indexes() has to follow it. Errors are printed where
 * they occur and handed up as -1, a null pointer or a statement that is not ok().
 */
#include "bench/sqlite_peer.h"

#include <cstdio>
#include <string_view>

#include "bench/bench_context.h"
#include "dbase/dbase.h"
#include "ledger/ledger.h"

namespace bench {

// A negative cache_size is in KiB, so 262144 gives a cache of up to 256 MiB.
const char* const kPeerPragmas =
    "PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; "
    "PRAGMA cache_size=-262144; PRAGMA temp_store=MEMORY; PRAGMA secure_delete=OFF;";

namespace {

int fail(sqlite3* db, const char* what) {
  std::fprintf(stderr, "varnholt-bench: sqlite: %s: %s\n", what, db ? sqlite3_errmsg(db) : "no database");
  return -1;
}

// Drops the blanks that pad a fixed-width field; a field of blanks only becomes empty. The view
// points into text and is valid only as long as that buffer is unchanged.
std::string_view trimmed(const char* text) {
  std::string_view v(text);
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return v;
}

}  // namespace

Statement::Statement(sqlite3* db, const char* sql) {
  if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
    fail(db, sql);
    stmt_ = nullptr;
  }
}

// Finalizing a null statement does nothing, so a failed prepare needs no special case.
Statement::~Statement() { sqlite3_finalize(stmt_); }

sqlite3* open_peer(const std::string& path) {
  sqlite3* db = nullptr;
  // One thread uses each connection: no per-call mutex, as our engine takes none.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    fail(db, path.c_str());
    // SQLite usually hands back a handle even when opening fails; it carries the error text and
    // still has to be closed.
    sqlite3_close(db);
    return nullptr;
  }
  if (exec(db, kPeerPragmas) != 0) {
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

void close_peer(sqlite3*& db) {
  if (db) sqlite3_close(db);
  db = nullptr;
}

int exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return 0;
  std::fprintf(stderr, "varnholt-bench: sqlite: %s: %s\n", sql, message ? message : "?");
  // The message is allocated by SQLite and must be released with its own function.
  sqlite3_free(message);
  return -1;
}

long long query_number(sqlite3* db, const char* sql) {
  Statement s(db, sql);
  if (!s.ok() || sqlite3_step(s.get()) != SQLITE_ROW) return -1;
  return sqlite3_column_int64(s.get(), 0);
}

int load_cashbook(sqlite3* db) {
  if (exec(db, "DROP TABLE IF EXISTS cashb; "
               "CREATE TABLE cashb(cashref2 TEXT, cb_no INTEGER, date TEXT, period INTEGER, "
               "details TEXT, vat_code INTEGER, netrecd REAL, vatrecd REAL, netpaid REAL, "
               "vatpaid REAL, nl_no INTEGER, bank_rec INTEGER);") != 0)
    return -1;
  // Prepared only after the table exists, since preparing an insert looks the table up.
  Statement insert(db, kInsertSql);
  if (!insert.ok() || exec(db, "BEGIN") != 0) return -1;
  using namespace ledger;
  dbase::select_table(CASHB1);
  dbase::select_index(-1);  // record-number order: rowid n is record n
  for ((void)dbase::go_top(); !dbase::at_eof(); (void)dbase::skip(1)) {
    Item item;
    item.ref = trimmed(dbase::field_text(CASHREF2));
    item.cash_book = dbase::field_integer(CB_NO);
    item.date = trimmed(dbase::field_text(DATE));
    item.period = dbase::field_integer(PERIOD);
    item.details = trimmed(dbase::field_text(DETAILS));
    item.vat_code = dbase::field_integer(VAT_CODE);
    item.net_received = dbase::field_number(NETRECD);
    item.vat_received = dbase::field_number(VATRECD);
    item.net_paid = dbase::field_number(NETPAID);
    item.vat_paid = dbase::field_number(VATPAID);
    item.nominal = dbase::field_integer(NL_NO);
    item.bank_rec = dbase::field_integer(BANK_REC);
    if (insert_item(insert.get(), item) != 0) return fail(db, "insert");
  }
  // Leaves the ledger table on index CBA2 instead of the record order used for the copy.
  dbase::select_index(CBA2);
  return exec(db, "COMMIT");
}

int create_indexes(sqlite3* db) {
  for (const IndexOrder& order : kOrders) {
    const std::string sql = std::string("CREATE INDEX ") + order.name + " ON cashb(" + order.column + ")";
    if (exec(db, sql.c_str()) != 0) return -1;
  }
  return 0;
}

int drop_indexes(sqlite3* db) {
  for (const IndexOrder& order : kOrders) {
    const std::string sql = std::string("DROP INDEX IF EXISTS ") + order.name;
    if (exec(db, sql.c_str()) != 0) return -1;
  }
  return 0;
}

std::string query_plan(sqlite3* db, const char* sql) {
  const std::string explain = std::string("EXPLAIN QUERY PLAN ") + sql;
  Statement s(db, explain.c_str());
  std::string plan;
  while (s.ok() && sqlite3_step(s.get()) == SQLITE_ROW) {
    if (!plan.empty()) plan += " / ";
    // Column 3 of EXPLAIN QUERY PLAN is the readable detail text.
    plan += reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 3));
  }
  return plan;
}

int copy_database(sqlite3* db, const std::string& path) {
  // Only the main file is copied, so anything in a write-ahead log must be moved into it first.
  if (exec(db, "PRAGMA wal_checkpoint(TRUNCATE)") != 0) return -1;
  return copy_file_durably(sqlite3_db_filename(db, "main"), path);
}

}  // namespace bench
