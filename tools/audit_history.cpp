/*
 * Prints the audit-log entries that pass the table, day and record filters, oldest first. The
 * ledger is opened before the log is read, because read_log looks for the log in the folder that
 * opening enters; when the ledger is held, the same path runs on and skips the close. Pointers to
 * the matching entries are gathered and cut to the last K before a line is built, so names are
 * looked up just for entries that are shown.
 */
#include "tools/audit_history.h"

#include <cstdio>
#include <deque>

#include "tools/audit_args.h"
#include "tools/audit_view.h"
#include "tools/tool_conventions.h"

namespace setup::audit {
namespace {

constexpr const char* kTool = "varnholt-setup";

bool matches(const ledger::AuditEntry& e, const Arguments& a) {
  if (a.table && table_named(e.table) != a.table) return false;
  if (a.since && local_day(e.time) < *a.since) return false;
  if (a.record == 0) return true;
  // A pack lists its records in removed, so recno is compared for the other kinds.
  if (e.kind != 'P') return e.recno == a.record;
  for (const auto& [recno, bytes] : e.removed)
    if (recno == a.record) return true;
  return false;
}

}  // namespace

int show_history(const Arguments& a) {
  const int opened = tools::open_ledger(kTool, a.dir, a.wait, tools::LedgerAccess::kReadOnly);
  // Held (without --wait): the log alone, in the folder open_ledger entered.
  const bool held = opened == tools::kExitHeld;
  if (opened != 0 && !held) return opened;
  if (held)
    std::fprintf(stderr, "%s: so the history is read from %s alone, without the names of cash books and accounts\n",
                 kTool, ledger::kAuditLogName);
  LogRead log = read_log();
  if (!log.there) {
    std::printf("%s: the ledger in %s has no audit log\n", kTool, a.dir.c_str());
    return held ? tools::kExitDone : tools::close_ledger();
  }
  std::deque<const ledger::AuditEntry*> shown;
  for (const ledger::AuditEntry& e : log.read.entries) {
    if (!matches(e, a)) continue;
    shown.push_back(&e);
    // Keeps a window of the newest K matches: with --last 2 and matches 5, 8 and 9, entry 5 drops
    // out when 9 arrives. A last of 0 sets no limit.
    if (a.last > 0 && static_cast<long>(shown.size()) > a.last) shown.pop_front();
  }
  Names names;
  for (const ledger::AuditEntry* e : shown)
    for (const std::string& line : entry_lines(*e, names)) std::printf("%s\n", line.c_str());
  if (shown.empty())
    std::printf("%s: %s\n", kTool,
                log.read.entries.empty() ? "the audit log has no entries" : "no entry of the audit log is of those asked for");
  const bool damaged = say_log_faults(log, kTool);
  const int closed = held ? tools::kExitDone : tools::close_ledger();
  return damaged ? tools::kExitFailed : closed;
}

}  // namespace setup::audit
