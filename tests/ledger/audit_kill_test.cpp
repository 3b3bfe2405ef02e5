// The audit trail and its changes after a kill: a child adds, edits, marks and recalls cash-book
// items, adds batches and packs, with the trail attached, and is killed (SIGKILL) at a random
// moment, round after round on the same ledger. After each kill the next opening leaves a log
// whose entries, replayed from an empty cash book, give the cash book exactly as it is stored:
// every entry's change is there, and no change is there without its entry. And a second
// process reads the log while the first appends to it: only whole entries, never a failure.
//
// VARNHOLT_KILL_ROUNDS sets the number of kills (a short loop by default; make test-kill runs
// a long one); VARNHOLT_KILL_SEED the seed (default: from the clock). The test's last line of
// output gives the figures of the run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "dbase/dbase.h"
#include "ledger/audit_log.h"
#include "ledger/ledger.h"
#include "tests/dbase/scratch_dir.h"

namespace {

long setting(const char* name, long fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

// The child's work, for ever: each step one change, flushed after every step or only every
// few (as the screens do, and as a run of changes between flushes does).
[[noreturn]] void change_for_ever(unsigned seed) {
  std::mt19937 rng(seed);
  ledger::set_audit_actor("kill loop");
  ledger::open_ledger();
  if (ledger::use_table(ledger::TableId::kCashbook) < 0 || !ledger::audit_log()) _exit(3);
  dbase::Table* t = dbase::table_object(ledger::CASHB1);
  const long flush_every = seed % 2 ? 1 : 5;
  for (long step = 1;; ++step) {
    const long count = dbase::record_count();
    const unsigned what = count < 3 ? 0 : rng() % 20;
    const long recno = count > 0 ? 1 + static_cast<long>(rng() % count) : 0;
    const std::string text = "S" + std::to_string(seed % 1000) + "N" + std::to_string(step);
    int r = 0;
    if (what < 7) {  // an add
      r = dbase::go_record(0) == 0 && dbase::write_field(ledger::CASHREF2, text.substr(0, 6)) == 0 &&
                  dbase::write_field(ledger::DETAILS, text) == 0 && dbase::write_field_integer(ledger::CB_NO, 1) == 0
              ? dbase::append()
              : -1;
    } else if (what < 12) {  // an edit, of a key or not
      r = dbase::go_record(recno) == 0 &&
                  dbase::write_field(what % 2 ? ledger::CASHREF2 : ledger::DETAILS, text) == 0
              ? dbase::write_record(recno)
              : -1;
    } else if (what < 15) {
      r = dbase::go_record(recno) == 0 ? dbase::mark_deleted() : -1;
    } else if (what < 17) {
      r = dbase::go_record(recno) == 0 ? dbase::recall() : -1;
    } else if (what < 19) {  // three in one batch
      std::string records;
      for (int i = 0; i < 3; ++i) {
        std::string one(t->layout().record_length, ' ');
        const std::string ref = text.substr(0, 5) + static_cast<char>('a' + i);
        one.replace(1, ref.size(), ref);
        records += one;
      }
      r = t->append_batch(records.data(), 3);
    } else if (count > 40) {
      r = dbase::pack();
    }
    if (r == 0 && step % flush_every == 0) r = dbase::flush();
    if (r != 0) _exit(4);
  }
}

// The cash book as its entries in the log build it from nothing; "" when each entry agrees
// with the record as the entries before it left it, else what does not.
std::string replay(const ledger::AuditRead& log, std::vector<std::string>* records) {
  records->clear();
  for (const ledger::AuditEntry& e : log.entries) {
    if (e.table != "CASHB1") continue;
    const std::string at = "entry " + std::to_string(e.id) + " (" + e.kind + " " + std::to_string(e.recno) + "): ";
    if (e.kind == 'A') {
      if (e.recno != static_cast<long>(records->size()) + 1) return at + "not the next record";
      records->push_back(e.after);
    } else if (e.kind == 'C') {
      if (e.recno < 1 || e.recno > static_cast<long>(records->size())) return at + "no such record";
      if ((*records)[e.recno - 1] != e.before) return at + "its before-image is not the record";
      (*records)[e.recno - 1] = e.after;
    } else {
      if (e.count_before != static_cast<long>(records->size())) return at + "its count is not the table's";
      std::vector<std::string> kept;
      std::size_t next = 0;
      for (long n = 1; n <= e.count_before; ++n) {
        const std::string& r = (*records)[n - 1];
        if (next < e.removed.size() && e.removed[next].first == n) {
          if (e.removed[next].second != r) return at + "a removed record is not the record";
          ++next;
        } else {
          if (r[0] == '*') return at + "a marked record was not removed";
          kept.push_back(r);
        }
      }
      if (next != e.removed.size()) return at + "it removes records the table does not have";
      *records = std::move(kept);
    }
  }
  return "";
}

TEST(AuditKill, AfterAKillAtAnyMomentTheLogReplaysToTheStoredCashBook) {
  testing_support::ScratchDir dir;
  ASSERT_FALSE(dir.path().empty());
  std::string existing;
  ASSERT_EQ(ledger::create_ledger("", &existing), 0);
  const long rounds = setting("VARNHOLT_KILL_ROUNDS", 12);
  const unsigned seed = static_cast<unsigned>(
      setting("VARNHOLT_KILL_SEED", std::chrono::steady_clock::now().time_since_epoch().count() % 1000000000));
  std::printf("audit kill loop: seed %u\n", seed);
  std::mt19937 rng(seed);
  long flagged = 0, torn = 0, cut_or_kept = 0, entries = 0;
  std::vector<std::string> errors;
  dbase::set_error_handler([&](int code, const std::vector<std::string>& extra) {
    errors.push_back(std::to_string(code) + (extra.empty() ? "" : " " + extra[0]));
  });
  for (long round = 0; round < rounds && !HasFailure(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(seed));
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) change_for_ever(static_cast<unsigned>(rng()));
    usleep(static_cast<useconds_t>(20000 + rng() % 60000));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself, status " << WEXITSTATUS(status);
    {
      ledger::AuditRead before;
      ASSERT_EQ(ledger::read_audit_log("AUDIT.LOG", &before), 0) << before.fault;
      EXPECT_EQ(before.broken_at, -1) << before.fault;
      torn += before.torn_tail;
      cut_or_kept += static_cast<long>(before.entries.size());
    }
    errors.clear();
    ledger::open_ledger();  // the next start: the log's tail cut and reconciled
    EXPECT_EQ(errors, std::vector<std::string>{});
    flagged += dbase::table_object(ledger::CASHB1)->mending();
    ledger::AuditRead log;
    ASSERT_EQ(ledger::read_audit_log("AUDIT.LOG", &log), 0) << log.fault;
    EXPECT_EQ(log.broken_at, -1) << log.fault;
    EXPECT_FALSE(log.torn_tail);
    cut_or_kept -= static_cast<long>(log.entries.size());
    entries = static_cast<long>(log.entries.size());
    std::vector<std::string> replayed;
    ASSERT_EQ(replay(log, &replayed), "");
    dbase::Table* t = dbase::table_object(ledger::CASHB1);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->record_count(), static_cast<long>(replayed.size())) << "records without their entries, or entries without theirs";
    std::string bytes(t->layout().record_length, ' ');
    for (long n = 1; n <= t->record_count(); ++n) {
      ASSERT_EQ(t->read_stored_record(n, bytes.data()), 0);
      ASSERT_EQ(bytes, replayed[n - 1]) << "record " << n << " is not as its newest entry left it";
    }
    dbase::select_table(ledger::CASHB1);
    std::string why;
    EXPECT_EQ(dbase::check_indexes(&why), 0) << why;
    ledger::close_ledger();
  }
  dbase::set_error_handler(nullptr);
  std::printf("audit kill loop: %ld rounds, %ld killed in a change, %ld torn tails, %ld entries cut at the "
              "next opening, %ld entries at the end, seed %u\n",
              rounds, flagged, torn, cut_or_kept, entries, seed);
}

