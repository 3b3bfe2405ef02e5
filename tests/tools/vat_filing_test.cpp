// varnholt-vat --file, --list and --unlock as a user runs them, and --file killed at random
// moments.
//
// The kill loop's short run is part of `make test`; `make test-kill` runs the long one.
// Settings (environment): VARNHOLT_KILL_ROUNDS rounds (default 16), VARNHOLT_KILL_SEED the seed
// of the moments (default: from the clock). The last line of its output gives the figures.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "entry/posting_journal.h"
#include "ledger/vat_returns.h"
#include "reports/report_formats.h"
#include "tests/dbase/scratch_dir.h"
#include "tests/tools/vat_ledger.h"

namespace vat_test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

// The ledger's eleven files, by name.
std::map<std::string, std::string> ledger_bytes(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const char* const* name = ledger::ledger_file_names(); name != ledger::ledger_file_names() + ledger::kLedgerFiles;
       ++name)
    files[*name] = slurp(dir + "/" + *name);
  return files;
}

// The returns of dir/VATRET.DBF as the program reads them; fails the test when they cannot be.
std::vector<ledger::FiledReturn> returns_in(const std::string& dir) {
  char* cwd = getcwd(nullptr, 0);
  const std::string back = cwd;
  std::free(cwd);
  std::vector<ledger::FiledReturn> returns;
  EXPECT_EQ(chdir(dir.c_str()), 0);
  int errors = 0;
  dbase::set_error_handler([&errors](int, const std::vector<std::string>&) { ++errors; });
  EXPECT_EQ(ledger::read_filed_returns(&returns), 0);
  dbase::set_error_handler(nullptr);
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(chdir(back.c_str()), 0);
  return returns;
}

class VatFiling : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(std::system((kSetup + " --demo books >/dev/null 2>&1").c_str()), 0); }
  testing_support::ScratchDir dir_;
};

TEST_F(VatFiling, FileRecordsTheReturnAndItsLockAndChangesNothingElse) {
  const auto before = ledger_bytes("books");
  const ToolRun shown = run_vat("books --periods 1-3 --json");
  const ToolRun filed = run_vat("books --periods 1-3 --file --period-key 26A1 --json");
  ASSERT_EQ(filed.status, 0) << filed.err;
  EXPECT_EQ(filed.err, "");
  json body = json::parse(filed.out);
  EXPECT_EQ(body.at("finalised"), true);
  EXPECT_EQ(body.at("periodKey"), "26A1");
  json shown_body = json::parse(shown.out);
  EXPECT_EQ(shown_body.at("finalised"), false);
  shown_body["finalised"] = true;
  shown_body["periodKey"] = "26A1";
  EXPECT_EQ(body, shown_body);  // the same boxes

  EXPECT_EQ(ledger_bytes("books"), before);
  EXPECT_FALSE(fs::exists("books/VATRET.NEW"));
  const std::vector<ledger::FiledReturn> returns = returns_in("books");
  ASSERT_EQ(returns.size(), 1u);
  const ledger::FiledReturn& r = returns[0];
  EXPECT_EQ(r.from_per, 1);
  EXPECT_EQ(r.to_per, 3);
  EXPECT_EQ(r.period_key, "26A1");
  EXPECT_TRUE(r.locked);
  EXPECT_EQ(r.filed.size(), 8u);
  const char* const kFields[] = {"vatDueSales", "vatDueAcquisitions", "totalVatDue",
                                 "vatReclaimedCurrPeriod", "netVatDue", "totalValueSalesExVAT",
                                 "totalValuePurchasesExVAT", "totalValueGoodsSuppliedExVAT", "totalAcquisitionsExVAT"};
  for (int b = 0; b < 9; ++b) EXPECT_DOUBLE_EQ(r.boxes[b], body.at(kFields[b]).get<double>()) << "box " << b + 1;

  // The text form says it was filed.
  const ToolRun page = run_vat("books --periods 4-6 --file");
  ASSERT_EQ(page.status, 0) << page.err;
  EXPECT_NE(page.out.find(" in VATRET.DBF: periods 4 to 6 locked\r\n"), std::string::npos) << page.out;
  EXPECT_EQ(returns_in("books").size(), 2u);
}

