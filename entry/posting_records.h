// Appending a journal's records to CASHB1 and comparing those already there; shared by the
// posting of a sheet and the finishing of one at start-up. CASHB1 must be the selected table.
#pragma once

#include "entry/posting_journal.h"

namespace entry {

// Appends journal.records[first..] in order, each with every open index and flushed, and
// stops at the first that fails (reported by the table library). Returns how many were
// appended without a failure.
long append_records(const PostingJournal& journal, long first);

// True when records count_before + 1 .. count_before + n of the table are, byte for byte, the
// first n records of the journal.
bool records_match(const PostingJournal& journal, long n);

}  // namespace entry
