/*
 * Gathers the matched records' images and the new records into one journal, then writes, applies
 * and removes it. Everything is read before the journal is written, so a record that cannot be
 * read stops the work with the ledger untouched.
 */
#include "tools/reconcile/clearing.h"

#include "dbase/dbase.h"
#include "dbase/file_io.h"
#include "dbase/table.h"
#include "ledger/clearing_journal.h"
#include "ledger/ledger.h"

namespace reconcile {

int write_clearing(const Reconciliation& r, int period, const NewRecords& added) {
  dbase::select_table(ledger::CASHB1);
  dbase::Table* table = dbase::table_object(ledger::CASHB1);
  if (!table || dbase::selected_table() != ledger::CASHB1) return -1;
  ledger::ClearingJournal journal;
  journal.count_before = dbase::record_count();
  journal.record_length = table->layout().record_length;
  journal.period = period;
  for (const auto& [line, item] : r.match.pairs) {
    // The pair's second half is an index into outstanding, which must keep the order it was
    // matched in.
    const long record = r.book.outstanding[item].record;
    if (dbase::go_record(record) != 0) return -1;
    journal.marks.emplace_back(record, std::string(table->buffer(), journal.record_length));
  }
  (void)dbase::go_record(0);
  journal.appends = added;
  // Nothing to mark or append counts as success, without a journal.
  if (journal.marks.empty() && journal.appends.empty()) return 0;
  if (ledger::write_clearing_journal(journal) != 0) return -1;
  if (ledger::apply_clearing_journal(journal) != 0) return -1;
  if (ledger::remove_clearing_journal() != 0) return -1;
  return 0;
}

bool journal_left() { return dbase::file_system().exists(ledger::kClearingJournalFile); }

}  // namespace reconcile
