// varnholt-setup --undo DIR --last K | --entry ID [--entry ID ...] [--wait]
//
// Takes back the changes of entries of AUDIT.LOG, newest first: the K newest entries, or those
// named. A change gets its record's bytes before it (its before-image) again; an addition is
// taken back by marking its record deleted. Each is written through the table library, so that
// every index moves with it, under the ledger's exclusive locks (opened as the tools that write
// open it: tools/tool_conventions.h), and is itself logged as a change of the record, by
// "varnholt-setup undo of entry ID".
//
// All or nothing: every entry is first tried on a copy of the records it touches, newest
// first, and nothing is written unless each of them can be undone. One is refused, named with
// the reason, and nothing is written, when
//   - it is a pack: the records it removed cannot be put back (restore a backup instead);
//   - a later pack of its table has moved the record numbers;
//   - its record is no longer as the entry left it (a later change that is not undone in the
//     same run, or a change made without the log);
//   - it is of a cash-book item whose period is in a locked VAT return (ledger/vat_returns.h:
//     as the program refuses such a change, BANK_REC alone excepted);
//   - the log is damaged before or at it.
// While the program holds the ledger it ends with status 3 (nothing written), or with --wait
// waits for it.
//
// Exit status: 0 undone; 1 the ledger or the log could not be opened, read or written (what
// was written before a write failed is said); 2 wrong arguments, an entry that is not in the
// log, or an undo refused; 3 the ledger held.
#pragma once

#include "tools/audit_args.h"

namespace setup::audit {

// The arguments as read_arguments read them.
int undo_entries(const Arguments& a);

}  // namespace setup::audit
