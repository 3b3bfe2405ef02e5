// Kill loops: a child process packs the cash book of a ledger of a few hundred thousand items
// (or reindexes the ledger, as Reindex in the main menu does: options, cash book, names) and
// is killed with SIGKILL at a random moment. After each kill the next opening must leave
// CASHB1 and its four indexes of one generation and consistent (and every other index
// consistent), every item that was not marked for deletion there exactly once, and no work
// file behind: the folder holds the ledger's eleven files and its AUDIT.LOG only.
//
// The short loop runs in `make test`; `make test-kill` runs the long one. Settings (environment):
//   VARNHOLT_KILL_ROUNDS  rounds (default 16)      VARNHOLT_KILL_ITEMS  items (default 300000)
//   VARNHOLT_KILL_SEED    seed of the random moments and marks (default: from the clock)
// The last line of the test's output gives the figures of the run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dbase/dbase.h"
#include "ledger/audit_log.h"
#include "ledger/ledger.h"
#include "tests/dbase/scratch_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

long setting(const char* name, long fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

// Item i carries its number in DETAILS, so that each can be found again whatever its record.
std::string details_of(long i) {
  char text[32];
  std::snprintf(text, sizeof text, "ITEM%09ld", i);
  return text;
}

// Appends the items first .. last to the cash book of the open ledger; with
// update_indexes false the indexes are left for a reindex.
void add_items(long first, long last, bool update_indexes, std::mt19937_64& random) {
  dbase::select_table(ledger::CASHB1);
  dbase::Table* t = dbase::table_object(ledger::CASHB1);
  ASSERT_NE(t, nullptr);
  const std::size_t len = t->layout().record_length;
  constexpr long kBatch = 10000;
  std::vector<char> records;
  const auto number = [&](dbase::FieldHandle f, long n) { (void)t->write_field_number(f.field, static_cast<double>(n)); };
  for (long from = first; from <= last; from += kBatch) {
    records.clear();
    for (long i = from; i < from + kBatch && i <= last; ++i) {
      t->blank_buffer();
      (void)t->write_field_text(ledger::CASHREF2.field, std::to_string(random() % 900000));
      number(ledger::CB_NO, static_cast<long>(random() % 5 + 1));
      (void)t->write_field_text(ledger::DATE.field, "20260115");
      number(ledger::PERIOD, static_cast<long>(random() % 12 + 1));
      (void)t->write_field_text(ledger::DETAILS.field, details_of(i));
      number(ledger::VAT_CODE, static_cast<long>(random() % 10));
      (void)t->write_field_number(ledger::NETRECD.field, static_cast<double>(random() % 100000) / 100);
      number(ledger::NL_NO, static_cast<long>(random() % 400 + 100));
      records.insert(records.end(), t->buffer(), t->buffer() + len);
    }
    ASSERT_EQ(t->append_batch(records.data(), static_cast<long>(records.size() / len), update_indexes), 0);
  }
  ASSERT_EQ(dbase::flush(), 0);
}

// Appends n names to NAMES1 of the open ledger, indexes left for a reindex.
void add_names(long n, std::mt19937_64& random) {
  dbase::select_table(ledger::NAMES1);
  dbase::Table* t = dbase::table_object(ledger::NAMES1);
  ASSERT_NE(t, nullptr);
  const std::size_t len = t->layout().record_length;
  std::vector<char> records;
  for (long i = 1; i <= n; ++i) {
    t->blank_buffer();
    (void)t->write_field_text(ledger::ALLNAMES.field, "NAME" + std::to_string(random() % 1000000));
    (void)t->write_field_number(ledger::CASHB_NO.field, static_cast<double>(random() % 99 + 1));
    (void)t->write_field_number(ledger::NOMINAL_NO.field, static_cast<double>(random() % 999 + 1));
    records.insert(records.end(), t->buffer(), t->buffer() + len);
  }
  ASSERT_EQ(t->append_batch(records.data(), n, false), 0);
  ASSERT_EQ(dbase::reindex(), 0);
}

// A ledger in the current folder with `items` cash-book items and a tenth as many names, so
// that a kill in the Reindex of the names (the last table) is not rare; indexes built.
void make_ledger(long items, std::mt19937_64& random) {
  std::string existing;
  ASSERT_EQ(ledger::create_ledger("", &existing), 0);
  ledger::open_ledger();
  ASSERT_NO_FATAL_FAILURE(add_names(items / 10, random));
  ASSERT_NO_FATAL_FAILURE(add_items(1, items, false, random));
  ASSERT_EQ(dbase::reindex(), 0);
  ledger::close_ledger();
}

// The Reindex of the main menu: every table in turn, the options, the cash book, the names.
int reindex_ledger() {
  int r = 0;
  for (ledger::TableId table : {ledger::TableId::kOptions, ledger::TableId::kCashbook, ledger::TableId::kNames})
    if (ledger::use_table(table) < 0 || dbase::reindex() != 0) r = -1;
  return r;
}

enum class Work { kPack, kReindex };

// Runs the work in a child and kills it after `delay` (never, for a negative one). Returns
// true when it was killed before it ended; *took is how long it ran.
bool run_child(Work work, Clock::duration delay, Clock::duration* took) {
  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    ledger::open_ledger();
    if (ledger::use_table(ledger::TableId::kCashbook) < 0) _exit(3);
    const int r = work == Work::kPack ? dbase::pack() : reindex_ledger();
    ledger::close_ledger();
    _exit(r == 0 ? 0 : 4);
  }
  int status = 0;
  bool killed = false, reaped = false;
  if (delay >= Clock::duration::zero()) {
    const Clock::time_point at = start + delay;
    while (!reaped && Clock::now() < at) {
      reaped = waitpid(child, &status, WNOHANG) == child;
      if (!reaped) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!reaped) {  // still ours to kill: it has not been waited for
      kill(child, SIGKILL);
      reaped = waitpid(child, &status, 0) == child;
      killed = reaped && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
  } else {
    waitpid(child, &status, 0);
  }
  *took = Clock::now() - start;
  if (!killed) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child failed: " << status;
  }
  return killed;
}

