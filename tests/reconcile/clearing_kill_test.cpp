// Kill loop on varnholt-reconcile --apply: every round starts from the same ledger of some
// hundreds of items that one statement matches in full, starts --apply, kills it (SIGKILL) at a
// random moment, then opens the ledger as the program and every tool open it: afterwards every
// matched item is marked or none is, the indexes of CASHB1 agree with its records, and no
// journal is left. python3-dbf reads the tables of the last round.
//
// The short loop runs in `make test`; `make test-kill` runs the long one. Settings (environment):
//   VARNHOLT_KILL_ROUNDS  rounds (default 6)   VARNHOLT_KILL_SEED  seed (default: from the clock)
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "dbase/dbase.h"
#include "ledger/clearing_journal.h"
#include "ledger/ledger.h"
#include "tests/dbase/scratch_dir.h"
#include "tests/reconcile/reconcile_ledger.h"

namespace reconcile_test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kItems = 400;
constexpr int kPeriod = 5;

long setting(const char* name, long fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

pid_t start_apply() {
  const std::string tool = std::string(VARNHOLT_BINARY_DIR) + "/tools/varnholt-reconcile";
  const pid_t child = fork();
  if (child == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execl(tool.c_str(), tool.c_str(), ".", "--cash-book", "1", "--statement", "s.csv", "--period", "5", "--apply",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

// After an opening: how many of the items are marked; -1 when the indexes disagree.
int marked_after_opening(std::string* why) {
  ledger::open_ledger();
  dbase::select_table(ledger::CASHB1);
  int marked = 0;
  if (dbase::check_indexes(why) != 0) marked = -1;
  for (long n = 1; marked >= 0 && n <= dbase::record_count(); ++n) {
    if (dbase::go_record(n) != 0) break;
    if (dbase::field_integer(ledger::BANK_REC) == kPeriod) ++marked;
  }
  ledger::close_ledger();
  return marked;
}

TEST(ClearingKill, AllMarksOrNoneAfterTheNextOpening) {
  testing_support::ScratchDir dir;
  std::vector<fixtures::CashItem> items;
  std::string statement = "Date,Amount,Reference\n";
  for (int i = 0; i < kItems; ++i) {
    char date[16], ref[16];
    std::snprintf(date, sizeof date, "202601%02d", 1 + i % 28);
    std::snprintf(ref, sizeof ref, "%06d", 100000 + i);
    items.push_back({.ref = ref, .date = date, .details = "item", .net_paid = 1.00 + i});
    statement += std::string(date + 6, 2) + "/01/2026,-" + std::to_string(1 + i) + ".00," + ref + "\n";
  }
  ASSERT_TRUE(make_ledger(items));
  write_text("s.csv", statement);
  std::map<std::string, std::string> start = folder_files();

  const long rounds = setting("VARNHOLT_KILL_ROUNDS", 6);
  const unsigned seed = static_cast<unsigned>(setting("VARNHOLT_KILL_SEED", Clock::now().time_since_epoch().count()));
  std::mt19937 random(seed);
  // How long a whole run takes, so that the kills fall within it.
  const auto began = Clock::now();
  int status = 0;
  waitpid(start_apply(), &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const long whole_us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - began).count();
  std::string why;
  ASSERT_EQ(marked_after_opening(&why), kItems) << why;

  long cut = 0, none = 0, all = 0;
  for (long round = 0; round < rounds; ++round) {
    for (const auto& [name, bytes] : start) write_text(name, bytes);
    for (const auto& entry : std::filesystem::directory_iterator("."))
      if (!start.count(entry.path().filename().string())) std::filesystem::remove(entry.path());
    const pid_t child = start_apply();
    std::this_thread::sleep_for(std::chrono::microseconds(random() % (whole_us + 1)));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    if (std::filesystem::exists(ledger::kClearingJournalFile)) ++cut;
    const int marked = marked_after_opening(&why);
    ASSERT_TRUE(marked == 0 || marked == kItems) << "round " << round << " seed " << seed << ": " << marked
                                                 << " marked " << why;
    ++(marked == 0 ? none : all);
    ASSERT_FALSE(std::filesystem::exists(ledger::kClearingJournalFile)) << "round " << round;
  }
  bool skip = false;
  const std::vector<std::string> rows = dbf_cash_book(&skip);
  if (!skip) {
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kItems));
    int marked = 0;
    for (const std::string& row : rows) marked += row.find("|" + std::to_string(kPeriod) + "|False") != std::string::npos;
    EXPECT_TRUE(marked == 0 || marked == kItems) << marked;
  }
  std::printf("clearing kill loop: %ld rounds, %ld cut with the journal left, %ld none, %ld all, seed %u\n", rounds,
              cut, none, all, seed);
}

}  // namespace
}  // namespace reconcile_test
