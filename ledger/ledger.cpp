/*
 * Drives opening, reopening, closing and creation of the ledger from one static description of its
 * tables, fields and indexes. The description points at the global handles, so loops over it fill
 * them in open_table_set() and reset them in close_ledger(). open_ledger() comes first: it opens
 * and locks the tables, clears leftover work files, attaches the audit trail and finishes an
 * interrupted clearing, in that order. use_table() then selects a table for an action and opens
 * late what failed at the start.
 */
#include "ledger/ledger.h"

#include "ledger/audit_log.h"
#include "ledger/audit_trail.h"
#include "ledger/clearing_journal.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ledger {

int OPTION1 = -1, CASHB1 = -1, NAMES1 = -1;
int OPT1 = -1, CBA2 = -1, CBA3 = -1, CBA4 = -1, CBA5 = -1, NAM1 = -1, NAM2 = -1, NAM3 = -1;

dbase::FieldHandle OPTION, YOURN, FROM_ACC, TO_ACC, FROM_PER, TO_PER, PAGE, PAUSE, REPTYPE;
dbase::FieldHandle VAT1, VAT2, VAT3, VAT4, VAT5, VAT6, VAT7, VAT8, VAT9;
dbase::FieldHandle CASHREF2, CB_NO, DATE, PERIOD, DETAILS, VAT_CODE, NETRECD, VATRECD, NETPAID,
    VATPAID, NL_NO, BANK_REC;
dbase::FieldHandle ALLNAMES, CASHB_NO, NOMINAL_NO;

namespace {

struct FieldDef {
  const char* name;
  char type;
  int width;
  int decimals;
  dbase::FieldHandle* handle;
};

struct IndexDef {
  const char* name;
  const char* expression;
  char key_type;  // what its order needs: 'C', 'N', or 0 for either
  int* number;
};

struct TableDef {
  const char* name;
  bool lock_at_first_open;
  int* number;
  std::vector<FieldDef> fields;        // file order
  // Has to name each handle in fields once: open_table_set() walks this list, so a handle left out
  // would stay unresolved. Only OPTION1 departs from the file order, with YOURN after REPTYPE.
  std::vector<dbase::FieldHandle*> resolve_order;
  std::vector<IndexDef> indexes;       // opening order: the last one ends as the selected index
};

// The entries stand in the order of TableId, since callers index the list by the enum's value:
// kCashbook is 1 and must find CASHB1.
const std::vector<TableDef>& tables() {
  static const std::vector<TableDef> defs = {
      {"OPTION1", true, &OPTION1,
       {{"OPTION", 'N', 1, 0, &OPTION},   {"YOURN", 'C', 15, 0, &YOURN},
        {"FROM_ACC", 'N', 3, 0, &FROM_ACC}, {"TO_ACC", 'N', 3, 0, &TO_ACC},
        {"FROM_PER", 'N', 2, 0, &FROM_PER}, {"TO_PER", 'N', 2, 0, &TO_PER},
        {"PAGE", 'N', 2, 0, &PAGE},       {"PAUSE", 'N', 1, 0, &PAUSE},
        {"REPTYPE", 'N', 1, 0, &REPTYPE}, {"VAT1", 'N', 5, 2, &VAT1},
        {"VAT2", 'N', 5, 2, &VAT2},       {"VAT3", 'N', 5, 2, &VAT3},
        {"VAT4", 'N', 5, 2, &VAT4},       {"VAT5", 'N', 5, 2, &VAT5},
        {"VAT6", 'N', 5, 2, &VAT6},       {"VAT7", 'N', 5, 2, &VAT7},
        {"VAT8", 'N', 5, 2, &VAT8},       {"VAT9", 'N', 5, 2, &VAT9}},
       {&OPTION, &FROM_ACC, &TO_ACC, &FROM_PER, &TO_PER, &PAGE, &PAUSE, &REPTYPE, &YOURN, &VAT1,
        &VAT2, &VAT3, &VAT4, &VAT5, &VAT6, &VAT7, &VAT8, &VAT9},
       {{"OPT1", "OPTION", 'N', &OPT1}}},
      {"CASHB1", true, &CASHB1,
       {{"CASHREF2", 'C', 6, 0, &CASHREF2}, {"CB_NO", 'N', 2, 0, &CB_NO},
        {"DATE", 'D', 8, 0, &DATE},         {"PERIOD", 'N', 2, 0, &PERIOD},
        {"DETAILS", 'C', 15, 0, &DETAILS},  {"VAT_CODE", 'N', 1, 0, &VAT_CODE},
        {"NETRECD", 'N', 8, 2, &NETRECD},   {"VATRECD", 'N', 8, 2, &VATRECD},
        {"NETPAID", 'N', 8, 2, &NETPAID},   {"VATPAID", 'N', 8, 2, &VATPAID},
        {"NL_NO", 'N', 3, 0, &NL_NO},       {"BANK_REC", 'N', 2, 0, &BANK_REC}},
       {&CASHREF2, &CB_NO, &DATE, &PERIOD, &DETAILS, &VAT_CODE, &NETRECD, &VATRECD, &NETPAID,
        &VATPAID, &NL_NO, &BANK_REC},
       {{"CBA3", "CB_NO", 'N', &CBA3}, {"CBA4", "NL_NO", 'N', &CBA4}, {"CBA5", "VAT_CODE", 0, &CBA5},
        {"CBA2", "CASHREF2", 'C', &CBA2}}},
      {"NAMES1", false, &NAMES1,
       {{"ALLNAMES", 'C', 15, 0, &ALLNAMES}, {"CASHB_NO", 'N', 2, 0, &CASHB_NO},
        {"NOMINAL_NO", 'N', 3, 0, &NOMINAL_NO}},
       {&ALLNAMES, &CASHB_NO, &NOMINAL_NO},
       {{"NAM1", "ALLNAMES", 'C', &NAM1}, {"NAM2", "CASHB_NO", 'N', &NAM2}, {"NAM3", "NOMINAL_NO", 'N', &NAM3}}},
  };
  return defs;
}

// Tables come first in TableId order because table_file_name() indexes this list by the enum. The
// indexes follow by name within each table, not in opening order, so CBA2 stands before CBA3.
constexpr const char* kFileNames[kLedgerFiles] = {
    "OPTION1.DBF", "CASHB1.DBF", "NAMES1.DBF", "OPT1.NDX", "CBA2.NDX", "CBA3.NDX",
    "CBA4.NDX",    "CBA5.NDX",   "NAM1.NDX",   "NAM2.NDX", "NAM3.NDX"};

// Opens one table with its indexes and resolves its fields (start-up steps 3 to 5).
int open_table_set(const TableDef& def, bool lock) {
  *def.number = dbase::open_table(def.name, lock);
  if (*def.number < 0) return -1;
  // Neither open_index() nor field_by_name() is given a table, so both loops must follow
  // open_table() with no other table selected in between.
  for (const IndexDef& index : def.indexes) *index.number = dbase::open_index(index.name);
  for (dbase::FieldHandle* handle : def.resolve_order) {
    for (const FieldDef& f : def.fields)
      if (f.handle == handle) *handle = dbase::field_by_name(f.name);
  }
  return *def.number;
}

}  // namespace