TEST_F(VatFiling, PeriodsThatOverlapALockedReturnAreRefused) {
  ASSERT_EQ(run_vat("books --periods 4-6 --file").status, 0);
  const std::string filed = slurp("books/VATRET.DBF");
  for (const char* periods : {"4-6", "1-4", "6-9", "5-5", "1-12"}) {
    SCOPED_TRACE(periods);
    const ToolRun r = run_vat(std::string("books --file --periods ") + periods);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("overlap the locked return of periods 4 to 6 filed "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("; nothing was filed"), std::string::npos) << r.err;
  }
  EXPECT_EQ(slurp("books/VATRET.DBF"), filed);
  EXPECT_EQ(run_vat("books --periods 1-3 --file").status, 0);  // beside it
  EXPECT_EQ(run_vat("books --periods 7-9 --file").status, 0);
  EXPECT_EQ(returns_in("books").size(), 3u);
}

TEST_F(VatFiling, UnlockLiftsTheLockAndKeepsTheRecord) {
  ASSERT_EQ(run_vat("books --periods 1-3 --file").status, 0);
  ToolRun r = run_vat("books --unlock 1-2");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("no locked return has periods 1 to 2 (locked: periods 1 to 3)"), std::string::npos) << r.err;
  r = run_vat("books --unlock 1-3");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("periods 1 to 3 unlocked; the return filed "), std::string::npos) << r.out;
  std::vector<ledger::FiledReturn> returns = returns_in("books");
  ASSERT_EQ(returns.size(), 1u);
  EXPECT_FALSE(returns[0].locked);
  EXPECT_EQ(run_vat("books --unlock 1-3").status, 2);  // nothing left to unlock
  // The periods can be filed again (an amended return); the first record stays.
  ASSERT_EQ(run_vat("books --periods 1-3 --file").status, 0);
  returns = returns_in("books");
  ASSERT_EQ(returns.size(), 2u);
  EXPECT_FALSE(returns[0].locked);
  EXPECT_TRUE(returns[1].locked);
}

TEST_F(VatFiling, ListShowsEveryFiledReturn) {
  ToolRun r = run_vat("books --list");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "No VAT return has been filed.\n");
  ASSERT_EQ(run_vat("books --periods 1-3 --file --period-key 26A1").status, 0);
  ASSERT_EQ(run_vat("books --periods 4-6 --file").status, 0);
  ASSERT_EQ(run_vat("books --unlock 4-6").status, 0);
  r = run_vat("books --list");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string filed = returns_in("books")[0].filed;
  const std::string ddmmyy = filed.substr(6, 2) + "/" + filed.substr(4, 2) + "/" + filed.substr(2, 2);
  EXPECT_EQ(r.out, "Filed VAT returns (VATRET.DBF):\n"
                   "  periods  1 to  3  filed " + ddmmyy + "  key 26A1  box 5       5150.81  locked\n"
                   "  periods  4 to  6  filed " + ddmmyy + "  key       box 5 " +
                       reports::amount_text(returns_in("books")[1].boxes[4], 13, 2) + "  unlocked\n");
  r = run_vat("books --list --json");
  ASSERT_EQ(r.status, 0) << r.err;
  const json list = json::parse(r.out);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].at("fromPeriod"), 1);
  EXPECT_EQ(list[0].at("toPeriod"), 3);
  EXPECT_EQ(list[0].at("periodKey"), "26A1");
  EXPECT_EQ(list[0].at("locked"), true);
  EXPECT_EQ(list[0].at("boxes").size(), 9u);
  EXPECT_DOUBLE_EQ(list[0].at("boxes")[4].get<double>(), 5150.81);
  EXPECT_EQ(list[1].at("locked"), false);
}

TEST_F(VatFiling, ExceptionsOfTheFirstTwoKindsStopItUnlessAccepted) {
  ASSERT_TRUE(make_vat_ledger("odd", {{.item = {.ref = "SCOPE", .details = "", .vat_code = 0, .net_received = 100,
                                                .vat_received = 5}}}));
  ToolRun r = run_vat("odd --periods 1-3 --file");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("1 exceptions of the first two kinds stand"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists("odd/VATRET.DBF"));
  r = run_vat("odd --periods 1-3 --file --accept-exceptions");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(returns_in("odd").size(), 1u);
}

