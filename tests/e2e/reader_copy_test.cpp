// A copy that only reads (varnholt-report, varnholt-setup --check) holds the ledger under shared
// locks: they share it among themselves but keep the program, which writes, out. The program
// started meanwhile waits for the ledger as it waits for a second copy, and goes on to its menu
// once the reader lets go. (The tools beside each other: tests/tools/read_only_ledger_test.cpp.)
#include <gtest/gtest.h>

#include <memory>

#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/ledger_fixture.h"
#include "tests/tools/tool_process.h"

namespace e2e {
namespace {

TEST(ReaderCopy, TheProgramWaitsWhileAReaderHoldsTheLedgerThenGoesOn) {
  TempDir dir;
  ASSERT_TRUE(make_ledger(dir.path(), {"--demo"}));
  auto reader = std::make_unique<tool_process::TableLocks>(dir.path(), true);
  ASSERT_TRUE(reader->held());
  Terminal term;
  ASSERT_TRUE(term.start(Launch(varnholt_path()).in(dir.path()).at("2026-02-01 09:05:03")));
  ASSERT_TRUE(term.wait_text("OPTION1.DBF is held by another copy of Varnholt."));
  ASSERT_TRUE(term.wait_stable());
  EXPECT_TRUE(term.running());
  reader.reset();  // the reader ends
  ASSERT_TRUE(wait_main_menu(term));
  ASSERT_TRUE(term.press("Esc"));
  ASSERT_TRUE(term.wait_exit());
  EXPECT_EQ(term.exit_status(), ExitStatus::exited(0));
}

}  // namespace
}  // namespace e2e
