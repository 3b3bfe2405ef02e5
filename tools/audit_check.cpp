/*
 * Judges the audit log for --check and mends its end for --repair. Both read the whole log, give
 * up on one broken before its end, and count back from the newest entry those whose changes never
 * reached the tables. The check then compares the remaining entries with the stored records; the
 * repair instead has the log's own writer cut off the torn end and those newest entries.
 */
#include "tools/audit_check.h"

#include <memory>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "dbase/file_io.h"
#include "ledger/audit_log.h"
#include "tools/audit_view.h"

namespace setup {
namespace {

using ledger::AuditEntry;

// nullptr stands both for a name that is no table of the ledger and for a table the caller did not
// open, so callers cannot tell the two apart.
dbase::Table* table_for(const AuditEntry& e, const LedgerTables& tables) {
  const std::optional<ledger::TableId> id = audit::table_named(e.table);
  return id ? tables[static_cast<std::size_t>(*id)] : nullptr;
}

bool flag_of(const AuditEntry& e, const std::array<bool, 3>& flags) {
  const std::optional<ledger::TableId> id = audit::table_named(e.table);
  return id && flags[static_cast<std::size_t>(*id)];
}

// Whether the table as stored holds what e left: its record as e's after-image (an added one
// counted), or, for a pack, a count other than the one before it.
bool took_effect(const AuditEntry& e, dbase::Table& t) {
  if (e.kind == 'P') return t.record_count() != e.count_before;
  if (e.recno < 1 || e.recno > t.record_count()) return false;
  // The buffer below is sized by the after-image and the read is given no length, so an image of
  // any other size than a record must be turned away first.
  if (e.after.size() != static_cast<std::size_t>(t.layout().record_length)) return false;
  std::string bytes(e.after.size(), ' ');
  return t.read_stored_record(e.recno, bytes.data()) == 0 && bytes == e.after;
}

// How many of the newest entries are of changes that a crash cut short, as the locked opening
// of the ledger finds them (ledger/audit_log.h): those it cuts off.
std::size_t cut_short_entries(const std::vector<AuditEntry>& entries, const LedgerTables& tables,
                              const std::array<bool, 3>& flags) {
  // Walks back from the newest entry and stops at the first that took effect or cannot be judged,
  // since only an unbroken run at the end can be cut off. With entries 38 to 41, of which 38 took
  // effect and the later three did not, n is 3. A pack needs no change flag; other entries count
  // only when their table's flag is set.
  std::size_t n = 0;
  for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
    dbase::Table* t = table_for(*e, tables);
    if (!t || (e->kind != 'P' && !flag_of(*e, flags)) || took_effect(*e, *t)) break;
    ++n;
  }
  return n;
}

// The records that are not as the newest of their entries (after their table's last pack)
// left them: how many, and the first in words.
struct Disagreement {
  long records = 0;
  std::string first;
};

// Looks at the first count entries only; the caller leaves out the cut-short ones, which would
// otherwise show as differing records. Entries of unknown tables are added during the first pass,
// so one of them is named ahead of any differing record; after that the order is by table, then
// record number.
Disagreement disagreement(const std::vector<AuditEntry>& entries, std::size_t count, const LedgerTables& tables) {
  Disagreement d;
  const auto add = [&d](const std::string& text) {
    if (d.records++ == 0) d.first = text;
  };
  std::map<std::pair<int, long>, const AuditEntry*> newest;
  for (std::size_t i = 0; i < count; ++i) {
    const AuditEntry& e = entries[i];
    const std::optional<ledger::TableId> id = audit::table_named(e.table);
    if (!id) {
      add("entry " + std::to_string(e.id) + " is of " + e.table + ", which is no table of the ledger");
      continue;
    }
    const int table = static_cast<int>(*id);
    if (e.kind == 'P') {
      // The records after a pack are numbered anew: what came before says nothing of them.
      newest.erase(newest.lower_bound({table, 0}), newest.lower_bound({table + 1, 0}));
      continue;
    }
    // Entries run from oldest to newest, so a later one replaces an earlier one of the same
    // record: of entries 10 and 14 for record 5, only 14 is compared. The map points into entries,
    // which must stay unchanged meanwhile.
    newest[{table, e.recno}] = &e;
  }
  for (const auto& [key, e] : newest) {
    dbase::Table* t = tables[static_cast<std::size_t>(key.first)];
    // A table that was not opened is passed over, neither agreeing nor differing.
    if (!t || took_effect(*e, *t)) continue;
    add("record " + std::to_string(e->recno) + " of " + t->file_name() + " is not as entry " + std::to_string(e->id) +
        " left it");
  }
  return d;
}

std::string entries_text(std::size_t n) {
  return n == 0 ? "no entries yet" : count_of(static_cast<long>(n), "entry", "entries");
}

// "the newest entry (41) is" / "the newest 3 entries (39 to 41) are".
std::string newest_text(const std::vector<AuditEntry>& entries, std::size_t n) {
  // n must be from 1 to entries.size(), as back() on an empty list is undefined.
  const std::string last = std::to_string(entries.back().id);
  if (n == 1) return "the newest entry (" + last + ") is";
  return "the newest " + std::to_string(n) + " entries (" + std::to_string(entries[entries.size() - n].id) + " to " +
         last + ") are";
}

// The size in bytes, or -1 when the file cannot be opened.
long long file_size(const std::string& path) {
  std::unique_ptr<dbase::File> f = dbase::file_system().open_read_only(path);
  return f ? f->size() : -1;
}

std::string broken_text(const audit::LogRead& log) {
  // A negative broken_at here means the reading itself failed, so there is no entry to name.
  if (log.read.broken_at < 0) return "it cannot be read: " + log.read.fault;
  return audit::broken_entry(log.read) + " is not whole or not chained to the one before it (" + log.read.fault +
         "), so it and every later entry cannot be trusted";
}

}  // namespace

