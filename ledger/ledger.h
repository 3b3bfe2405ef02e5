// The ledger: three tables and eight indexes in the current directory, and one global
// handle per table, index and field, named after it.
//
// The handles are filled by open_ledger() at start-up and stay for the whole run. A handle
// of a table, index or field that failed to open or resolve stays -1 (or invalid), and the
// table library ignores every operation on it.
#pragma once

#include <string>
#include <vector>

#include "dbase/dbase.h"

namespace ledger {

class AuditLog;

// Tables.
extern int OPTION1, CASHB1, NAMES1;
// Indexes.
extern int OPT1, CBA2, CBA3, CBA4, CBA5, NAM1, NAM2, NAM3;

// OPTION1: the settings record.
extern dbase::FieldHandle OPTION, YOURN, FROM_ACC, TO_ACC, FROM_PER, TO_PER, PAGE, PAUSE, REPTYPE;
extern dbase::FieldHandle VAT1, VAT2, VAT3, VAT4, VAT5, VAT6, VAT7, VAT8, VAT9;
// CASHB1: one record per cash-book item.
extern dbase::FieldHandle CASHREF2, CB_NO, DATE, PERIOD, DETAILS, VAT_CODE, NETRECD, VATRECD,
    NETPAID, VATPAID, NL_NO, BANK_REC;
// NAMES1: names of cash books and nominal accounts.
extern dbase::FieldHandle ALLNAMES, CASHB_NO, NOMINAL_NO;

enum class TableId { kOptions, kCashbook, kNames };

// Opens the three tables with their indexes in the start-up order and resolves every field,
// reporting each failure through the table library's error handler and going on. A table
// that fails to open has its indexes and fields left unresolved (they could only fail too).
// Afterwards OPTION1 is ordered by OPT1, CASHB1 by CBA2, NAMES1 by NAM3, and NAMES1 is the
// selected table; the work files a stopped copy left beside the tables it holds are gone
// (remove_work_files). The tables held under their exclusive locks have the audit trail
// attached (AUDIT.LOG beside them, made when there is none, its newest entries reconciled with
// the tables: audit_trail.h); a ledger opened to be read only has its log left as it is.
void open_ledger();

// The audit trail attached by open_ledger(), or nullptr when there is none (the ledger read
// only, the log not usable, or detached).
AuditLog* audit_log();
// Lets the tables go on without the trail until close_ledger(): for the content a new ledger
// is made with (it is no change of the ledger), and for measuring what the trail costs.
void detach_audit_log();

// Selects the table for an action and opens its indexes again: a table that failed to open
// at start-up is opened now (with its fields), and an index that failed is tried again, each
// failure reported once more. Indexes that are open change nothing, so the table's order
// stays. Returns the table number, or -1 after the failure has been reported (the selected
// table is then unchanged).
int use_table(TableId table);

// The file name of the first of the table's indexes that is not open ("CBA4.NDX"), or ""
// when every one is.
std::string index_not_open(TableId table);
// The table's file name: "OPTION1.DBF", "CASHB1.DBF", "NAMES1.DBF".
const char* table_file_name(TableId table);

// Closes every table (the handles become -1), and then the audit trail. A table whose change
// flag was found set keeps it unless every one of its indexes was open and rebuilt
// (dbase::Table::index_left_unmended).
void close_ledger();

// The posting journal of an analysis sheet beside CASHB1 (entry/posting_journal.h), and the
// name it is written under before it is renamed into place.
inline constexpr const char* kPostingJournal = "CASHB1.DBF.sheet";
inline constexpr const char* kPostingJournalDraft = "CASHB1.DBF.sheet.new";

// The work files the program writes beside a table while it changes it, each of no use once the
// copy that wrote it has stopped: the new table of a pack and each index rebuilt beside the old
// one, before they are renamed into place (CASHB1.DBF.pack, CBA2.NDX.tmp), and the posting
// journal while it is written (CASHB1.DBF.sheet.new). Not among them are the journals a stopped
// copy leaves for the next opening to finish (a pack's CASHB1.DBF.jnl, a posting's
// CASHB1.DBF.sheet). Returns the paths of those of the table that are in dir now ("" for the
// current folder), named as the program names them: after the table and index files as they
// are found, without regard to case.
std::vector<std::string> work_files_in(const std::string& dir, TableId table);

// Removes the work files of every table that this process holds under its whole-file lock (no
// other copy can be writing them then). Only for an opening, before this copy has begun any
// change of its own: each of them was left by a copy that stopped before it had finished. A
// removal that fails is reported (190, the file's name). open_ledger() ends with it.
void remove_work_files();

// The eleven file names of a ledger, tables first: "OPTION1.DBF" ... "NAM3.NDX".
const char* const* ledger_file_names();
constexpr int kLedgerFiles = 11;

// What the ledger requires of one of its eight indexes: its table, the key expression a new
// one is given, and the key type its order needs ('C' character, 'N' numeric, 0 any).
struct IndexRequirement {
  const char* name;        // "CBA3"
  TableId table;
  const char* expression;  // "CB_NO": also the field whose order it must give
  char key_type;
};
// The eight, in file-name order within each table, tables in the start-up order.
const std::vector<IndexRequirement>& index_requirements();
// The table's name without extension: "OPTION1", "CASHB1", "NAMES1".
const char* table_name(TableId table);
// The table's fields as the ledger defines them (name, type, width, decimals), in file order.
std::vector<dbase::FieldSpec> table_fields(TableId table);

// Creates the three empty tables, the eight empty indexes and the empty audit trail
// (AUDIT.LOG) in dir. Creates nothing when any of the eleven files or the log exists:
// *existing is then its name and the result is 1. Returns 0, or -1 after a reported failure.
int create_ledger(const std::string& dir, std::string* existing);

}  // namespace ledger
