// varnholt-setup --repair: every index of a ledger that is missing or fails the check is made
// again from its table; the tables' records are never written.
#include <signal.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "dbase/file_io.h"
#include "dbase/table.h"
#include "dbase/waiting.h"
#include "ledger/ledger.h"
#include "tools/ledger_check.h"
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

Verdict table_verdict(Table& table, const Opened& o) {
  const long count = table.record_count(), stored = table.stored_records();
  if (stored > count + 1)
    return {o.file, kDamaged, "the file holds " + std::to_string(stored) + " records, but its header counts " +
                                  std::to_string(count) + "; varnholt-setup does not change a table"};
  std::string text = count_of(count, "record", "records") + ", not changed";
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

// A damaged table's indexes are left as they are: made from what may be a part of its
// records, they would hide the fault.
void repair_table(ledger::TableId id, Opened& o, const std::string& dir, std::vector<Verdict>* out) {
  out->push_back(o.table ? table_verdict(*o.table, o) : unopened_table(o));
  const bool usable = out->back().kind == kOk;
  for (const ledger::IndexRequirement& need : ledger::index_requirements()) {
    if (need.table != id) continue;
    if (usable)
      out->push_back(repair_index(*o.table, need, dir));
    else
      out->push_back({std::string(need.name) + ".NDX", kNotRepaired,
                      "its table " + o.file + (o.table ? " is damaged" : " cannot be opened")});
  }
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

}  // namespace

int repair_ledger(const std::string& dir) {
  if (!is_folder(dir)) return no_folder(dir);
  quiet_library();
  // A file-size limit is one more full disk: the write fails, instead of ending the run.
  signal(SIGXFSZ, SIG_IGN);
  std::vector<Opened> opened = open_tables(dir);
  if (g_held) {
    opened.clear();  // lets go of the tables taken so far, unchanged
    std::printf("varnholt-setup: the ledger in %s is in use by another copy of Varnholt; nothing was repaired\n",
                dir.c_str());
    return kExitInUse;
  }
  std::vector<Verdict> verdicts;
  for (std::size_t t = 0; t < opened.size(); ++t) repair_table(kTables[t], opened[t], dir, &verdicts);
  print_verdicts(verdicts);
  const int faults = count_faults(verdicts), made = made_count(verdicts);
  if (faults > 0) {
    std::printf("varnholt-setup: %d of the files of the ledger in %s could not be repaired; %s\n", faults,
                dir.c_str(), advice(verdicts, dir).c_str());
    return kExitFault;
  }
  if (made == 0)
    std::printf("varnholt-setup: every index of the ledger in %s was sound; nothing was changed\n", dir.c_str());
  else
    std::printf("varnholt-setup: %d of the 8 indexes of the ledger in %s %s made again; no record was changed\n", made,
                dir.c_str(), made == 1 ? "was" : "were");
  return kExitOk;
}

}  // namespace setup