// A reader beside a writer: the child appends items with the trail attached while this
// process reads the log again and again. Each reading succeeds with whole, chained entries,
// as many as before or more; the last one has every entry.
TEST(AuditKill, ASecondProcessReadsTheLogWhileTheFirstAppends) {
  testing_support::ScratchDir dir;
  ASSERT_FALSE(dir.path().empty());
  std::string existing;
  ASSERT_EQ(ledger::create_ledger("", &existing), 0);
  constexpr int kItems = 1500;
  std::fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ledger::open_ledger();
    if (ledger::use_table(ledger::TableId::kCashbook) < 0 || !ledger::audit_log()) _exit(3);
    for (int i = 1; i <= kItems; ++i) {
      if (dbase::go_record(0) != 0 || dbase::write_field(ledger::DETAILS, "item " + std::to_string(i)) != 0 ||
          dbase::append() != 0)
        _exit(4);
      if (i % 10 == 0 && dbase::flush() != 0) _exit(5);
    }
    ledger::close_ledger();
    _exit(0);
  }
  long readings = 0, torn = 0;
  std::size_t last = 0;
  int status = 0;
  for (bool done = false; !done && !HasFailure();) {
    done = waitpid(pid, &status, WNOHANG) == pid;
    ledger::AuditRead r;
    ASSERT_EQ(ledger::read_audit_log("AUDIT.LOG", &r), 0) << r.fault;
    ++readings;
    torn += r.torn_tail;
    ASSERT_EQ(r.broken_at, -1) << r.fault;
    ASSERT_GE(r.entries.size(), last);
    for (std::size_t i = 0; i < r.entries.size(); ++i) ASSERT_EQ(r.entries[i].id, i + 1);
    if (!r.entries.empty()) {
      const std::string details = "item " + std::to_string(r.entries.size());
      EXPECT_EQ(r.entries.back().after.substr(19, 15), details + std::string(15 - details.size(), ' '));
    }
    last = r.entries.size();
  }
  if (HasFailure()) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return;
  }
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(last, static_cast<std::size_t>(kItems));
  std::printf("read beside a writer: %ld readings, %ld ended in an entry being written\n", readings, torn);
}

}  // namespace
