// The audit trail as the screen tests see it: AUDIT.LOG of a fixture ledger read back with the
// log's own reader, the tools run on the ledger as a user runs them, and an entry compared
// with the records as they stand on disk before and after it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/audit_log.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/ledger_fixture.h"

namespace e2e {

// The frozen clock of start_varnholt, 2026-02-01 09:05:03 UTC, in seconds since the epoch.
inline constexpr std::int64_t kFrozenClockSeconds = 1769936703;

// The log of the ledger in dir as its reader finds it: the whole entries, and what it found
// wrong ("" when nothing: no torn end, no broken entry). A ledger without AUDIT.LOG has no
// entries and no fault.
struct LogSeen {
  std::vector<ledger::AuditEntry> entries;
  std::string fault;
};
LogSeen read_log(const std::string& dir);

// <build>/tools/<name>
std::string tool_path(std::string_view name);

// A tool run to its end: exit status (-1 when a signal ended it) and what it wrote.
struct ToolRun {
  int status = -1;
  std::string out, err;
};
// Runs the tool at `path` with `args` (each one word) in dir, with TZ=UTC and standard input
// from /dev/null; its output is kept in files of dir while it runs.
ToolRun run_tool(const TempDir& dir, const std::string& path, const std::vector<std::string>& args);
void PrintTo(const ToolRun& run, std::ostream* out);

// Who made a change, and when: the actor, and the seconds the entry's time may lie in (both
// included; the frozen clock by default).
struct Maker {
  std::string actor;
  std::int64_t from = kFrozenClockSeconds;
  std::int64_t to = kFrozenClockSeconds;
};
// Whether `entry` is the change of record `recno` (from 1) of kTableFiles[table] from
// `before` to `after` (record images, deletion flag first): kind 'C', or 'A' (an addition,
// `before` empty), by `by`.
testing::AssertionResult entry_is_change(const ledger::AuditEntry& entry, const Maker& by, int table, long recno,
                                         const std::string& before, const std::string& after);
// Whether `entry` is the pack of kTableFiles[table] whose records stood as `before` lists
// them: by `by`, counting them all before, and listing each marked one with its number and
// bytes.
testing::AssertionResult entry_is_pack(const ledger::AuditEntry& entry, const Maker& by, int table,
                                       const DbfImage& before);

// The name of the table as the log writes it ("CASHB1" of "CASHB1.DBF").
std::string log_table_name(int table);

}  // namespace e2e