struct Figures {
  long rounds = 0, kills = 0, pack_kills = 0, finished = 0, undone = 0, items_checked = 0, lost = 0;
  long left_work_files = 0, left_names_rebuilds = 0;  // found right after the kills
};

class PackKill : public ::testing::Test {
 protected:
  void SetUp() override {
    dbase::set_error_handler([this](int code, const std::vector<std::string>& extra) {
      errors.push_back(std::to_string(code) + (extra.empty() ? "" : " " + extra[0]));
    });
    dbase::set_notice_handler([this](const std::vector<std::string>& lines) {
      (lines[0].find("finished") != std::string::npos ? figures.finished : figures.undone) += 1;
    });
  }
  void TearDown() override {
    dbase::set_error_handler(nullptr);
    dbase::set_notice_handler(nullptr);
  }

  // Opens the ledger (the opening that must finish or undo what the kill cut short) and
  // checks the cash book against what should be in it: `live` once each, and `marked` either
  // all there (still marked) or all gone. Afterwards `marked` holds what is still there.
  void check_after_kill(const std::set<long>& live, std::set<long>* marked) {
    ledger::open_ledger();
    ASSERT_TRUE(errors.empty()) << "reported at the opening: " << errors[0];
    std::string why;
    for (int table : {ledger::OPTION1, ledger::NAMES1, ledger::CASHB1}) {
      dbase::select_table(table);
      EXPECT_EQ(dbase::check_indexes(&why), 0) << why;
    }
    std::multiset<long> seen_live;
    std::set<long> seen_marked;
    dbase::select_index(-1);
    for ((void)dbase::go_top(); !dbase::at_eof(); (void)dbase::skip(1)) {
      const long id = std::strtol(dbase::field_text(ledger::DETAILS) + 4, nullptr, 10);
      if (dbase::is_deleted())
        seen_marked.insert(id);
      else
        seen_live.insert(id);
    }
    ledger::close_ledger();
    long lost = 0;
    for (long id : live) lost += seen_live.count(id) != 1;
    figures.lost += lost;
    figures.items_checked += static_cast<long>(live.size());
    ASSERT_EQ(lost, 0);
    EXPECT_EQ(seen_live.size(), live.size()) << "items twice or from nowhere";
    EXPECT_TRUE(seen_marked.empty() || seen_marked == *marked) << "the marked items of two generations";
    *marked = seen_marked;
    // Nothing but the ledger's own files (and its audit trail) is left.
    const char* const* names = ledger::ledger_file_names();
    std::set<std::string> ledger_files(names, names + ledger::kLedgerFiles);
    ledger_files.insert(ledger::kAuditLogName);
    EXPECT_EQ(testing_support::folder_files(), ledger_files);
  }

