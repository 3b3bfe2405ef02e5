// What --check and --repair find of a table itself before they trust it to judge its indexes:
// its format, its fields against the ledger's definition, and its count against the records
// the file holds and the indexes refer to. An index checked or made again from records read
// through a wrong header, or from a count that leaves records out, hides the fault and loses
// what it leaves out.
#pragma once

#include <string>
#include <vector>

#include "dbase/index.h"
#include "dbase/table.h"
#include "ledger/ledger.h"

namespace setup {

// Why the table breaks the format (Table::check_format) or differs from the ledger's
// definition of it (names, types, widths, decimals, order), or "".
std::string table_fault(dbase::Table& table, ledger::TableId id);

// The whole records past a table's count, and what its indexes say of them.
struct CountFinding {
  enum Kind {
    kCounted,      // no whole record past the count
    kAddCutShort,  // one, left by an add cut short: no index refers to it, or the change flag
                   // says the next opening rebuilds the indexes from the counted records
    kUncounted,    // more than one, and no index refers to any of them
    kMiscounted,   // the indexes refer to records past the count: the header counts too few
    kFlushCutShort,  // more than one, with the change flag set: a flush cut short before its
                     // count, whose records the next opening cuts off
  };
  Kind kind = kCounted;
  long counted = 0, stored = 0;
  long referred = 0;  // the last record past the count (and in the file) an index refers to
  // kMiscounted: why the count cannot be made referred, or "" when it can: those records are
  // whole and live or marked, every index holds each of them under its key, and at most the
  // one record an add cut short follows them.
  std::string doubt;
};

// indexes: the table's indexes that open with the key the ledger needs (read only; their
// cursors are lost). change_flag: the table's change flag is set.
CountFinding find_count(dbase::Table& table, const std::vector<dbase::Index*>& indexes, bool change_flag);
// "the header counts 347 records, the file holds 348 whole records and the indexes refer to
// record 348"
std::string count_text(const CountFinding& finding);
// What an ok verdict adds for kAddCutShort.
inline constexpr const char* kAddCutShortText =
    "after them the file holds one record that is not counted, left by an add that was cut short: the next add "
    "writes over it";
// What it adds for kFlushCutShort.
std::string flush_cut_short_text(const CountFinding& finding);

// Why an index repeats a key under its unique flag, or "" (no flag, or every key once).
std::string unique_fault(dbase::Index& index);

// The table's indexes that open with the key the ledger needs, read only; the others are left
// to the check or repair of each index.
std::vector<std::unique_ptr<dbase::Index>> readable_indexes(const dbase::Table& table, ledger::TableId id,
                                                            const std::string& dir);

}  // namespace setup
