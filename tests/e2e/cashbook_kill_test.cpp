// The program killed while it stores an item typed on the gross form: the items stored
// before stay as they were, the new one is on disk whole or not at all, and the indexes
// agree with the table (or a reindex makes them agree again).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "dbase/dbase.h"
#include "ledger/ledger.h"
#include "tests/e2e/cashbook_fixture.h"
#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/record_screens.h"

namespace e2e {
namespace {

// Entry 4, Add Blank, and every key of one item up to its last field.
constexpr const char* kItemKeys = "INV100" "1\r" "150126" "1\rSales invoice\r" "5" "117.5\r"
                                  "\r\r\r\r\r" "200";

TEST(CashbookKill, AnItemBeingStoredIsWholeOrAbsentAndTheEarlierItemsStay) {
  std::mt19937 rng(20260201);
  int stored = 0, absent = 0, reindexed = 0;
  constexpr int kRounds = 12;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    TempDir dir;
    ASSERT_TRUE(make_cashbook_ledger(dir.path()));
    const std::vector<std::string> before = cashbook_on_disk(dir.path()).records;
    {
      Terminal term;
      ASSERT_TRUE(start_varnholt(term, dir.path()));
      ASSERT_TRUE(enter_from_main_menu(term, '4'));
      ASSERT_TRUE(term.press("A"));
      ASSERT_TRUE(term.type(kItemKeys));
      ASSERT_TRUE(term.wait_stable());
      // Enter on the last field accepts the item: the kill comes while it is stored, or
      // before, or after.
      ASSERT_TRUE(term.send_raw("\r"));
      usleep(std::uniform_int_distribution<unsigned>(0, 1500)(rng));
      term.send_signal(SIGKILL);
      ASSERT_TRUE(term.wait_exit());
      ASSERT_EQ(term.exit_status(), ExitStatus::signalled(SIGKILL));
    }
    const std::vector<std::string> after = cashbook_on_disk(dir.path()).records;
    ASSERT_GE(after.size(), before.size());
    ASSERT_LE(after.size(), before.size() + 1);
    for (std::size_t i = 0; i < before.size(); ++i) ASSERT_EQ(after[i], before[i]) << i + 1;
    if (after.size() > before.size()) {
      ++stored;
      EXPECT_EQ(field_of(after.back(), kRef), "INV100");
      EXPECT_EQ(field_of(after.back(), kNetRecd), "  100.00");
      EXPECT_EQ(field_of(after.back(), kVatRecd), "   17.50");
      EXPECT_EQ(field_of(after.back(), kNominal), "200");
    } else {
      ++absent;
    }
    if (cashbook_indexes_agree(dir.path()) != "ok") {
      ++reindexed;
      LedgerSession ledger(dir.path());
      dbase::select_table(ledger::CASHB1);
      ASSERT_EQ(dbase::reindex(), 0);
      ledger.close();
    }
    EXPECT_EQ(cashbook_indexes_agree(dir.path()), "ok");
  }
  RecordProperty("stored", stored);
  RecordProperty("absent", absent);
  RecordProperty("reindexed", reindexed);
}

}  // namespace
}  // namespace e2e