// The order of the verdicts matters: a broken log is reported before any table is looked at, a
// held ledger ends the check before the comparison, and differing records outrank a torn end.
Verdict check_audit_log(const std::string& dir, const LedgerTables& tables, const std::array<bool, 3>& change_flags,
                        bool held) {
  const std::string file = ledger::kAuditLogName;
  const std::string path = ledger_path(dir, file);
  if (!file_exists(path)) return {file, kOk, "no audit log; the next start of varnholt makes one"};
  audit::LogRead log;
  log.there = true;
  log.result = ledger::read_audit_log(path, &log.read);
  const std::vector<AuditEntry>& entries = log.read.entries;
  if (log.result != 0 || log.read.broken_at >= 0) return {file, kDamaged, broken_text(log)};
  std::string text = entries.empty() ? "no entries yet" : entries_text(entries.size()) + ", whole and chained";
  if (held) return {file, kNotChecked, text + "; not compared with the tables, which another copy of Varnholt holds"};
  const std::size_t cut_short = cut_short_entries(entries, tables, change_flags);
  const Disagreement d = disagreement(entries, entries.size() - cut_short, tables);
  if (d.records > 0) {
    // The wording so far is dropped for the fault: with three differing records, the first is
    // described and "2 other records differ" follows.
    text = d.first;
    if (d.records > 1) text += ", and " + count_of(d.records - 1, "other record differs", "other records differ");
    return {file, kDamaged, text + ": changed without the audit log, or the log is not this ledger's"};
  }
  if (log.read.torn_tail) {
    // The torn part is what lies beyond the whole entries: 1050 bytes with 1000 whole gives "50
    // bytes". If the size cannot be had, -1 fails the comparison and no number is given.
    const long long size = file_size(path);
    const std::string tail = size > static_cast<long long>(log.read.whole_bytes)
                                 ? count_of(size - static_cast<long long>(log.read.whole_bytes), "byte", "bytes")
                                 : "bytes";
    return {file, kCutShort,
            text + ", then " + tail + " of a write cut short; the next start of varnholt or varnholt-setup --repair "
                                      "cuts them off"};
  }
  if (cut_short > 0)
    return {file, kOk,
            text + "; " + newest_text(entries, cut_short) + " of " + (cut_short == 1 ? "a change" : "changes") +
                " a crash cut short, which the next start of varnholt or varnholt-setup --repair cuts off"};
  if (entries.empty()) return {file, kOk, text};
  return {file, kOk, text + ", and every record is as its newest entry left it"};
}

// The tables must still be open when this runs, since their mending() state and stored records
// decide which entries are cut off.
Verdict repair_audit_log(const std::string& dir, const LedgerTables& tables) {
  const std::string file = ledger::kAuditLogName;
  const std::string path = ledger_path(dir, file);
  if (!file_exists(path)) return {file, kOk, "no audit log; the next start of varnholt makes one"};
  audit::LogRead log;
  log.there = true;
  log.result = ledger::read_audit_log(path, &log.read);
  const std::vector<AuditEntry>& entries = log.read.entries;
  if (log.result != 0 || log.read.broken_at >= 0)
    return {file, kNotRepaired, broken_text(log) + "; a damaged audit log cannot be repaired"};
  std::array<bool, 3> flags{};
  std::vector<dbase::Table*> open;
  for (std::size_t t = 0; t < tables.size(); ++t) {
    flags[t] = tables[t] && tables[t]->mending();
    if (tables[t]) open.push_back(tables[t]);
  }
  const std::size_t cut_short = cut_short_entries(entries, tables, flags);
  // With nothing to cut off, the log is never opened for writing.
  if (!log.read.torn_tail && cut_short == 0) return {file, kOk, entries_text(entries.size()) + ", kept"};
  // The writer's opening cuts off a torn end; the reconciling of a locked opening, the entries
  // whose changes a crash cut short. Neither writes an entry.
  std::string why;
  std::unique_ptr<ledger::AuditLog> writer = ledger::AuditLog::open(path, false, &why);
  if (!writer) return {file, kNotRepaired, "it cannot be opened to be mended: " + why};
  const bool torn = writer->cut_bytes() > 0;
  clear_reported();
  // The number of entries cut off, or negative on failure; a torn end may already be gone by then,
  // which the failure text below still mentions.
  const int cut = ledger::reconcile_audit_log(*writer, open);
  writer.reset();
  std::string done;
  if (torn) done = "the end that a write cut short";
  if (cut > 0) {
    // entries was read before the cut, so it still holds the ids now gone: of 41 entries with 3
    // cut off, entries[38] is the first removed and 38 are kept.
    const std::string first = std::to_string(entries[entries.size() - static_cast<std::size_t>(cut)].id);
    done += (done.empty() ? "" : " and ") +
            (cut == 1 ? "entry " + first + ", of a change a crash cut short"
                      : "entries " + first + " to " + std::to_string(entries.back().id) + ", of changes a crash cut short");
  }
  if (cut < 0)
    return {file, kNotRepaired,
            (done.empty() ? "" : "cut off " + done + ", but ") + "its newest entries could not be reconciled with the "
                                                                 "tables: " + reported_fault()};
  if (done.empty()) return {file, kOk, entries_text(entries.size()) + ", kept"};
  return {file, kMended, "cut off " + done + "; " + entries_text(entries.size() - static_cast<std::size_t>(cut)) + " kept"};
}

}  // namespace setup
