/*
 * Takes back chosen log entries in two passes: a plan that changes memory alone, then the writes.
 * undo_entries opens the ledger for writing, reads the log, picks the entries newest first and
 * gives each to Planner::refusal, which compares the record with what the entry left and, if they
 * agree, puts the bytes to restore into the shared Records. An older entry of the same record is
 * thus checked against the result of the newer undo, not against the disk. Once each entry has a
 * Step, apply writes them in that order. Steps point into the log, which must outlive them.
 */
#include "tools/audit_undo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "ledger/vat_returns.h"
#include "tools/audit_args.h"
#include "tools/audit_view.h"
#include "tools/tool_conventions.h"

namespace setup::audit {
namespace {

constexpr const char* kTool = "varnholt-setup";

// Looks the table up through the ledger's handles, so it is called after the ledger is open. A
// null result becomes a refusal in Planner::refusal.
dbase::Table* table_of(ledger::TableId id) {
  switch (id) {
    case ledger::TableId::kOptions: return dbase::table_object(ledger::OPTION1);
    case ledger::TableId::kCashbook: return dbase::table_object(ledger::CASHB1);
    case ledger::TableId::kNames: return dbase::table_object(ledger::NAMES1);
  }
  return nullptr;
}

// One entry to undo, once it has been found possible: the record and the bytes it gets.
struct Step {
  const ledger::AuditEntry* entry;
  dbase::Table* table;
  // The whole record with the deletion flag in byte 0, exactly the table's record length; refusal
  // has checked that before a step is made.
  std::string target;
};

// The records the undo touches as they would be after the steps tried so far: each read from
// its table the first time it is asked for, then as the steps left it.
class Records {
 public:
  // The record's bytes, or nullopt when the table does not count it.
  std::optional<std::string> get(dbase::Table& t, long recno) {
    // The table is part of the key, so record 3 of CASHB1 and record 3 of NAMES1 keep separate
    // images.
    const auto key = std::make_pair(&t, recno);
    const auto it = images_.find(key);
    // An image left by set wins over the disk, which still holds the bytes from before the undo
    // while the plan is made.
    if (it != images_.end()) return it->second;
    if (recno < 1 || recno > t.record_count()) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(t.layout().record_length), ' ');
    if (t.read_stored_record(recno, bytes.data()) != 0) {
      // Stays set. It lets the caller tell a failed read from a record past the table's count,
      // since both give nullopt.
      unreadable_ = true;
      return std::nullopt;
    }
    return images_[key] = bytes;
  }
  void set(dbase::Table& t, long recno, const std::string& bytes) { images_[std::make_pair(&t, recno)] = bytes; }
  bool unreadable() const { return unreadable_; }

 private:
  std::map<std::pair<dbase::Table*, long>, std::string> images_;
  bool unreadable_ = false;
};

// Why e cannot be undone, or "" when it can: then *step says how.
class Planner {
 public:
  Planner(const std::vector<ledger::AuditEntry>& log, const std::set<std::uint64_t>& undone,
          const std::vector<ledger::FiledReturn>& returns)
      : log_(log), undone_(undone), returns_(returns) {}