TEST_F(VatFiling, APostingCutShortStopsIt) {
  std::ofstream(std::string("books/") + entry::kJournalFile) << "VARNHOLT POSTING JOURNAL 1\n";
  const ToolRun r = run_vat("books --periods 1-3 --file");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("a sheet posting was cut short"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists("books/VATRET.DBF"));
}

long setting(const char* name, long fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

pid_t start_filing(const std::string& dir) {
  const pid_t child = fork();
  if (child == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execl(kVat.c_str(), kVat.c_str(), dir.c_str(), "--periods", "1-3", "--file", static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

int finish(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Every round starts from the demo ledger, half of them with VATRET.DBF already holding an
// unlocked return of periods 4 to 6; --file of periods 1 to 3 is killed after a random delay
// within the time a whole run takes. Then no ledger file has changed, and VATRET.DBF holds
// either no return of periods 1 to 3 or the whole one, locked, with the boxes of a run that
// was not killed; a --file run to its end then files it (or refuses an overlap, when it is
// there already), and leaves no work file behind.
TEST(FilingKill, LeavesNoReturnOrTheWholeReturnAndItsLock) {
  testing_support::ScratchDir dir;
  ASSERT_EQ(std::system((kSetup + " --demo base >/dev/null 2>&1").c_str()), 0);
  fs::copy("base", "withret");
  ASSERT_EQ(std::system((kVat + " withret --periods 4-6 --file >/dev/null && " + kVat +
                         " withret --unlock 4-6 >/dev/null").c_str()),
            0);
  // A whole run, for its boxes and its time.
  fs::copy("base", "whole");
  const Clock::time_point started = Clock::now();
  ASSERT_EQ(finish(start_filing("whole")), 0);
  const auto whole_run = Clock::now() - started;
  const std::vector<ledger::FiledReturn> expected = returns_in("whole");
  ASSERT_EQ(expected.size(), 1u);

  const long rounds = setting("VARNHOLT_KILL_ROUNDS", 16);
  const long seed = setting("VARNHOLT_KILL_SEED", static_cast<long>(std::random_device{}() & 0x7fffffff));
  std::mt19937 rng(static_cast<unsigned>(seed));
  const long span_us = std::chrono::duration_cast<std::chrono::microseconds>(whole_run).count() + 1;
  long killed = 0, none = 0, whole = 0;
  for (long round = 0; round < rounds; ++round) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
    const bool with_return = round % 2 == 1;
    fs::remove_all("run");
    fs::copy(with_return ? "withret" : "base", "run");
    const auto before = ledger_bytes("run");
    const std::string vatret_before = with_return ? slurp("run/VATRET.DBF") : "";
    const pid_t child = start_filing("run");
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<long>(0, span_us)(rng)));
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == 0) {
      ++killed;
      kill(child, SIGKILL);
    }
    finish(child);

    ASSERT_EQ(ledger_bytes("run"), before);
    std::vector<ledger::FiledReturn> returns = returns_in("run");
    const std::size_t earlier = with_return ? 1 : 0;
    ASSERT_GE(returns.size(), earlier);
    ASSERT_LE(returns.size(), earlier + 1);
    if (with_return) {
      ASSERT_FALSE(returns[0].locked);
    }
    const bool filed = returns.size() == earlier + 1;
    if (filed) {
      const ledger::FiledReturn& r = returns.back();
      EXPECT_EQ(r.from_per, 1);
      EXPECT_EQ(r.to_per, 3);
      EXPECT_TRUE(r.locked);
      EXPECT_EQ(r.filed, expected[0].filed);
      for (int b = 0; b < 9; ++b) EXPECT_EQ(r.boxes[b], expected[0].boxes[b]) << "box " << b + 1;
      ++whole;
    } else {
      ++none;
    }
    // Run to its end, it files the return, or refuses when it is there.
    ASSERT_EQ(finish(start_filing("run")), filed ? 2 : 0);
    returns = returns_in("run");
    ASSERT_EQ(returns.size(), earlier + 1);
    EXPECT_TRUE(returns.back().locked);
    EXPECT_FALSE(fs::exists("run/VATRET.NEW"));
  }
  std::printf("filing kill loop: %ld rounds (seed %ld), %ld killed while running; %ld left no return, %ld the whole "
              "one\n",
              rounds, seed, killed, none, whole);
}

}  // namespace
}  // namespace vat_test
