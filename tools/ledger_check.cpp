// varnholt-setup --check: one verdict line per file of a ledger, changing nothing.
#include "tools/ledger_check.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "dbase/table.h"
#include "ledger/ledger.h"
#include "tools/ledger_files.h"

namespace setup {
namespace {

using dbase::Index;
using dbase::Table;

Verdict check_index(Table& table, const ledger::IndexRequirement& need, const std::string& dir) {
  const std::string file = std::string(need.name) + ".NDX";
  const std::string path = ledger_path(dir, file);
  if (!file_exists(path)) return {file, kMissing, ""};
  clear_reported();
  std::unique_ptr<Index> index = Index::open(path, table.layout(), true);
  if (!index) return {file, kDamaged, open_fault()};
  if (const std::string why = wrong_key(*index, need); !why.empty()) return {file, kDamaged, why};
  const std::size_t position = static_cast<std::size_t>(table.attach_index(std::move(index)));
  std::string why;
  if (table.check_index(position, &why) != 0) return {file, kDamaged, why};
  if (!writable(path)) return {file, kReadOnly, "the program cannot open it for writing"};
  return {file, kOk, count_of(table.record_count(), "entry", "entries")};
}

std::string pack_text(dbase::PackCutShort pack, const std::string& file) {
  switch (pack) {
    case dbase::PackCutShort::kCommitted:
      return "a pack of it was cut short after its commit; the next opening finishes it";
    case dbase::PackCutShort::kNotCommitted:
      return "a pack of it was cut short before its commit; the next opening undoes it";
    case dbase::PackCutShort::kUnreadable: return "the journal of a pack of it (" + file + ".jnl) cannot be read";
    case dbase::PackCutShort::kNone: break;
  }
  return "";
}

// The table's own verdict; *usable says whether its indexes can be checked against it.
Verdict table_verdict(Table* table, const Table::CheckState& state, const std::string& file,
                      const std::string& path, bool* usable) {
  *usable = false;
  if (state.held) return {file, kInUse, "another copy of Varnholt holds it"};
  if (!table) {
    if (!file_exists(path)) return {file, kMissing, ""};
    return {file, kDamaged, state.fault.empty() ? reported_fault() : state.fault};
  }
  if (state.pack != dbase::PackCutShort::kNone) return {file, kCutShort, pack_text(state.pack, file)};
  *usable = true;
  if (file_exists(path + ".sheet")) return {file, kCutShort, kSheetCutShort};
  const long count = table->record_count();
  if (state.stored > count + 1)
    return {file, kDamaged, "the file holds " + std::to_string(state.stored) + " records, but its header counts " +
                                std::to_string(count)};
  if (!writable(path)) return {file, kReadOnly, "the program cannot open it for writing"};
  std::string text = count_of(count, "record", "records");
  if (state.change_cut_short)
    text += "; a change was cut short, and the next opening rebuilds its indexes";
  return {file, kOk, text};
}

// Checks one table and its indexes; false when another copy holds it.
bool check_table(ledger::TableId id, const std::string& dir, std::vector<Verdict>* out) {
  const std::string file = std::string(ledger::table_name(id)) + ".DBF";
  const std::string path = ledger_path(dir, file);
  clear_reported();
  Table::CheckState state;
  std::unique_ptr<Table> table = file_exists(path) ? Table::open_to_check(path, &state) : nullptr;
  bool usable = false;
  out->push_back(table_verdict(table.get(), state, file, path, &usable));
  const std::string why_not = state.held                            ? file + " is in use"
                              : state.pack != dbase::PackCutShort::kNone ? "a pack of " + file + " was cut short"
                                                                         : "its table " + file + " cannot be checked";
  for (const ledger::IndexRequirement& need : ledger::index_requirements()) {
    if (need.table != id) continue;
    if (usable)
      out->push_back(check_index(*table, need, dir));
    else
      out->push_back({std::string(need.name) + ".NDX", kNotChecked, why_not});
  }
  // Held under the shared lock, the table has no writer: a work file beside it is a leftover
  // (unless a pack cut short names it: the pack's verdict says what becomes of those).
  if (table && state.pack == dbase::PackCutShort::kNone)
    for (const std::string& path : ledger::work_files_in(dir, id))
      out->push_back({path.substr(path.find_last_of('/') + 1), kLeftOver,
                      std::string(kWorkFileLeft) + "; the next start of varnholt or varnholt-setup --repair removes it"});
  return !state.held;
}

}  // namespace

int check_ledger(const std::string& dir) {
  if (!is_folder(dir)) return no_folder(dir);
  quiet_library();
  std::vector<Verdict> verdicts;
  bool held = false;
  for (ledger::TableId id : {ledger::TableId::kOptions, ledger::TableId::kCashbook, ledger::TableId::kNames})
    held = !check_table(id, dir, &verdicts) || held;
  print_verdicts(verdicts);
  const int faults = count_faults(verdicts);
  if (held) {
    std::printf("varnholt-setup: the ledger in %s is in use by another copy of Varnholt; check it again once that "
                "copy has ended\n", dir.c_str());
    return kExitInUse;
  }
  if (faults == 0) {
    std::printf("varnholt-setup: the ledger in %s has no faults\n", dir.c_str());
    return kExitOk;
  }
  std::printf("varnholt-setup: %d of the %d files of the ledger in %s %s a fault; %s\n", faults, ledger::kLedgerFiles,
              dir.c_str(), faults == 1 ? "has" : "have", advice(verdicts, dir).c_str());
  return kExitFault;
}

}  // namespace setup
