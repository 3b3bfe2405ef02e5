// A log told of every change of the records of the tables it is attached to
// (Table::set_change_log), before any byte of the change is written: a trail of changes kept
// by the table's user (the ledger's AUDIT.LOG). The engine knows nothing of what the log
// writes or where.
//
// Order of a change with a log attached: the table's change flag is set (and made durable)
// first, then the log is told, then the change is written (an append's at the next flush,
// which syncs the log before it writes anything). The flag is cleared by Table::close() only
// after sync() and the table's and indexes' syncs have succeeded, so that a copy that finds
// the flag set knows the newest things told may lack their change (and nothing else may):
// the changes reach the table in the order they were told (a write of a counted record
// flushes the appends before it), so those that lack it are the newest.
//
// Ownership: the table does not own its log; the log must outlive its attachment.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace dbase {

class Table;

class ChangeLog {
 public:
  virtual ~ChangeLog() = default;
  // Record recno's bytes (record length, deletion flag first) go from before to after;
  // before is nullptr for an add. Never told when before and after are the same bytes.
  // 0 lets the change go on; < 0 (reported through the error handler) refuses it, and
  // nothing of it is written.
  [[nodiscard]] virtual int record_changing(const Table& table, long recno, const char* before,
                                            const char* after) = 0;
  // A pack is about to remove these records (record number, bytes with the flag first) from
  // a table that counts count_before records. Told once, before anything of the pack is
  // put in place; not told when the pack removes nothing. 0 or < 0 as above.
  [[nodiscard]] virtual int records_removing(const Table& table, long count_before,
                                             const std::vector<std::pair<long, std::string>>& removed) = 0;
  // The change told last failed and was taken back whole: what was told of it goes. For an
  // append_batch, each of its records told is taken back by one call, newest first.
  virtual void change_abandoned(const Table& table) = 0;
  // Makes what was told so far durable. 0 or < 0 (reported).
  [[nodiscard]] virtual int sync() = 0;
};

}  // namespace dbase
