// The ledger's side of its audit trail (audit_log.h): which tables the log is attached to and
// when. Internal to ledger.cpp; the rest of the program sees ledger.h.
#pragma once

#include <vector>

namespace dbase {
class Table;
}

namespace ledger {

// At the opening of the ledger: when any of tables is held under its exclusive lock, opens
// AUDIT.LOG beside the tables (found as they are, without regard to case; made when there is
// none), cuts a torn tail, reconciles the newest entries with those tables and attaches the
// log to each of them. A log that cannot be used is said in a notice, and a log that refuses
// every change (error 120, AUDIT.LOG) is attached instead. Tables not held (read only) get
// nothing, and no file is made or changed for them.
void open_audit_trail(const std::vector<dbase::Table*>& tables);
// A table opened after the opening (use_table): the log is attached when it is held.
void attach_audit_trail(dbase::Table* table);
// After the tables are closed: the log is made durable and closed.
void close_audit_trail();

}  // namespace ledger
