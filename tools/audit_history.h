// varnholt-setup --history DIR [--table T] [--record N] [--since DATE] [--last K] [--wait]
//
// Shows the entries of the ledger's AUDIT.LOG, oldest first, as tools/audit_view.h writes
// them: those of table T only, of record N only (with the packs that removed it), of the local
// days from DATE on, and of those the last K. The ledger is opened for reading only, under the
// shared locks of the tools that only read (tools/tool_conventions.h): nothing is written.
// While another copy holds the ledger (the program, as it writes), the entries are read from
// AUDIT.LOG alone, which its reader reads without a lock: every change stored so far is shown,
// without the names of cash books and accounts (NAMES1 is not read), and standard error says
// so; with --wait it waits for the ledger instead, and names them.
//
// A log whose end a write cut short, or that is damaged at an entry, is said so on standard
// error; the whole entries before it are still shown. A ledger without AUDIT.LOG has no
// history, which is said on standard output.
//
// Exit status: 0 shown (a torn end included); 1 the ledger could not be opened, the log could
// not be read or is damaged (the entries before the damage are shown), or the output failed;
// 2 wrong arguments.
#pragma once

#include "tools/audit_args.h"

namespace setup::audit {

// The arguments as read_arguments read them.
int show_history(const Arguments& a);

}  // namespace setup::audit
