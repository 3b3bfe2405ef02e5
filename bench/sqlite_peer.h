// The SQLite side of the benchmark: one database file beside the ledger holding the same
// CASHB1 rows as table cashb, with the four indexes named after ours.
//
// Every connection is set up by open_peer() with the same pragmas (kPeerPragmas), so every
// figure measured on the SQLite side is measured under the same journal and sync settings.
// Functions return 0 or -1; a failure has been printed to standard error with SQLite's text.
#pragma once

#include <sqlite3.h>

#include <string>

namespace bench {

// Lock, journal, sync, cache and sort settings of every SQLite connection the benchmark
// opens. locking_mode=EXCLUSIVE holds the file lock for the run, as our engine holds its
// whole-file lock; synchronous=FULL makes a commit durable, as our flush() and reindex() are;
// the cache holds the whole database, as ours holds the table's pages and index blocks;
// secure_delete is off (Debian builds it on), as our engine does not clear freed blocks.
extern const char* const kPeerPragmas;

// A prepared statement, finalized when it goes.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Opens (creating when missing) the database at path with kPeerPragmas; nullptr on failure.
sqlite3* open_peer(const std::string& path);
void close_peer(sqlite3*& db);
// Runs sql (one or more statements without results).
int exec(sqlite3* db, const char* sql);
// The first column of the first row of sql as a number, or -1.
long long query_number(sqlite3* db, const char* sql);

// Makes table cashb (dropping an old one) and fills it, in one transaction, with every record
// of CASHB1 in record-number order, so that rowid equals our record number.
int load_cashbook(sqlite3* db);
int create_indexes(sqlite3* db);
int drop_indexes(sqlite3* db);
// The lines of EXPLAIN QUERY PLAN for sql, joined with " / ".
std::string query_plan(sqlite3* db, const char* sql);
// Copies the whole database into path (a clean, checkpointed file of its own).
int copy_database(sqlite3* db, const std::string& path);

}  // namespace bench
