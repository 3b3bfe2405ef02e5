// varnholt started on a ledger whose last pack was cut short: the opening finishes or undoes
// it before anything else, says so in a message box, and the menu follows on a cash book
// whose table and indexes agree.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/ledger.h"
#include "tests/dbase/faulty_fs.h"
#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/ledger_fixture.h"

namespace e2e {
namespace {

using varnholt_test::FaultyFileSystem;
using varnholt_test::ScopedFileSystem;

struct CutShort {
  const char* name;
  unsigned ops;  // from the nth of these calls on, nothing reaches the disk
  long nth;
  std::vector<std::string_view> lines;
  bool packed;  // the marked items are gone afterwards
};

void PrintTo(const CutShort& c, std::ostream* out) { *out << c.name; }

const CutShort kCases[] = {
    // The new table is in place, its indexes are not.
    {"AfterTheTableWasRenamed", FaultyFileSystem::kRename, 2,
     {"The pack of CASHB1.DBF was cut short; it has now been finished.",
      "The table and its indexes are those it left."},
     true},
    // Only the journal's intent was written.
    {"BeforeItsCommit", FaultyFileSystem::kMutations, 3,
     {"The pack of CASHB1.DBF was cut short; it has now been undone.",
      "The table and its indexes are as they were before it."},
     false},
};

class PackCutShort : public ::testing::TestWithParam<CutShort> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(make_ledger(dir_.path(), {"--demo"}));
    LedgerSession session(dir_.path());
    ASSERT_TRUE(session.ok());
    count_ = session.count(ledger::CASHB1);
    for (long record : {1, 2, 3}) ASSERT_EQ(session.mark(ledger::CASHB1, record), 0);
    FaultyFileSystem fs;
    {
      ScopedFileSystem use(fs);
      fs.fail_from(GetParam().ops, GetParam().nth);
      dbase::select_table(ledger::CASHB1);
      (void)dbase::pack();
      session.close();  // as the process would have died: nothing more reaches the disk
      fs.disarm();
    }
    ASSERT_TRUE(std::filesystem::exists(dir_.file("CASHB1.DBF.jnl")));
  }

  TempDir dir_;
  long count_ = 0;
};

TEST_P(PackCutShort, TheOpeningSaysItFinishedOrUndidItAndTheMenuFollows) {
  const CutShort& c = GetParam();
  Terminal term;
  ASSERT_TRUE(term.start(Launch(varnholt_path()).in(dir_.path()).at("2026-02-01 09:05:03")));
  ASSERT_TRUE(term.wait_text(c.lines[0]));
  ASSERT_TRUE(term.wait_stable());
  ScreenModel model;  // the start-up clear, then the box
  put_message_box(&model, c.lines);
  EXPECT_TRUE(screen_matches(term, model));
  ASSERT_TRUE(term.press("Enter"));
  ASSERT_TRUE(wait_main_menu(term));
  ASSERT_TRUE(term.press("Esc"));
  ASSERT_TRUE(term.wait_exit());
  EXPECT_EQ(term.exit_status(), ExitStatus::exited(0));

  for (const char* left : {"CASHB1.DBF.jnl", "CASHB1.DBF.pack", "CBA2.NDX.tmp", "CBA3.NDX.tmp"})
    EXPECT_FALSE(std::filesystem::exists(dir_.file(left))) << left;
  LedgerSession session(dir_.path());
  ASSERT_TRUE(session.ok()) << testing::PrintToString(session.error_codes());
  EXPECT_EQ(session.check(ledger::CASHB1), "ok");
  EXPECT_EQ(session.count(ledger::CASHB1), c.packed ? count_ - 3 : count_);
}

INSTANTIATE_TEST_SUITE_P(Points, PackCutShort, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
