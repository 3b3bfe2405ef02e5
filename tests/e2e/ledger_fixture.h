// Fixture ledgers for the screen tests: made with varnholt-setup, then changed or read back
// through the table library in this process, and the raw records of a .DBF file read straight
// from disk.
//
// The program holds every table under a whole-file lock while it runs, so a LedgerSession must
// be closed (destroyed or close()d) before the program starts, and opened again only after it
// has ended.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbase/dbase.h"
#include "tests/fixtures/ledger_records.h"

namespace e2e {

// Runs varnholt-setup with `options` ("--demo", "--items", "200") on `dir`.
testing::AssertionResult make_ledger(const std::string& dir, std::vector<std::string> options = {});

// One cash-book item as the fixtures write it (tests/fixtures/ledger_records.h).
using CashItem = fixtures::CashItem;

// The ledger in a folder, open through the library for the life of the object: the
// constructor changes into the folder and opens it as the program does at start-up (the
// library's failures are collected, not shown); close() (or the destructor) closes every table
// and changes back to the folder the test was in.
class LedgerSession {
 public:
  explicit LedgerSession(const std::string& dir);
  ~LedgerSession();
  LedgerSession(const LedgerSession&) = delete;
  LedgerSession& operator=(const LedgerSession&) = delete;

  void close();
  // Opened without a failure, and none since.
  bool ok() const { return open_ && codes_.empty(); }
  // The codes of the library's failures reported while open.
  const std::vector<int>& error_codes() const { return codes_; }

  // Appends to CASHB1 / NAMES1 / OPTION1 (every open index takes the keys). 0 or < 0.
  int add_item(const CashItem& item);
  int add_name(const std::string& name, int cash_book, int nominal);
  int add_options_record(int option, const std::string& your_name);
  // Sets (or clears) the deletion flag of record `record` of `table`. 0 or < 0.
  int mark(int table, long record, bool deleted = true);

  // Takes the entry of record `record` out of the open index `index` (a number of
  // dbase::find_index), leaving the table as it is: the index is then out of step with it, as
  // after another program changed the table without it. 0 or < 0.
  int drop_entry(int index, long record);

  long count(int table);
  // "ok", or what dbase::check_indexes found wrong with one of the table's open indexes.
  std::string check(int table);
  // The text of `field` in every record of the table, walked in the order of `index`
  // (go to top, skip 1 until end of file).
  std::vector<std::string> walk(int table, int index, dbase::FieldHandle field);
  // The record numbers in the order of `index`.
  std::vector<long> walk_records(int table, int index);

 private:
  std::string previous_dir_;
  bool open_ = false;
  std::vector<int> codes_;
};

// The records of a .DBF file as they stand on disk, deletion flag first, in record-number
// order; `valid` is false when the file cannot be read or its header does not add up.
struct DbfImage {
  bool valid = false;
  long header_count = 0;     // the record count in the header
  long header_length = 0;
  int record_length = 0;
  long file_size = 0;
  bool end_mark = false;     // 0x1A right after the last record
  std::vector<std::string> records;
};
DbfImage read_dbf(const std::string& path);

// The three tables of the ledger in `dir`, in this order.
inline constexpr const char* kTableFiles[] = {"OPTION1.DBF", "CASHB1.DBF", "NAMES1.DBF"};
std::vector<DbfImage> read_tables(const std::string& dir);

// The records of `image` whose deletion flag is blank, in their order.
std::vector<std::string> live_records(const DbfImage& image);

// The field of `record` (a raw record, deletion flag first) at byte offset `offset`, `width`
// bytes long.
std::string record_field(const std::string& record, int offset, int width);

// Byte offsets of the fields of CASHB1 that the tests look at (after the deletion flag).
inline constexpr int kCashRefOffset = 1, kCashRefWidth = 6;
inline constexpr int kDetailsOffset = 1 + 6 + 2 + 8 + 2, kDetailsWidth = 15;
// And of NAMES1.
inline constexpr int kNameOffset = 1, kNameWidth = 15;

}  // namespace e2e
