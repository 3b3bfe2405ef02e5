// varnholt-setup --repair: every index of a ledger that is missing or fails the check is made
// again from its table, once the table itself has been found sound (a count that is too low
// corrected where the indexes prove it); the tables' records are never written.
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dbase/file_io.h"
#include "dbase/table.h"
#include "dbase/waiting.h"
#include "ledger/ledger.h"
#include "tools/audit_check.h"
#include "tools/ledger_check.h"
#include "tools/ledger_check_table.h"
#include "tools/ledger_files.h"

namespace setup {
namespace {

using dbase::Index;
using dbase::Table;

constexpr ledger::TableId kTables[] = {ledger::TableId::kOptions, ledger::TableId::kCashbook, ledger::TableId::kNames};

bool g_held = false;

struct Opened {
  std::string file, path;
  std::unique_ptr<Table> table;
  std::string fault;  // why it did not open, as the library reported it
};

// Opens every table under its whole-file lock, giving up on one that another copy holds.
std::vector<Opened> open_tables(const std::string& dir) {
  dbase::set_lock_wait_handler([](const std::string&, dbase::LockWait state) {
    if (state != dbase::LockWait::kEnded) g_held = true;
    return false;
  });
  std::vector<Opened> out;
  for (ledger::TableId id : kTables) {
    Opened o;
    o.file = std::string(ledger::table_name(id)) + ".DBF";
    o.path = ledger_path(dir, o.file);
    clear_reported();
    if (file_exists(o.path) && !(o.table = Table::open(o.path, true))) o.fault = reported_fault();
    out.push_back(std::move(o));
    if (g_held) break;
  }
  return out;
}

// Why a table did not open, read again without changing anything.
Verdict unopened_table(const Opened& o) {
  if (!file_exists(o.path)) return {o.file, kMissing, "varnholt-setup cannot make a table again"};
  Table::CheckState state;
  if (Table::open_to_check(o.path, &state) && !writable(o.path))
    return {o.file, kReadOnly, "its indexes cannot be repaired until it can be written"};
  return {o.file, kDamaged, state.fault.empty() ? o.fault : state.fault};
}

// The table's verdict before its indexes are repaired, its count corrected here where that
// is sure; *usable says whether its indexes may be made again from it. No index is made
// again from a table whose header or count is in doubt: from a part of its records, or from
// records misread, they would hide the fault and lose what they leave out.
Verdict table_verdict(Table& table, ledger::TableId id, const Opened& o, const std::string& dir, bool* usable) {
  *usable = false;
  const std::string unchanged = "; varnholt-setup does not change a table";
  if (const std::string fault = table_fault(table, id); !fault.empty()) return {o.file, kDamaged, fault + unchanged};
  // Read apart from the table: attached under the lock, an index would be rebuilt at once
  // when the change flag is set.
  std::vector<std::unique_ptr<Index>> read = readable_indexes(table, id, dir);
  std::vector<Index*> readable;
  for (const auto& index : read) readable.push_back(index.get());
  const CountFinding found = find_count(table, readable, table.mending());
  read.clear();
  const long count = table.record_count();
  switch (found.kind) {
    case CountFinding::kUncounted:
      return {o.file, kDamaged, "the file holds " + std::to_string(found.stored) + " records, but its header counts " +
                                    std::to_string(count) + unchanged};
    case CountFinding::kMiscounted:
      if (!found.doubt.empty()) return {o.file, kDamaged, count_text(found) + "; " + found.doubt + unchanged};
      clear_reported();
      if (table.correct_count(found.referred) != 0)
        return {o.file, kNotRepaired, "its count could not be corrected: " + reported_fault()};
      *usable = true;
      return {o.file, kCountCorrected,
              "the header counted " + count_of(found.counted, "record", "records") + " and now counts the " +
                  std::to_string(found.referred) + " that the indexes refer to; no record was written"};
    case CountFinding::kCounted:
    case CountFinding::kAddCutShort:
    case CountFinding::kFlushCutShort: break;
  }
  *usable = true;
  std::string text = count_of(count, "record", "records") + ", not changed";
  if (found.kind == CountFinding::kAddCutShort) text += std::string("; ") + kAddCutShortText;
  if (file_exists(o.path + ".sheet")) text += std::string("; ") + kSheetCutShort;
  return {o.file, kOk, text};
}

Verdict made_again(Table& table, const std::string& file, int position, const std::string& was) {
  if (position < 0) return {file, kNotRepaired, reported_fault()};
  const std::string entries = count_of(table.record_count(), "entry", "entries");
  return {file, kMadeAgain, "from " + table.file_name() + ", " + entries + "; " + was};
}

Verdict repair_index(Table& table, const ledger::IndexRequirement& need, const std::string& dir) {
  const std::string file = std::string(need.name) + ".NDX";
  const std::string path = ledger_path(dir, file);
  std::string was = "it was missing";
  clear_reported();
  // Something else under the index's name (a FIFO, a socket, a device) is not ours to
  // replace, and a directory cannot be.
  if (const std::string kind = dbase::file_system().not_a_file(path); !kind.empty())
    return {file, kNotRepaired, "it is " + kind + ", not a regular file, and is left as it is; once it is moved away, "
                                "varnholt-setup --repair makes the index"};
  if (file_exists(path)) {
    std::unique_ptr<Index> index = Index::open(path, table.layout());
    if (!index) {
      was = "it did not open: " + open_fault();
    } else if (const std::string why = wrong_key(*index, need); !why.empty()) {
      was = "it was damaged: " + why;
    } else if (const std::string repeated = unique_fault(*index); !repeated.empty()) {
      was = "it was damaged: " + repeated;  // a rebuild would keep the flag: made anew, without it
    } else {
      // Attached under the lock, it is rebuilt at once when a change was cut short.
      const std::size_t position = static_cast<std::size_t>(table.attach_index(std::move(index)));
      std::string fault;
      if (table.check_index(position, &fault) != 0) {
        clear_reported();
        return made_again(table, file, table.rebuild_index(position) == 0 ? 0 : -1, "it was damaged: " + fault);
      }
      if (table.mending()) return made_again(table, file, 0, "a change of its table was cut short");
      return {file, kOk, count_of(table.record_count(), "entry", "entries") + ", kept"};
    }
  }
  clear_reported();
  return made_again(table, file, table.make_index(path, need.expression), was);
}

// The work files beside each table before its lock was taken (those a pack cut short names
// are the pack's: its journal finishes or undoes them).
std::vector<std::vector<std::string>> work_files_before(const std::string& dir) {
  std::vector<std::vector<std::string>> left;
  for (ledger::TableId id : kTables) {
    const std::string table = ledger_path(dir, std::string(ledger::table_name(id)) + ".DBF");
    left.push_back(dbase::inspect_pack(table) == dbase::PackCutShort::kNone ? ledger::work_files_in(dir, id)
                                                                              : std::vector<std::string>{});
  }
  return left;
}

// Under the table's lock no copy is writing them: each was left by one that stopped. Opening
// the table and attaching its indexes removed some already.
void remove_work_files(const std::vector<std::string>& left, std::vector<Verdict>* out) {
  for (const std::string& path : left) {
    const std::string file = path.substr(path.find_last_of('/') + 1);
    if (file_exists(path) && dbase::file_system().remove(path) != 0)
      out->push_back({file, kNotRepaired, std::string(kWorkFileLeft) + ", and it could not be removed: " +
                                              std::strerror(errno)});
    else
      out->push_back({file, kRemoved, kWorkFileLeft});
  }
}

// A damaged table's indexes are left as they are: made from what may be a part of its
// records, they would hide the fault.
void repair_table(ledger::TableId id, Opened& o, const std::string& dir, const std::vector<std::string>& left,
                  std::vector<Verdict>* out) {
  bool usable = false;
  out->push_back(o.table ? table_verdict(*o.table, id, o, dir, &usable) : unopened_table(o));
  for (const ledger::IndexRequirement& need : ledger::index_requirements()) {
    if (need.table != id) continue;
    if (usable)
      out->push_back(repair_index(*o.table, need, dir));
    else
      out->push_back({std::string(need.name) + ".NDX", kNotRepaired,
                      "its table " + o.file + (o.table ? " is damaged" : " cannot be opened")});
  }
  if (o.table) remove_work_files(left, out);
}

// Closes a table repair_table has done with; its change flag goes once its indexes are mended.
void close_table(Opened& o, std::vector<Verdict>* out) {
  clear_reported();
  if (o.table && o.table->close() != 0)
    out->push_back({o.file, kNotRepaired, "closing it failed: " + reported_fault()});
  o.table.reset();
}

int made_count(const std::vector<Verdict>& verdicts) {
  int n = 0;
  for (const Verdict& v : verdicts) n += v.kind == kMadeAgain;
  return n;
}

// "CASHB1.DBF", "OPTION1.DBF and NAMES1.DBF": the tables whose count was corrected.
std::string corrected_tables(const std::vector<Verdict>& verdicts) {
  std::vector<std::string> names;
  for (const Verdict& v : verdicts)
    if (v.kind == kCountCorrected) names.push_back(v.file);
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return text;
}

}  // namespace

int repair_ledger(const std::string& dir) {
  if (!is_folder(dir)) return no_folder(dir);
  quiet_library();
  // A file-size limit is one more full disk: the write fails, instead of ending the run.
  signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::vector<std::string>> left = work_files_before(dir);
  std::vector<Opened> opened = open_tables(dir);
  if (g_held) {
    opened.clear();  // lets go of the tables taken so far, unchanged
    std::printf("varnholt-setup: the ledger in %s is in use by another copy of Varnholt; nothing was repaired\n",
                dir.c_str());
    return kExitInUse;
  }
  std::vector<Verdict> verdicts;
  for (std::size_t t = 0; t < opened.size(); ++t) repair_table(kTables[t], opened[t], dir, left[t], &verdicts);
  // Before the tables close: their change flags say which of the log's newest entries a crash
  // cut short, and a close clears the flags.
  LedgerTables tables{};
  for (std::size_t t = 0; t < opened.size(); ++t) tables[static_cast<std::size_t>(kTables[t])] = opened[t].table.get();
  const Verdict log = repair_audit_log(dir, tables);
  for (Opened& o : opened) close_table(o, &verdicts);
  verdicts.push_back(log);
  print_verdicts(verdicts);
  const int faults = count_faults(verdicts), made = made_count(verdicts);
  if (faults > 0) {
    std::printf("varnholt-setup: %d of the files of the ledger in %s could not be repaired; %s\n", faults,
                dir.c_str(), advice(verdicts, dir).c_str());
    return kExitFault;
  }
  const std::string corrected = corrected_tables(verdicts);
  if (!corrected.empty()) {
    const bool one = corrected.find(" and ") == std::string::npos;
    std::printf("varnholt-setup: the %s of %s in %s now %s every record %s indexes hold\n", one ? "header" : "headers",
                corrected.c_str(), dir.c_str(), one ? "counts" : "count", one ? "its" : "their");
  }
  int removed = 0;
  for (const Verdict& v : verdicts) removed += v.kind == kRemoved;
  const std::string cut = log.kind == kMended ? std::string(", and the end of ") + log.file + " was cut off" : "";
  if (made == 0) {
    std::string unchanged = !corrected.empty()            ? "no record was changed"
                            : removed > 0 || !cut.empty() ? "no table or index was changed"
                                                          : "nothing was changed";
    if (removed > 0) unchanged += ", and " + count_of(removed, "work file was", "work files were") + " removed";
    std::printf("varnholt-setup: every index of the ledger in %s was sound; %s%s\n", dir.c_str(), unchanged.c_str(),
                cut.c_str());
  } else {
    std::printf("varnholt-setup: %d of the 8 indexes of the ledger in %s %s made again; no record was changed%s\n",
                made, dir.c_str(), made == 1 ? "was" : "were", cut.c_str());
  }
  return kExitOk;
}

}  // namespace setup
