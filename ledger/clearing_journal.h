// The clearing journal: a bank reconciliation's changes to CASHB1 on their way in, whole or
// not at all. varnholt-reconcile --apply marks items cleared (BANK_REC = the period) and, with
// --add, appends new items; a process stopped between two of those writes would leave part of
// the set. So the set is first written to CASHB1.DBF.clear in the current directory, made
// durable, then applied, then the journal is removed; an opening of the ledger that finds the
// journal (open_ledger, so the program and every tool) applies it again before anything else
// reads the cash book. Applying is idempotent: a record already marked stays, an item already
// appended is not appended twice.
//
// File layout (text lines, then bytes):
//   "VARNHOLT CLEARING JOURNAL 1\n"
//   "CASHB1 <count> <length> <period> <marks> <appends>\n"  count: CASHB1's records before
//   then <marks> times: "<record number>\n" and <length> bytes of the record as it was, "\n"
//   then <appends> times: <length> bytes of the new record, "\n"
// It is written under another name, made durable and renamed into place, so under its own
// name it is always whole; its contents are still checked when read.
//
// Before anything is applied the journal is checked against the table: every marked record
// must be as the journal has it but for BANK_REC (0 or the period), and the records past
// <count> must be the first of the appends. A journal that does not match changes nothing and
// is removed (with an error reported), since no later opening could use it either.
#pragma once

#include <string>
#include <vector>

namespace ledger {

inline constexpr const char* kClearingJournalFile = "CASHB1.DBF.clear";
// Where the journal is written before it is renamed to its own name: a work file once left.
inline constexpr const char* kClearingJournalDraft = "CASHB1.DBF.clear.new";

struct ClearingJournal {
  long count_before = 0;
  int record_length = 0;  // bytes per record, deletion flag included
  int period = 0;         // the BANK_REC every mark sets
  std::vector<std::pair<long, std::string>> marks;  // record number, its bytes before the mark
  std::vector<std::string> appends;                 // the new records' bytes
};

// Writes the journal durably under its own name. 0, or -1 after a reported failure (no
// journal is then left under its own name).
int write_clearing_journal(const ClearingJournal& journal);

// Applies the journal to CASHB1 (open, selected by the call), checked first as above, and
// flushes. 0, or -1 when it does not match or a write failed (reported). Leaves CASHB1
// selected with no record current.
int apply_clearing_journal(const ClearingJournal& journal);

// Removes the journal and makes that durable. 0, or -1 after a reported failure.
int remove_clearing_journal();

// At an opening of the ledger, with CASHB1 open: applies a journal left by a stopped process
// and removes it (also when it does not match or cannot be read). A write that fails leaves
// it for the next opening. Leaves the selected table as it was.
void finish_interrupted_clearing();

}  // namespace ledger