const char* const* ledger_file_names() { return kFileNames; }

const std::vector<IndexRequirement>& index_requirements() {
  static const std::vector<IndexRequirement> list = [] {
    std::vector<IndexRequirement> out;
    for (std::size_t t = 0; t < tables().size(); ++t) {
      // Marks where this table's entries begin, so that the sort leaves the earlier tables alone.
      // For CASHB1 it is 1, after OPT1, and CBA3, CBA4, CBA5, CBA2 become CBA2, CBA3, CBA4, CBA5.
      const std::size_t first = out.size();
      for (const IndexDef& index : tables()[t].indexes)
        out.push_back({index.name, static_cast<TableId>(t), index.expression, index.key_type});
      std::sort(out.begin() + first, out.end(),
                [](const IndexRequirement& a, const IndexRequirement& b) { return std::strcmp(a.name, b.name) < 0; });
    }
    return out;
  }();
  return list;
}

const char* table_name(TableId id) { return tables()[static_cast<int>(id)].name; }

std::vector<dbase::FieldSpec> table_fields(TableId id) {
  std::vector<dbase::FieldSpec> specs;
  for (const FieldDef& f : tables()[static_cast<int>(id)].fields) specs.push_back({f.name, f.type, f.width, f.decimals});
  return specs;
}

void open_ledger() {
  for (const TableDef& def : tables()) open_table_set(def, def.lock_at_first_open);
  // Open everything once more, with the lock, keeping the numbers: this changes nothing for
  // what is open already (NAMES1 takes its lock now). What failed above is not tried again.
  for (const TableDef& def : tables()) {
    if (*def.number < 0) continue;
    *def.number = dbase::open_table(def.name, true);
    for (const IndexDef& index : def.indexes)
      if (*index.number >= 0) *index.number = dbase::open_index(index.name);
  }
  // Has to wait for the pass above: only tables whose lock is held are cleaned, and NAMES1 gets
  // its lock there.
  remove_work_files();
  std::vector<dbase::Table*> opened;
  for (const TableDef& def : tables()) opened.push_back(dbase::table_object(*def.number));
  open_audit_trail(opened);
  // A bank reconciliation a stopped process left part written (clearing_journal.h), finished
  // before anything reads the cash book (and logged as any change is).
  finish_interrupted_clearing();
}