  // The checks build on each other: the length check comes before bytes are compared or changed,
  // and the pack check before the record is read, because after a pack the same number can name
  // another record. Records and *step change only once every check has passed.
  std::string refusal(const ledger::AuditEntry& e, Records& records, Step* step) {
    const std::string name = "entry " + std::to_string(e.id);
    if (e.kind == 'P') return name + " (a pack of " + e.table + ") cannot be undone: restore a backup made before it";
    const std::optional<ledger::TableId> id = table_named(e.table);
    dbase::Table* t = id ? table_of(*id) : nullptr;
    if (!t) return name + " cannot be undone: the ledger has no table " + e.table;
    const std::size_t length = static_cast<std::size_t>(t->layout().record_length);
    // An addition has no earlier bytes, so before is measured for a change alone. The equal length
    // also keeps the memcpy in apply within the record.
    if (e.after.size() != length || (e.kind == 'C' && e.before.size() != length))
      return name + " cannot be undone: its records are not " + std::to_string(length) + " bytes long, as those of " +
             t->file_name() + " are";
    if (const ledger::AuditEntry* pack = later_pack(e))
      return name + " cannot be undone: " + e.table + " was packed after it (entry " + std::to_string(pack->id) +
             "), which moved its record numbers";
    // If entries 7 and 9 both changed record 3 and both are undone, 9 comes first and leaves its
    // before-image here; 7 is then compared with that image and not with the stored record.
    const std::optional<std::string> now = records.get(*t, e.recno);
    if (records.unreadable()) return name + " cannot be undone: record " + std::to_string(e.recno) + " of " +
                                     t->file_name() + " cannot be read";
    // The whole record must agree, deletion flag included. A single differing byte means that
    // restoring the old bytes would wipe out a change made after the entry.
    if (!now || *now != e.after) {
      const std::string which = "record " + std::to_string(e.recno) + " of " + e.table;
      if (const ledger::AuditEntry* later = later_change(e))
        return name + " cannot be undone: " + which + " has changed since (entry " + std::to_string(later->id) +
               "), and that change is not undone with it";
      return name + " cannot be undone: " + which + " is not as the entry left it; it was changed without the audit log";
    }
    std::string target = e.kind == 'C' ? e.before : e.after;
    // The added record keeps its place and number; its own bytes go back with the deletion mark in
    // byte 0.
    if (e.kind == 'A') target[0] = '*';
    if (*id == ledger::TableId::kCashbook) {
      // Compared from byte 1, past the deletion flag. Undoing an addition always counts as
      // flag_only, since its target differs from the record in byte 0 at most.
      const bool flag_only = now->compare(1, std::string::npos, target, 1) == 0;
      const std::string locked =
          ledger::locked_change_refusal(returns_, *t, now->data(), flag_only ? nullptr : target.data());
      if (!locked.empty()) return name + " cannot be undone: " + locked;
    }
    // From here the older entries of this run see the record as already taken back.
    records.set(*t, e.recno, target);
    *step = {&e, t, std::move(target)};
    return "";
  }

 private:
  // One later pack of the table is enough to refuse, whichever records it removed.
  const ledger::AuditEntry* later_pack(const ledger::AuditEntry& e) const {
    for (const ledger::AuditEntry& p : log_)
      if (p.kind == 'P' && p.id > e.id && p.table == e.table) return &p;
    return nullptr;
  }
  // The first later change of e's record that is not undone with it.
  const ledger::AuditEntry* later_change(const ledger::AuditEntry& e) const {
    // Entries in undone_ are passed over, so the message names a change that really stands in the
    // way. Null means that the log does not explain the difference.
    for (const ledger::AuditEntry& l : log_)
      if (l.kind != 'P' && l.id > e.id && l.table == e.table && l.recno == e.recno && !undone_.count(l.id)) return &l;
    return nullptr;
  }

  const std::vector<ledger::AuditEntry>& log_;
  const std::set<std::uint64_t>& undone_;
  const std::vector<ledger::FiledReturn>& returns_;
};

// The prefix goes before the heading alone; the field lines keep their own indent.
void print_entry(const ledger::AuditEntry& e, Names& names, const std::string& prefix) {
  bool first = true;
  for (const std::string& line : entry_lines(e, names)) {
    std::printf("%s%s\n", first ? prefix.c_str() : "", line.c_str());
    first = false;
  }
}

// The entries asked for, newest first; "" or why they cannot be found.
std::string chosen_entries(const Arguments& a, const std::vector<ledger::AuditEntry>& log,
                           std::vector<const ledger::AuditEntry*>* out) {
  if (a.last > 0) {
    // Asking for more than the log holds is refused, not cut down: with 3 entries, --last 5 undoes
    // nothing.
    if (a.last > static_cast<long>(log.size()))
      return "--last " + std::to_string(a.last) + ": the audit log holds " +
             (log.empty() ? std::string("no entries") : "only " + std::to_string(log.size()) + (log.size() == 1 ? " entry" : " entries"));
    // Counts back from the end of the log: with 5 entries and --last 2 it takes indexes 4 and 3.
    for (long i = 0; i < a.last; ++i) out->push_back(&log[log.size() - 1 - static_cast<std::size_t>(i)]);
    return "";
  }
  // The set folds an ID given twice into one; a second try would meet a record already taken back.
  std::set<std::uint64_t> ids(a.entries.begin(), a.entries.end());
  for (std::uint64_t id : ids) {
    const auto it = std::find_if(log.begin(), log.end(), [id](const ledger::AuditEntry& e) { return e.id == id; });
    if (it == log.end()) return "there is no entry " + std::to_string(id) + " in the audit log";
    out->push_back(&*it);
  }
  // The set gave the IDs in rising order. The plan needs them falling, as an older change can be
  // taken back only after the newer ones of its record.
  std::sort(out->begin(), out->end(), [](const auto* x, const auto* y) { return x->id > y->id; });
  return "";
}

// Writes the steps in order. The number written; each failure was reported by the library.
std::size_t apply(const std::vector<Step>& steps) {
  std::size_t done = 0;
  for (const Step& s : steps) {
    // Set before the write, because the write is what gets logged under this name.
    ledger::set_audit_actor("varnholt-setup undo of entry " + std::to_string(s.entry->id));
    // Stops at the first failure: an older step of the same record was planned on the result of
    // this one.
    if (s.table->go(s.entry->recno) != 0) break;
    std::memcpy(s.table->edit_buffer(), s.target.data(), s.target.size());
    if (s.table->write_record(s.entry->recno) != 0) break;
    ++done;
  }
  // Each table is flushed once, also when the loop broke off, so that the steps already written
  // are not left waiting.
  std::set<dbase::Table*> touched;
  for (const Step& s : steps) touched.insert(s.table);
  for (dbase::Table* t : touched) (void)t->flush();  // a failure is reported, and counted
  // Puts the plain name back, so that nothing logged later is credited to the last entry undone.
  ledger::set_audit_actor("varnholt-setup");
  return done;
}

}  // namespace

