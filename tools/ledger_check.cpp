// varnholt-setup --check: one verdict line per file of a ledger, changing nothing.
#include "tools/ledger_check.h"

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "dbase/table.h"
#include "ledger/ledger.h"
#include "ledger/audit_log.h"
#include "tools/audit_check.h"
#include "tools/ledger_check_table.h"
#include "tools/ledger_files.h"

namespace setup {
namespace {

using dbase::Index;
using dbase::Table;

// An index of the table opened to be read, with the key the ledger needs; or its verdict.
struct IndexFile {
  std::string file, path;
  std::unique_ptr<Index> index;
  Verdict verdict;
};

IndexFile open_index(const Table& table, const ledger::IndexRequirement& need, const std::string& dir) {
  IndexFile f;
  f.file = std::string(need.name) + ".NDX";
  f.path = ledger_path(dir, f.file);
  if (!file_exists(f.path)) {
    f.verdict = {f.file, kMissing, ""};
    return f;
  }
  clear_reported();
  f.index = Index::open(f.path, table.layout(), true);
  if (!f.index) {
    f.verdict = {f.file, kDamaged, open_fault()};
  } else if (const std::string why = wrong_key(*f.index, need); !why.empty()) {
    f.verdict = {f.file, kDamaged, why};
    f.index.reset();
  }
  return f;
}

Verdict check_index(Table& table, IndexFile& f) {
  if (!f.index) return f.verdict;
  const std::size_t position = static_cast<std::size_t>(table.attach_index(std::move(f.index)));
  std::string why;
  if (table.check_index(position, &why) != 0) return {f.file, kDamaged, why};
  if (why = unique_fault(*table.indexes()[position]); !why.empty()) return {f.file, kDamaged, why};
  if (!writable(f.path)) return {f.file, kReadOnly, "the program cannot open it for writing"};
  return {f.file, kOk, count_of(table.record_count(), "entry", "entries")};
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

// The verdict of a table that did not open or is not to be read further; kOk, without a
// detail, when it can be checked.
Verdict unusable_table(Table* table, const Table::CheckState& state, const std::string& file,
                       const std::string& path) {
  if (state.held) return {file, kInUse, "another copy of Varnholt holds it"};
  if (!table) {
    if (!file_exists(path)) return {file, kMissing, ""};
    return {file, kDamaged, state.fault.empty() ? reported_fault() : state.fault};
  }
  if (state.pack != dbase::PackCutShort::kNone) return {file, kCutShort, pack_text(state.pack, file)};
  return {file, kOk, ""};
}

// The table's own verdict, from its count and what the indexes say of the records past it.
// A table whose indexes refer to records past its count is checked as counting them, so that
// each index's verdict says whether it is in step with the records it holds.
Verdict counted_verdict(Table& table, const Table::CheckState& state, const std::string& file,
                        const std::string& path, std::vector<IndexFile>& indexes) {
  std::vector<Index*> readable;
  for (IndexFile& f : indexes)
    if (f.index) readable.push_back(f.index.get());
  const CountFinding found = find_count(table, readable, state.change_cut_short);
  const long count = table.record_count();
  switch (found.kind) {
    case CountFinding::kUncounted:
      return {file, kDamaged, "the file holds " + std::to_string(found.stored) + " records, but its header counts " +
                                  std::to_string(count)};
    case CountFinding::kMiscounted:
      (void)table.count_for_check(found.referred);
      if (found.doubt.empty()) return {file, kCountWrong, count_text(found)};
      return {file, kDamaged, count_text(found) + "; " + found.doubt};
    case CountFinding::kCounted:
    case CountFinding::kAddCutShort:
    case CountFinding::kFlushCutShort: break;
  }
  if (!writable(path)) return {file, kReadOnly, "the program cannot open it for writing"};
  std::string text = count_of(count, "record", "records");
  if (state.change_cut_short)
    text += "; a change was cut short, and the next opening rebuilds its indexes";
  if (found.kind == CountFinding::kAddCutShort) text += std::string("; ") + kAddCutShortText;
  if (found.kind == CountFinding::kFlushCutShort) text += "; " + flush_cut_short_text(found);
  return {file, kOk, text};
}

// Checks one table and its indexes; false when another copy holds it. *keep gets the table
// when its records can be read as the ledger defines them, *flag whether its change flag is set.
bool check_table(ledger::TableId id, const std::string& dir, std::vector<Verdict>* out, std::unique_ptr<Table>* keep,
                 bool* flag) {
  const std::string file = std::string(ledger::table_name(id)) + ".DBF";
  const std::string path = ledger_path(dir, file);
  clear_reported();
  Table::CheckState state;
  std::unique_ptr<Table> table = file_exists(path) ? Table::open_to_check(path, &state) : nullptr;
  Verdict verdict = unusable_table(table.get(), state, file, path);
  std::string why_not = state.held                                 ? file + " is in use"
                        : state.pack != dbase::PackCutShort::kNone ? "a pack of " + file + " was cut short"
                                                                   : "its table " + file + " cannot be checked";
  // Indexes are judged only against records read as the ledger defines them.
  if (verdict.kind == kOk) {
    if (const std::string fault = table_fault(*table, id); !fault.empty()) {
      verdict = {file, kDamaged, fault};
      why_not = "its table " + file + " is damaged";
    }
  }
  const bool usable = verdict.kind == kOk;
  std::vector<IndexFile> indexes;
  for (const ledger::IndexRequirement& need : ledger::index_requirements())
    if (need.table == id && usable) indexes.push_back(open_index(*table, need, dir));
  if (usable) {
    if (file_exists(path + ".sheet"))
      verdict = {file, kCutShort, kSheetCutShort};
    else
      verdict = counted_verdict(*table, state, file, path, indexes);
  }
  out->push_back(verdict);
  for (const ledger::IndexRequirement& need : ledger::index_requirements()) {
    if (need.table != id) continue;
    if (!usable) out->push_back({std::string(need.name) + ".NDX", kNotChecked, why_not});
  }
  for (IndexFile& f : indexes) out->push_back(check_index(*table, f));
  // Held under the shared lock, the table has no writer: a work file beside it is a leftover
  // (unless a pack cut short names it: the pack's verdict says what becomes of those).
  if (table && state.pack == dbase::PackCutShort::kNone)
    for (const std::string& work : ledger::work_files_in(dir, id))
      out->push_back({work.substr(work.find_last_of('/') + 1), kLeftOver,
                      std::string(kWorkFileLeft) + "; the next start of varnholt or varnholt-setup --repair removes it"});
  *flag = state.change_cut_short;
  if (usable) *keep = std::move(table);
  return !state.held;
}

}  // namespace

int check_ledger(const std::string& dir) {
  if (!is_folder(dir)) return no_folder(dir);
  quiet_library();
  std::vector<Verdict> verdicts;
  bool held = false;
  std::array<std::unique_ptr<Table>, 3> kept;
  std::array<bool, 3> flags{};
  for (ledger::TableId id : {ledger::TableId::kOptions, ledger::TableId::kCashbook, ledger::TableId::kNames}) {
    const std::size_t t = static_cast<std::size_t>(id);
    held = !check_table(id, dir, &verdicts, &kept[t], &flags[t]) || held;
  }
  const LedgerTables tables = {kept[0].get(), kept[1].get(), kept[2].get()};
  verdicts.push_back(check_audit_log(dir, tables, flags, held));
  for (auto& table : kept) table.reset();
  print_verdicts(verdicts);
  const int files = ledger::kLedgerFiles + (file_exists(ledger_path(dir, ledger::kAuditLogName)) ? 1 : 0);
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
  std::printf("varnholt-setup: %d of the %d files of the ledger in %s %s a fault; %s\n", faults, files,
              dir.c_str(), faults == 1 ? "has" : "have", advice(verdicts, dir).c_str());
  return kExitFault;
}

}  // namespace setup
