// What the benchmarks of one run share: the ledger folder, the SQLite peer, the workloads
// (seek keys, items to append) and the figures each side leaves for the cross-checks.
//
// The ledger is open (ledger::open_ledger()) in the current directory for the whole run,
// except while an append benchmark works on its copy; the peer database is cashb.db in the
// same folder.
#pragma once

#include <sqlite3.h>

#include <map>
#include <string>
#include <vector>

#include "tests/fixtures/ledger_records.h"

namespace bench {

constexpr int kSeekCount = 1000;
constexpr int kAppendCount = 10000;
// Appends made durable one at a time (the first of the items to append).
constexpr int kDurableAppendCount = 1000;
constexpr const char* kPeerFile = "cashb.db";
constexpr const char* kAppendFolder = "append-run";

// Benchmark names: each operation runs as "<name>/ours" and "<name>/sqlite".
constexpr const char* kRebuild = "rebuild_4_indexes";
constexpr const char* kSeekText = "seek_CBA2_text";
constexpr const char* kSeekNumber = "seek_CBA4_number";
constexpr const char* kWalk = "walk_";  // + the index name: "walk_CBA2"
constexpr const char* kAppend = "append_10000";
constexpr const char* kAppendDurable = "append_durable_1000";

// One CASHB1 item, field by field (texts without their trailing blanks), as the fixtures
// write it.
using Item = fixtures::CashItem;

// The twelve columns in CASHB1's field order.
constexpr const char* kInsertSql =
    "INSERT INTO cashb(cashref2, cb_no, date, period, details, vat_code, netrecd, vatrecd, "
    "netpaid, vatpaid, nl_no, bank_rec) VALUES(?,?,?,?,?,?,?,?,?,?,?,?)";
// Binds item to a prepared kInsertSql, steps and resets it. 0 or -1.
int insert_item(sqlite3_stmt* insert, const Item& item);

// One of the four CASHB1 indexes and the SQLite column (and index name) it matches.
struct IndexOrder {
  const char* name;  // "CBA2": our index and the SQLite index alike
  int* number;       // the ledger's handle, read when used (it changes when the ledger reopens)
  const char* column;
};
extern const IndexOrder kOrders[4];

// The result of one walk or seek pass, for comparing the two sides.
struct Check {
  long rows = 0;
  double sum = 0;  // order-sensitive: see fold()
  bool set = false;
};

// Folds the four amounts of the nth row into an order-sensitive checksum.
inline double fold(double sum, long n, double a, double b, double c, double d) {
  return sum + (a + 2 * b - c - 2 * d) * static_cast<double>(n % 13 + 1);
}

struct Context {
  std::string dir;  // the ledger folder, absolute
  sqlite3* db = nullptr;
  long records = 0;
  std::vector<std::string> text_keys;  // CBA2 seeks: present and absent references
  std::vector<double> number_keys;     // CBA4 seeks: present and absent account numbers
  std::vector<Item> new_items;         // what both appends add
  std::map<std::string, Check> checks; // by benchmark name
  std::vector<std::string> notes;      // cross-check results and query plans, printed at the end
};

Context& context();

// Copies from into to (replacing it) and makes the copy reach the disk, so that no write-back
// of the copy is left to fall into a later timed sync. 0 or -1 (printed).
int copy_file_durably(const std::string& from, const std::string& to);

// The file's size in bytes (as rows) and an FNV-1a hash of its bytes (as sum): two files with
// the same bytes have the same Check.
Check file_check(const std::string& path);

// Chooses the seek keys and generates the items to append (fixed seeds).
void make_workloads(Context& ctx);

// EXPLAIN QUERY PLAN of the SQLite walk in that order, joined with " / ".
std::string walk_plan(sqlite3* db, const IndexOrder& order);

// Registers every benchmark, ours and SQLite's side by side, in the order they run.
void register_rebuild_and_seek();
void register_walk_and_append();

}  // namespace bench
