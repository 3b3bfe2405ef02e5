// The audit trail names who made each change: the program's entry of the main menu whose
// screen made it ("varnholt entry P" for Pack), with the records each pack removed.
#include <gtest/gtest.h>

#include <string>

#include "ledger/audit_log.h"
#include "ledger/ledger.h"
#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/ledger_fixture.h"

namespace e2e {
namespace {

// Marks one record in each of two tables of a demo ledger, packs from the main menu in a terminal,
// and compares the log read back with the tables as they stood. The marks are set and the names
// table is read before the program starts, because the pack removes the very records the
// comparison needs.
TEST(AuditActor, PackFromTheMainMenuIsLoggedAsEntryP) {
  TempDir dir;
  ASSERT_TRUE(make_ledger(dir.path(), {"--demo"}));
  {
    // The inner block ends the session before the program opens the same ledger.
    LedgerSession session(dir.path());
    ASSERT_TRUE(session.ok());
    ASSERT_EQ(session.mark(ledger::CASHB1, 3), 0);
    ASSERT_EQ(session.mark(ledger::NAMES1, 2), 0);
  }
  const DbfImage names = read_dbf(dir.file("NAMES1.DBF"));
  ASSERT_TRUE(names.valid);
  const long name_count = names.header_count;
  ledger::AuditRead before;
  ASSERT_EQ(ledger::read_audit_log(dir.file("AUDIT.LOG"), &before), 0) << before.fault;
  EXPECT_TRUE(before.entries.empty()) << "the set-up's and the fixture's writes are not logged";

  Terminal term;
  ASSERT_TRUE(start_varnholt(term, dir.path()));
  ASSERT_TRUE(term.press_keys({"p", "Enter"}));
  ASSERT_TRUE(term.wait_text_at(12, 27, "Press a key to continue...!"));
  ASSERT_TRUE(term.press("Space"));
  ASSERT_TRUE(wait_main_menu(term));
  ASSERT_TRUE(term.press("Esc"));
  ASSERT_TRUE(term.wait_exit());
  ASSERT_EQ(term.exit_status(), ExitStatus::exited(0));

  ledger::AuditRead log;
  ASSERT_EQ(ledger::read_audit_log(dir.file("AUDIT.LOG"), &log), 0) << log.fault;
  EXPECT_EQ(log.broken_at, -1);
  // This must stop the test on a mismatch, since the lines below index entries 0 and 1.
  ASSERT_EQ(log.entries.size(), 2u) << "one pack entry for each table with a marked record";
  EXPECT_EQ(log.entries[0].table, "CASHB1");
  EXPECT_EQ(log.entries[1].table, "NAMES1");
  for (const ledger::AuditEntry& e : log.entries) {
    EXPECT_EQ(e.kind, 'P');
    EXPECT_EQ(e.actor, "varnholt entry P");
    ASSERT_EQ(e.removed.size(), 1u);
    EXPECT_EQ(e.removed[0].second[0], '*');
  }
  EXPECT_EQ(log.entries[0].removed[0].first, 3);
  EXPECT_EQ(log.entries[1].removed[0].first, 2);
  EXPECT_EQ(log.entries[1].count_before, name_count);
  // Record numbers count from 1 and the image's vector from 0, so record 2 is records[1], read
  // with its mark already set.
  EXPECT_EQ(log.entries[1].removed[0].second, names.records[1]);
}

}  // namespace
}  // namespace e2e