  // Marks `n` random live items of the cash book for deletion, and adds `n` new ones, so that
  // the ledger keeps its size however many packs go through.
  void mark(long n, std::mt19937_64& random, std::set<long>* live, std::set<long>* marked) {
    ledger::open_ledger();
    ASSERT_TRUE(errors.empty()) << "reported at the opening: " << errors[0];
    ASSERT_NO_FATAL_FAILURE(add_items(next_id_, next_id_ + n - 1, true, random));
    for (long i = 0; i < n; ++i) live->insert(next_id_++);
    dbase::select_table(ledger::CASHB1);
    dbase::select_index(-1);
    const long count = dbase::record_count();
    for (long done = 0, tries = 0; done < n && tries < 10 * n; ++tries) {
      (void)dbase::go_record(static_cast<long>(random() % count) + 1);
      if (dbase::is_deleted()) continue;
      const long id = std::strtol(dbase::field_text(ledger::DETAILS) + 4, nullptr, 10);
      ASSERT_EQ(dbase::mark_deleted(), 0);
      live->erase(id);
      marked->insert(id);
      ++done;
    }
    ASSERT_EQ(dbase::flush(), 0);
    ledger::close_ledger();
  }

  std::vector<std::string> errors;
  Figures figures;
  long next_id_ = 1;
};

TEST_F(PackKill, AKilledPackOrReindexIsFinishedOrUndoneAtTheNextOpening) {
  const long rounds = setting("VARNHOLT_KILL_ROUNDS", 16);
  const long items = setting("VARNHOLT_KILL_ITEMS", 300000);
  const unsigned long seed = static_cast<unsigned long>(
      setting("VARNHOLT_KILL_SEED", static_cast<long>(Clock::now().time_since_epoch().count() % 1000000007)));
  std::mt19937_64 random(seed);
  std::printf("kill loop: seed %lu\n", seed);
  testing_support::ScratchDir dir;
  ASSERT_FALSE(dir.path().empty());
  ASSERT_NO_FATAL_FAILURE(make_ledger(items, random));
  std::set<long> live, marked;
  for (; next_id_ <= items; ++next_id_) live.insert(next_id_);

  // One pack and one reindex run to their end first: how long each takes sets the moments.
  Clock::duration whole[2];
  ASSERT_NO_FATAL_FAILURE(mark(items / 100, random, &live, &marked));
  EXPECT_FALSE(run_child(Work::kPack, Clock::duration(-1), &whole[0]));
  ASSERT_NO_FATAL_FAILURE(check_after_kill(live, &marked));
  EXPECT_TRUE(marked.empty());
  EXPECT_FALSE(run_child(Work::kReindex, Clock::duration(-1), &whole[1]));
  ASSERT_NO_FATAL_FAILURE(check_after_kill(live, &marked));

  for (long round = 0; round < rounds; ++round) {
    ASSERT_NO_FATAL_FAILURE(mark(items / 200, random, &live, &marked));
    const Work work = random() % 4 == 0 ? Work::kReindex : Work::kPack;
    // Half the moments anywhere in the run, half in its last fifth, where the files are
    // renamed into place.
    const double u = std::uniform_real_distribution<double>(0, 1)(random);
    const double at = random() % 2 ? u * 1.05 : 0.8 + 0.25 * u;
    const auto delay = std::chrono::duration_cast<Clock::duration>(whole[work == Work::kReindex] * at);
    Clock::duration took;
    const bool killed = run_child(work, delay, &took);
    ++figures.rounds;
    if (killed) ++figures.kills, figures.pack_kills += work == Work::kPack;
    SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(seed));
    // What the kill left beside the ledger's files, which the next opening must deal with.
    for (const std::string& name : testing_support::folder_files()) {
      const bool work_file = name.size() > 4 && (name.compare(name.size() - 4, 4, ".tmp") == 0 ||
                                                 name.compare(name.size() - 5, 5, ".pack") == 0);
      figures.left_work_files += work_file;
      figures.left_names_rebuilds += work_file && name.rfind("NAM", 0) == 0;
    }
    ASSERT_NO_FATAL_FAILURE(check_after_kill(live, &marked));
  }
  std::printf(
      "kill loop: %ld items, %ld rounds, %ld killed (%ld in pack, %ld in reindex), %ld packs finished and "
      "%ld undone by the next opening, %ld work files left by the kills (%ld rebuilt names indexes) and none "
      "after the next opening, %ld items checked, %ld lost (seed %lu; a whole pack took %lld ms)\n",
      items, figures.rounds, figures.kills, figures.pack_kills, figures.kills - figures.pack_kills,
      figures.finished, figures.undone, figures.left_work_files, figures.left_names_rebuilds,
      figures.items_checked, figures.lost, seed,
      static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(whole[0]).count()));
}

}  // namespace
