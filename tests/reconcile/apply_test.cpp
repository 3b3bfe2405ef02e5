// --apply: the matched items marked cleared in the period, read back by python3-dbf and
// through the table library with its indexes checked; nothing written without it; a ledger
// held by the program; a clearing journal left behind, finished by the next opening.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "dbase/dbase.h"
#include "dbase/table.h"
#include "ledger/audit_log.h"
#include "ledger/clearing_journal.h"
#include "ledger/ledger.h"
#include "tests/dbase/scratch_dir.h"
#include "tests/reconcile/reconcile_ledger.h"

namespace reconcile_test {
namespace {

using fixtures::CashItem;

const std::vector<CashItem> kItems = {
    {.ref = "100234", .date = "20260105", .details = "a", .net_paid = 45.00},                  // 1
    {.ref = "100235", .date = "20260106", .details = "b", .net_paid = 20.00},                  // 2
    {.ref = "S1", .date = "20260108", .details = "c", .net_received = 1000.00, .vat_received = 175.00},  // 3
    {.ref = "S2", .date = "20260112", .details = "d", .net_received = 50.00},                  // 4
    {.ref = "100234", .cash_book = 2, .date = "20260105", .details = "e", .net_paid = 45.00},  // 5
    {.ref = "OLD", .date = "20251220", .details = "f", .net_received = 500.00, .bank_rec = 12},  // 6
};
const char* const kStatement =
    "Date,Description,Amount\n"
    "05/01/2026,Cheque 100234,-45.00\n"
    "07/01/2026,Cheque,-20.00\n"
    "09/01/2026,Takings,1175.00\n"
    "15/01/2026,Charges,-3.50\n";

// BANK_REC of each record, as python3-dbf reads them.
std::vector<std::string> bank_recs(bool* skip) {
  std::vector<std::string> recs;
  for (const std::string& line : dbf_cash_book(skip)) {
    const std::size_t last = line.rfind('|');
    const std::size_t before = last == std::string::npos || last == 0 ? std::string::npos : line.rfind('|', last - 1);
    recs.push_back(before == std::string::npos ? line : line.substr(before + 1, last - before - 1));
  }
  return recs;
}

// Through the table library: the records' BANK_REC, after the indexes of CASHB1 are checked.
std::vector<long> library_recs(std::string* why) {
  ledger::open_ledger();
  dbase::select_table(ledger::CASHB1);
  std::vector<long> recs;
  if (dbase::check_indexes(why) != 0) return recs;
  for (long n = 1; n <= dbase::record_count(); ++n) {
    if (dbase::go_record(n) != 0) break;
    recs.push_back(dbase::field_integer(ledger::BANK_REC));
  }
  ledger::close_ledger();
  return recs;
}

class Apply : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(make_ledger(kItems));
    write_text("s.csv", kStatement);
  }
  testing_support::ScratchDir dir_;
};

TEST_F(Apply, MarksTheMatchedItemsAndNothingElse) {
  const auto before = folder_files();
  const ToolRun look = run_reconcile(". --cash-book 1 --statement s.csv --period 3");
  EXPECT_EQ(look.status, 0) << look.err;
  EXPECT_EQ(folder_files(), before) << "written without --apply";

  const ToolRun r = run_reconcile(". --cash-book 1 --statement s.csv --period 3 --apply");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("Marked 3 items cleared in period 3."), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists(ledger::kClearingJournalFile));
  bool skip = false;
  const std::vector<std::string> dbf = bank_recs(&skip);
  if (!skip) {
    EXPECT_EQ(dbf, (std::vector<std::string>{"3", "3", "3", "0", "0", "12"}));
  }
  std::string why;
  EXPECT_EQ(library_recs(&why), (std::vector<long>{3, 3, 3, 0, 0, 12})) << why;
  // Each mark is in the audit trail under the tool's name, with the record before and after.
  ledger::AuditRead log;
  ASSERT_EQ(ledger::read_audit_log("AUDIT.LOG", &log), 0) << log.fault;
  ASSERT_GE(log.entries.size(), 3u);
  std::set<long> logged;
  for (std::size_t i = log.entries.size() - 3; i < log.entries.size(); ++i) {
    const ledger::AuditEntry& e = log.entries[i];
    EXPECT_EQ(e.kind, 'C');
    EXPECT_EQ(e.actor, "varnholt-reconcile");
    EXPECT_EQ(e.table, "CASHB1");
    EXPECT_NE(e.before, e.after);
    EXPECT_EQ(e.after.substr(e.after.size() - 2), " 3") << "BANK_REC, the record's last field";
    logged.insert(e.recno);
  }
  EXPECT_EQ(logged, (std::set<long>{1, 2, 3}));
  // Done once: a second run finds nothing more to match, and writes nothing.
  const auto after = folder_files();
  const ToolRun again = run_reconcile(". --cash-book 1 --statement s.csv --period 4 --apply");
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.out.find("Matched (0)"), std::string::npos);
  EXPECT_EQ(folder_files(), after);
}

// A process holding the ledger as the program does, until it is killed.
pid_t hold_ledger() {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    ledger::open_ledger();
    (void)!write(ready[1], "x", 1);
    for (;;) pause();
  }
  close(ready[1]);
  char c;
  (void)!read(ready[0], &c, 1);
  close(ready[0]);
  return child;
}