std::vector<std::string> work_files_in(const std::string& dir, TableId id) {
  const TableDef& def = tables()[static_cast<int>(id)];
  const std::string prefix = dir.empty() ? std::string() : dir + "/";
  const auto found = [&](const std::string& name) { return dbase::find_file_nocase(prefix + name); };
  // For CASHB1 this makes seven candidates: one pack file, four index files and the two journal
  // drafts. OPTION1 has two.
  std::vector<std::string> candidates{found(std::string(def.name) + ".DBF") + ".pack"};
  for (const IndexDef& index : def.indexes) candidates.push_back(found(std::string(index.name) + ".NDX") + ".tmp");
  // The drafts go with the cash book, so it is the lock on CASHB1 that decides whether
  // remove_work_files() may delete them.
  if (id == TableId::kCashbook) {
    candidates.push_back(prefix + kPostingJournalDraft);
    candidates.push_back(prefix + kClearingJournalDraft);
  }
  std::vector<std::string> there;
  for (const std::string& path : candidates)
    if (dbase::file_system().exists(path)) there.push_back(path);
  return there;
}

// Works in the current folder. A table without an object or its lock is skipped and its files
// stay; a removal that fails is reported and the loop goes on.
void remove_work_files() {
  for (std::size_t t = 0; t < tables().size(); ++t) {
    const dbase::Table* table = dbase::table_object(*tables()[t].number);
    if (!table || !table->holds_lock()) continue;
    for (const std::string& path : work_files_in("", static_cast<TableId>(t)))
      if (dbase::file_system().remove(path) != 0) dbase::report_error(dbase::kErrRemove, {path});
  }
}

// An open table keeps its field handles and only has its indexes opened again. One that failed
// earlier goes through open_table_set() with the lock, even NAMES1, whose first opening at
// start-up does without it.
int use_table(TableId id) {
  const TableDef& def = tables()[static_cast<int>(id)];
  if (*def.number >= 0) {
    dbase::select_table(*def.number);
    for (const IndexDef& index : def.indexes) *index.number = dbase::open_index(index.name);
    return *def.number;
  }
  const int previous = dbase::selected_table();
  const int opened = open_table_set(def, true);
  // A table opened this late was not open when open_ledger() attached the audit trail, so it is
  // attached here by itself.
  if (opened < 0) dbase::select_table(previous);
  else attach_audit_trail(dbase::table_object(opened));
  return opened;
}

// Searches in opening order, not by name: if both CBA2 and CBA4 of the cash book failed, the
// answer is "CBA4.NDX", because CBA2 is opened last.
std::string index_not_open(TableId id) {
  for (const IndexDef& index : tables()[static_cast<int>(id)].indexes)
    if (*index.number < 0) return std::string(index.name) + ".NDX";
  return "";
}

const char* table_file_name(TableId id) { return kFileNames[static_cast<int>(id)]; }

void close_ledger() {
  // A table with an index that never opened cannot have had it mended after a crash.
  for (const TableDef& def : tables()) {
    // Fetched and told before close_all(), while the table is still open.
    dbase::Table* table = dbase::table_object(*def.number);
    for (const IndexDef& index : def.indexes)
      if (table && *index.number < 0) table->index_left_unmended();
  }
  (void)dbase::close_all();
  close_audit_trail();  // after the tables, whose closing makes it durable
  // Resets the handles of tables that never opened too. A later open_ledger() relies on this:
  // open_table_set() returns early when a table fails, which would otherwise leave index numbers
  // from the closed ledger.
  for (const TableDef& def : tables()) {
    *def.number = -1;
    for (const IndexDef& index : def.indexes) *index.number = -1;
    for (const FieldDef& f : def.fields) *f.handle = dbase::FieldHandle{};
  }
}

int create_ledger(const std::string& dir, std::string* existing) {
  const std::string prefix = dir.empty() ? std::string() : dir + "/";
  // All names are checked before the first file is made; testing inside the creating loop below
  // could stop half-way with some files already written.
  for (const char* name : kFileNames) {
    if (dbase::file_system().exists(prefix + name)) {
      *existing = name;
      return 1;
    }
  }
  if (dbase::file_system().exists(prefix + kAuditLogName)) {
    *existing = kAuditLogName;
    return 1;
  }
  for (std::size_t t = 0; t < tables().size(); ++t) {
    const TableDef& def = tables()[t];
    const std::string path = prefix + def.name + ".DBF";
    if (dbase::Table::create(path, table_fields(static_cast<TableId>(t))) != 0) return -1;
    // Opened again because each index is created from the table's layout. No lock is asked for,
    // and the table object is destroyed at the end of each round.
    std::unique_ptr<dbase::Table> table = dbase::Table::open(path, false);
    if (!table) return -1;
    for (const IndexDef& index : def.indexes)
      if (dbase::Index::create(prefix + index.name + ".NDX", index.expression, table->layout()) != 0)
        return -1;
  }
  return AuditLog::create(prefix + kAuditLogName);
}

}  // namespace ledger
