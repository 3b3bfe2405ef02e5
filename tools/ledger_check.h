// varnholt-setup --check DIR and --repair DIR.
//
// --check reads every table and index of the ledger in DIR and prints one line per file, the
// file name and its verdict: "ok", "missing", "damaged", "read-only", "cut short" (a pack the
// next opening finishes or undoes), "in use" or "not checked" (an index whose table could not
// be read), with what was found, then a line "left over" for each work file that a copy of the
// program left beside a table when it stopped (ledger::work_files_in; no fault of the ledger,
// and so no part of the exit status). It changes nothing: each table is opened for reading only,
// under a shared lock tried once, so that a copy of the program holding the ledger is reported
// and never waited for, and a pack cut short or a change flag is reported, not dealt with.
//
// --repair takes the whole-file locks of all three tables (none is waited for) and makes
// again, from its table, every index that is missing, does not open, cannot be written or
// fails the check, each written beside the old file and renamed over it. It writes no record
// of a table. The one byte of a table it may change is the flag that says a change was cut
// short, cleared once every index of the table has been rebuilt; and opening a table through
// the library finishes or undoes a pack cut short first, as every opening does. The work files
// a stopped copy left beside a table it holds are removed, each with its line "removed".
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
