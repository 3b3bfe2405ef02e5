// A report killed while it writes to the printer file: what the file held before stays whole,
// and what the report added is the start of its bytes, never anything else. The ledger is
// read, never written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "dbase/dbase.h"
#include "ledger/ledger.h"
#include "reports/printer_terminal.h"
#include "tests/reports/report_fixture.h"

namespace report_test {
namespace {

// A file that cannot be opened comes back as an empty string, just like an empty one.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(PrinterKill, AKilledReportLeavesEarlierOutputWholeAndAddsAPrefixOfItsOwn) {
  std::vector<Item> items;
  // The items cycle through cash books 1, 2 and 3, and there are enough of them to make the output
  // long, so that a kill has a chance to land part way through it.
  for (int i = 0; i < 3000; ++i) items.push_back({"R" + std::to_string(i), 1 + i % 3, "20260101", "Receipt", 1.25, 0, 0.5});
  FixtureLedger ledger(items, {{"Bank Account", 1, 0}});
  ASSERT_TRUE(ledger.ok());
  FakeTerminal memory;
  // This in-memory run gives the complete bytes to compare with. FakeTerminal's clock returns
  // fixed_time(), the same time the child passes to print_report, so the headers match.
  const std::string expected = run_report(reports::cashbook_report, printer_options(), &memory);
  ASSERT_GT(expected.size(), 200000u);
  const std::string before_ledger = slurp("CASHB1.DBF");

  const std::string path = ledger.path() + "/PRN.TXT";
  const std::string earlier = "an earlier report\r\n\f";
  std::mt19937 rng(20260201);
  int partial = 0, whole = 0;
  for (int round = 0; round < 24; ++round) {
    put(path, earlier);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const bool ok = reports::print_report(reports::cashbook_report, printer_options(), path, fixed_time());
      // _exit skips destructors and exit handlers, so the child does not run the FixtureLedger
      // destructor it inherited through fork.
      _exit(ok ? 0 : 1);
    }
    // The seed repeats the delays of 0 to 3000 microseconds, but not the point each kill reaches.
    usleep(std::uniform_int_distribution<unsigned>(0, 3000)(rng));
    // The child may have finished already, but until waitpid reaps it the pid stays its own, so
    // the signal cannot reach another process.
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status)) {
      ASSERT_EQ(WEXITSTATUS(status), 0);
    }
    const std::string now = slurp(path);
    // If the file is shorter than the earlier text, compare gives a nonzero result and the test
    // stops here, so the substr below starts within the string.
    ASSERT_EQ(now.compare(0, earlier.size(), earlier), 0) << "round " << round;
    const std::string added = now.substr(earlier.size());
    ASSERT_LE(added.size(), expected.size()) << "round " << round;
    ASSERT_EQ(expected.compare(0, added.size(), added), 0) << "round " << round;
    (added.size() == expected.size() ? whole : partial)++;
  }
  RecordProperty("partial", partial);
  RecordProperty("whole", whole);
  EXPECT_EQ(slurp("CASHB1.DBF"), before_ledger);
  dbase::select_table(ledger::CASHB1);
  std::string why;
  EXPECT_EQ(dbase::check_indexes(&why), 0) << why;
}

}  // namespace
}  // namespace report_test
