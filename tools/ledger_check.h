// varnholt-setup --check DIR and --repair DIR.
//
// --check reads every table and index of the ledger in DIR and prints one line per file, the
// file name and its verdict: "ok", "missing", "damaged", "read-only", "cut short" (a pack the
// next opening finishes or undoes), "in use" or "not checked" (an index whose table could not
// be read), with what was found, then a line "left over" for each work file that a copy of the
// program left beside a table when it stopped (ledger::work_files_in; no fault of the ledger,
// and so no part of the exit status), and last the line of AUDIT.LOG (tools/audit_check.h: its
// entries whole and chained, and the tables as its newest entries left them). It changes nothing: each table is opened for reading only,
// under a shared lock tried once, so that a copy of the program holding the ledger is reported
// and never waited for, and a pack cut short or a change flag is reported, not dealt with.
// A table is judged before its indexes (ledger_check_table.h): its header and records against
// the format, its fields against the ledger's, and its count against the whole records past
// it that the indexes refer to. A table at fault there is named, and its indexes are not
// checked against records that would be misread; one whose header counts too few is checked
// as counting the records its indexes refer to. An index is also at fault when it is marked
// unique and repeats a key. The one record past the count that an add cut short leaves is no
// fault, and is mentioned.
//
// --repair takes the whole-file locks of all three tables (none is waited for) and makes
// again, from its table, every index that is missing, does not open, cannot be written or
// fails the check, each written beside the old file and renamed over it. It writes no record
// of a table, and makes no index again from a table that --check would find at fault. The
// bytes of a table it may change: the flag that says a change was cut short, cleared once
// every index of the table has been rebuilt; and the count of a header that counts too few,
// where every index already holds each record it leaves out (the count and date of the
// header, written and made durable before any index is looked at again). Opening a table
// through the library finishes or undoes a pack cut short first, as every opening does. The
// work files a stopped copy left beside a table it holds are removed, each with its line
// "removed". Of AUDIT.LOG it cuts off an end that a write cut short, and the newest entries
// whose changes a crash cut short, before the tables close (tools/audit_check.h).
//
// Exit status of both: 0 every file is sound (or was made sound); 1 a fault was found (or is
// left); 2 DIR is no folder; 3 another copy holds the ledger (nothing was checked or changed
// of the tables it holds).
#pragma once

#include <string>

namespace setup {

int check_ledger(const std::string& dir);
int repair_ledger(const std::string& dir);

}  // namespace setup
