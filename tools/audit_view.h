// What --history and --undo show of the entries of AUDIT.LOG (ledger/audit_log.h): one heading
// line per entry, then one line per field that it changed, split by the ledger's own field list.
//
//   entry 17 at 2026-02-01 09:05:03 by varnholt entry 4: NAMES1 record 3 changed
//       ALLNAMES: Sales -> Salse
//   entry 18 at 2026-02-01 09:06:10 by varnholt entry 1: CASHB1 record 349 added
//       CASHREF2: 100300
//       CB_NO: 1 (Bank Account)
//       ...
//   entry 19 at 2026-02-01 09:07:00 by varnholt entry 1: CASHB1 record 12 marked deleted
//       deleted: no -> yes
//   entry 20 at 2026-02-01 09:08:00 by varnholt: CASHB1 packed: 1 record removed
//       record 12: CASHREF2 100211, CB_NO 1 (Bank Account), ...
//
// The time is the local one. A text loses its trailing blanks and a number its leading ones; a
// blank value is "(blank)"; a date is YYYY-MM-DD. Beside a cash book's number (CB_NO) and a
// nominal account's (NL_NO) of CASHB1 stands its name in NAMES1 as the ledger holds it now,
// where it has one. An entry of a table the ledger does not know, or of a record length other
// than the table's, shows its bytes as one text.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ledger/audit_log.h"
#include "ledger/ledger.h"

namespace setup::audit {

// The ledger's table of that name (without regard to case, ".DBF" allowed), or nullopt.
std::optional<ledger::TableId> table_named(const std::string& name);

// What an entry did, as its heading says it: "changed", "added", "marked deleted", "recalled",
// "packed: 3 records removed".
std::string what_happened(const ledger::AuditEntry& e);

// "CASHB1 record 3" (or "CASHB1" for a pack).
std::string entry_subject(const ledger::AuditEntry& e);

// The names of cash books and nominal accounts, looked up in NAMES1 of the ledger open
// through the ledger's handles (each number once). Without NAMES1 open, no number has a name.
class Names {
 public:
  std::string cash_book(long number);
  std::string nominal(long number);

 private:
  std::map<long, std::string> cash_books_, nominals_;
};

// The heading and the field lines of an entry, as above, without line ends.
std::vector<std::string> entry_lines(const ledger::AuditEntry& e, Names& names);

// AUDIT.LOG of the ledger in the current directory, as the reader found it.
struct LogRead {
  bool there = false;  // the file is there (else read is empty)
  int result = 0;      // read_audit_log's: 0, or -1 with read.fault
  ledger::AuditRead read;
};
LogRead read_log();
// Says on standard error, each line after "TOOL: ", what was wrong with the log: a torn end
// ("a write cut short"), an entry that is not whole or not chained, a log that cannot be read.
// True when it is damaged or unreadable (a torn end alone is no damage).
bool say_log_faults(const LogRead& log, const char* tool);
// "entry 41" for the reader's broken_at.
std::string broken_entry(const ledger::AuditRead& read);

// The entry's local date as a day number (days from 1970-01-01), for --since.
long local_day(std::int64_t time);

}  // namespace setup::audit