TEST_F(Apply, ALedgerHeldByTheProgramEndsWithStatusThreeOrIsWaitedFor) {
  const auto before = folder_files();
  const pid_t holder = hold_ledger();
  ASSERT_GT(holder, 0);
  struct Reap {
    pid_t pid;
    ~Reap() {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } reap{holder};
  const ToolRun held = run_reconcile(". --cash-book 1 --statement s.csv --period 3 --apply");
  EXPECT_EQ(held.status, 3);
  EXPECT_EQ(held.err,
            "varnholt-reconcile: OPTION1.DBF is held by another copy of Varnholt; nothing was written (--wait waits for "
            "it)\n");
  EXPECT_EQ(held.out, "");
  EXPECT_EQ(folder_files(), before);
  // With --wait the tool waits; the holder goes, and then the tool does its work.
  const std::string tool = std::string(VARNHOLT_BINARY_DIR) + "/tools/varnholt-reconcile";
  write_text("wait.err", "");
  const pid_t waiter = fork();
  if (waiter == 0) {
    std::freopen("wait.out", "w", stdout);
    std::freopen("wait.err", "w", stderr);
    execl(tool.c_str(), tool.c_str(), ".", "--cash-book", "1", "--statement", "s.csv", "--period", "3", "--apply",
          "--wait", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The tool has said it waits once wait.err has its line; the ledger is then still unchanged.
  for (int i = 0; i < 500 && std::filesystem::file_size("wait.err") == 0; ++i) usleep(10000);
  EXPECT_EQ(folder_files()["CASHB1.DBF"], before.at("CASHB1.DBF"));
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  int status = 0;
  waitpid(waiter, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string err;
  std::getline(std::ifstream("wait.err"), err, '\0');
  EXPECT_EQ(err, "varnholt-reconcile: OPTION1.DBF is held by another copy of Varnholt; waiting for it\n");
  std::string why;
  EXPECT_EQ(library_recs(&why), (std::vector<long>{3, 3, 3, 0, 0, 12})) << why;
}

// A journal as --apply writes it, left behind as by a process stopped before it applied it.
void leave_journal(const std::vector<long>& records, int period, bool change_one_first) {
  ledger::open_ledger();
  dbase::select_table(ledger::CASHB1);
  dbase::Table* table = dbase::table_object(ledger::CASHB1);
  ledger::ClearingJournal j;
  j.count_before = dbase::record_count();
  j.record_length = table->layout().record_length;
  j.period = period;
  for (long n : records) {
    ASSERT_EQ(dbase::go_record(n), 0);
    j.marks.emplace_back(n, std::string(table->buffer(), j.record_length));
  }
  ASSERT_EQ(ledger::write_clearing_journal(j), 0);
  if (change_one_first) {
    // As if the first mark had been written before the stop.
    ASSERT_EQ(dbase::go_record(records[0]), 0);
    ASSERT_EQ(dbase::write_field_integer(ledger::BANK_REC, period), 0);
  }
  ledger::close_ledger();
}

TEST_F(Apply, TheNextOpeningThatMayWriteFinishesAJournalLeftBehind) {
  for (bool started : {false, true}) {
    SCOPED_TRACE(started ? "one mark written" : "no mark written");
    ASSERT_TRUE(make_ledger(kItems));
    leave_journal({2, 4}, 7, started);
    // A run that only reads opens the files for reading: it may not write the marks, nor use a
    // cash book without them, so it says so, ends with status 1 and leaves the journal.
    const ToolRun r = run_reconcile(". --cash-book 1 --statement s.csv");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("a bank reconciliation was cut short"), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::exists(ledger::kClearingJournalFile));
    // An opening that may write (the program's, --apply's; here the library's) finishes it.
    std::string why;
    EXPECT_EQ(library_recs(&why), (std::vector<long>{0, 7, 0, 7, 0, 12})) << why;
    EXPECT_FALSE(std::filesystem::exists(ledger::kClearingJournalFile));
  }
}

TEST_F(Apply, AJournalThatDoesNotMatchChangesNothingAndGoes) {
  // The cash book changed under the journal: record 4's details are no longer what it holds.
  // (The journal is taken aside while the change is made, or that opening would finish it.)
  leave_journal({2, 4}, 7, false);
  std::filesystem::rename(ledger::kClearingJournalFile, "aside");
  ledger::open_ledger();
  dbase::select_table(ledger::CASHB1);
  ASSERT_EQ(dbase::go_record(4), 0);
  ASSERT_EQ(dbase::write_field(ledger::DETAILS, "changed"), 0);
  ledger::close_ledger();
  std::filesystem::rename("aside", ledger::kClearingJournalFile);
  // A run that may write, on a statement that matches nothing, so that it marks nothing itself.
  write_text("none.csv", "Date,Description,Amount\n15/01/2026,Charges,-3.50\n");
  const ToolRun r = run_reconcile(". --cash-book 1 --statement none.csv --period 9 --apply");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("CASHB1.DBF.clear"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("does not match the cash book, which has not been changed"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(ledger::kClearingJournalFile));
  std::string why;
  EXPECT_EQ(library_recs(&why), (std::vector<long>{0, 0, 0, 0, 0, 12})) << why;
}

}  // namespace
}  // namespace reconcile_test
