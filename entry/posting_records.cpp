/*
 * Puts journal record images into the selected table and compares images already there. Both
 * functions first require the table's record length to equal the journal's, as whole records are
 * copied and compared as raw bytes.
 */
#include "entry/posting_records.h"

#include <cstring>

#include "dbase/dbase.h"

namespace entry {

long append_records(const PostingJournal& journal, long first) {
  dbase::Table* table = dbase::table_object(dbase::selected_table());
  if (!table || table->layout().record_length != journal.record_length) return 0;
  long done = 0;
  for (long i = first; i < static_cast<long>(journal.records.size()); ++i, ++done) {
    if (dbase::go_record(0) != 0) break;
    std::memcpy(table->edit_buffer(), journal.records[i].data(), journal.record_length);
    const int appended = dbase::append();
    // The flush runs even after a failed append, and a record failing at either step is not
    // counted.
    if (dbase::flush() != 0 || appended != 0) break;
  }
  return done;
}

// n must not exceed the number of journal records. With count_before 120, the first comparison is
// with record 121.
bool records_match(const PostingJournal& journal, long n) {
  dbase::Table* table = dbase::table_object(dbase::selected_table());
  if (!table || table->layout().record_length != journal.record_length) return false;
  for (long i = 0; i < n; ++i) {
    if (dbase::go_record(journal.count_before + 1 + i) != 0) return false;
    if (std::memcmp(table->buffer(), journal.records[i].data(), journal.record_length) != 0) return false;
  }
  return true;
}

}  // namespace entry