int undo_entries(const Arguments& a) {
  if (const int status = tools::open_ledger(kTool, a.dir, a.wait, tools::LedgerAccess::kReadWrite); status != 0)
    return status;
  // The way out for every failure between opening the ledger and apply. It must not be used after
  // apply, as its message says that nothing was undone.
  const auto refuse = [](int status, const std::string& why) {
    std::fprintf(stderr, "%s: %s; nothing was undone\n", kTool, why.c_str());
    (void)tools::close_ledger();
    return status;
  };
  const LogRead log = read_log();
  if (!log.there) return refuse(tools::kExitUsage, "the ledger in " + a.dir + " has no audit log");
  // A torn tail is not asked about here: the whole entries before it can still be undone.
  if (log.result != 0 || log.read.broken_at >= 0) {
    const std::string why = log.read.broken_at >= 0 ? "is damaged at " + broken_entry(log.read) : "cannot be read";
    return refuse(tools::kExitFailed, std::string(ledger::kAuditLogName) + " " + why + " (" + log.read.fault +
                                          "), so what it says cannot be trusted; restore a backup");
  }
  std::vector<const ledger::AuditEntry*> chosen;
  if (const std::string why = chosen_entries(a, log.read.entries, &chosen); !why.empty())
    return refuse(tools::kExitUsage, why);

  std::vector<ledger::FiledReturn> returns;
  // Read before planning, since without the filed returns the planner could not tell which periods
  // are locked.
  if (ledger::read_filed_returns(&returns) != 0) return refuse(tools::kExitFailed, ledger::kVatReturnsUnreadable);
  // Filled with all chosen entries before the first is tried, because later_change has to know the
  // whole run.
  std::set<std::uint64_t> undone;
  for (const ledger::AuditEntry* e : chosen) undone.insert(e->id);
  Planner planner(log.read.entries, undone, returns);
  Records records;
  std::vector<Step> steps;
  Names names;
  for (const ledger::AuditEntry* e : chosen) {
    Step step{};
    if (const std::string why = planner.refusal(*e, records, &step); !why.empty()) {
      print_entry(*e, names, "refused: ");
      // A record that cannot be read is a failure of the ledger; the other refusals count as a
      // request that cannot be met.
      return refuse(e->kind == 'P' || !records.unreadable() ? tools::kExitUsage : tools::kExitFailed, why);
    }
    steps.push_back(std::move(step));
  }

  const std::size_t done = apply(steps);
  for (std::size_t i = 0; i < done; ++i) print_entry(*steps[i].entry, names, "undone: ");
  const int closed = tools::close_ledger();
  // The steps run in order, so steps[done] is the first that was not written.
  if (done < steps.size()) {
    std::fprintf(stderr, "%s: the undo of entry %llu could not be written; %zu of the %zu entries %s undone%s\n", kTool,
                 static_cast<unsigned long long>(steps[done].entry->id), done, steps.size(), done == 1 ? "was" : "were",
                 done > 0 ? " (those shown)" : "");
    return tools::kExitFailed;
  }
  // Success is printed after the close, because a failed close means that the writes may not have
  // reached the disk.
  if (closed != 0) {
    std::fprintf(stderr, "%s: the undo could not be made durable; the ledger in %s may not hold it\n", kTool,
                 a.dir.c_str());
    return tools::kExitFailed;
  }
  std::printf("%s: %zu %s undone in the ledger in %s, newest first; the audit log holds each undo as a change of its "
              "own\n",
              kTool, done, done == 1 ? "entry" : "entries", a.dir.c_str());
  return tools::kExitDone;
}

}  // namespace setup::audit
