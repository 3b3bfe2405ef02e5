// What varnholt-setup --check and --repair say of AUDIT.LOG (ledger/audit_log.h), on the line
// "AUDIT.LOG" after those of the eleven files.
//
// --check reads the log and compares it with the tables, changing nothing:
//   - every entry whole and chained to the one before it; the first that is not is named, and
//     the log is "damaged" (it cannot be mended: the ledger must come back from a backup);
//   - bytes after the last whole entry are a write cut short: "cut short", which the next
//     opening of the ledger by the program, or --repair, cuts off;
//   - the newest entries whose changes a crash cut short (an entry is written before its
//     change, so only the newest can lack theirs: of a table whose change flag is set, a
//     record not as the entry left it, or a pack whose table still counts what it counted
//     before) are mentioned, no fault: the next opening cuts them off, as --repair does;
//   - for each record of a table, the newest of its other entries after the table's last pack
//     has left it as it is stored: a record that differs was changed without the log (or the
//     log is not this ledger's), and the log is "damaged".
// A ledger without AUDIT.LOG has no fault of it: "ok: no audit log". Each table is read under a
// shared lock tried once; while another copy holds one, the log's entries are still checked,
// and the line says the tables were not compared ("not checked", no fault).
//
// --repair, holding every table under its whole-file lock, cuts off a torn end and the newest
// entries whose changes a crash cut short (the file made shorter and synced: no entry is
// written); a log damaged before its end is left as it is and named ("not repaired"). It does
// not compare the other records with the tables: no repair could make them agree.
#pragma once

#include <array>
#include <string>

#include "dbase/table.h"
#include "tools/ledger_files.h"

namespace setup {

// The ledger's tables by ledger::TableId, as the caller opened them (nullptr: not opened).
using LedgerTables = std::array<dbase::Table*, 3>;

// --check's verdict of dir's AUDIT.LOG. tables: opened by Table::open_to_check, each one whose
// records can be trusted (a table at fault, or with a pack cut short, is nullptr); held: another
// copy holds a table of the ledger; change_flags: each table's change flag was found set.
Verdict check_audit_log(const std::string& dir, const LedgerTables& tables, const std::array<bool, 3>& change_flags,
                        bool held);

// --repair's verdict of dir's AUDIT.LOG, the tables (open under their whole-file locks, their
// change flags as Table::mending() says them) not closed yet.
Verdict repair_audit_log(const std::string& dir, const LedgerTables& tables);

}  // namespace setup
