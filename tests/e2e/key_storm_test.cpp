// A key storm: varnholt on a copy of the demo ledger (or an empty one) takes thousands of random keys (storm_keys.h)
// on every screen and report, reached in turn from the main menu, in bursts typed without
// waiting. Now and then the terminal is resized under it, smaller than 80x25, larger, and back.
// The program must never crash or hang:
//   - whenever it ends, it ends with exit status 0 (a random Esc, Ctrl+C or Q at the main menu
//     ends it; it is then started again and the storm goes on);
//   - after each burst it settles (it has read every key and is not running on a CPU);
//   - from wherever a burst left it, the keys that leave a screen (Esc, X, Q, n at a question,
//     a key at a prompt) bring the main menu back; no answer to them within the harness's
//     timeout is a hang.
// At the end the program is left from the main menu and every table of the ledger must pass
// the table library's consistency check and varnholt-setup --check, and agree with its indexes
// as a reader we did not write walks them. Reports go to the screen with an even seed; with an
// odd one to the printer, a file in the ledger's folder, with a pause at every page break.
//
// The short storm runs in `make test`; `make test-storm` runs long ones. Settings:
//   VARNHOLT_STORM_KEYS   keys per seed (default 1500)
//   VARNHOLT_STORM_SEEDS  how many seeds, one after the other (default 1)
//   VARNHOLT_STORM_SEED   the first seed (default: from the clock)
// Each seed prints a line with its figures; a failure shows the seed and the last keys sent.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ledger/ledger.h"
#include "tests/e2e/disk_check.h"
#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/ledger_fixture.h"
#include "tests/e2e/storm_keys.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

long setting(const char* name, long fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

// The screens a storm visits in turn: a main-menu entry and, for the reports menu, a report.
struct Stop {
  char entry;
  char report;  // 0 unless entry is '9'
};
const std::vector<Stop> kTour = {
    {'0', 0}, {'1', 0}, {'2', 0}, {'3', 0}, {'4', 0}, {'5', 0}, {'6', 0}, {'7', 0}, {'8', 0},
    {'9', 0}, {'9', '1'}, {'9', '2'}, {'9', '3'}, {'9', '4'}, {'9', '5'}, {'9', '6'}, {'9', '7'},
    {'9', '8'}, {'9', '9'}, {'9', 'T'}, {'P', 0}, {'R', 0},
};

// What leaves the screen showing `text` (the whole of a row, blanks aside, when `whole_row`),
// where a screen asks for particular keys. The first that the screen shows counts.
struct Way {
  const char* text;
  bool whole_row;
  std::vector<const char*> keys;
};
const Way kWaysOut[] = {
    {"Do you want to post", false, {"n"}},
    {"Press Return( Q Quit)", true, {"q"}},
    {"Continue or Q Quit", false, {"q"}},
    {"Press return", true, {"Enter"}},
    {"Press a key ...", false, {"Enter"}},
    {"Illegal Date:", false, {"Enter"}},
    // The analysis sheet is read again until its date is a day: a date on its third field,
    // then Esc, which ends the reading.
    {"MULTIPLE CASHBOOK ANALYSIS", false, {"Ctrl+Home", "Down", "Down", "0", "1", "0", "1", "2", "6", "Esc"}},
};

bool shows(const Terminal& term, const Way& way) {
  if (!way.whole_row) return term.find(way.text);
  for (int row = 0; row < kRows; ++row) {
    std::string text = term.row_text(row);
    text.erase(text.find_last_not_of(' ') + 1);
    text.erase(0, text.find_first_not_of(' '));
    if (text == way.text) return true;
  }
  return false;
}

// Otherwise these, in turn: Esc ends an edit, a dialog, a pull-down or the reports menu, X
// leaves the facility, Q a prompt.
const char* const kLeavingKeys[] = {"Esc", "X", "Q"};
constexpr int kMostLeavingKeys = 60;

bool at_main_menu(const Terminal& term) {
  return term.text(kMenuTopRow, kMenuTitleCol, static_cast<int>(kMenuTitle.size())) == kMenuTitle &&
         term.text(kFirstMenuRow + 2, kMenuTextCol, 17) == "Enter or Browse:-" && highlighted_row(term) >= 0;
}

bool at_reports_menu(const Terminal& term) {
  return term.text(kMenuTopRow + 1, kMenuTitleCol, static_cast<int>(kMenuTitle.size())) == kMenuTitle &&
         term.find("Reports:-");
}

class KeyStorm : public ::testing::Test {
 protected:
  // A fresh copy of the demo ledger, or every third seed a new empty ledger (no items, no
  // names); with an odd seed its reports go to the printer with a pause at every page break,
  // with an even one to the screen.
  void make_storm_ledger() {
    if (seed_ % 3 == 2) {
      ASSERT_TRUE(make_ledger(dir_.path()));
    } else {
      ASSERT_TRUE(make_ledger(dir_.path(), {"--demo"}));
    }
    if (seed_ % 2 == 0) return;
    LedgerSession ledger(dir_.path());
    dbase::select_table(ledger::OPTION1);
    ASSERT_EQ(dbase::go_top(), 0);
    ASSERT_EQ(dbase::write_field_integer(ledger::REPTYPE, 1), 0);
    ASSERT_EQ(dbase::write_field_integer(ledger::PAUSE, 1), 0);
    ASSERT_EQ(dbase::flush(), 0);
    ASSERT_TRUE(ledger.ok());
  }

  Launch launch() const {
    return Launch(varnholt_path()).in(dir_.path()).at("2026-02-01 09:05:03")
        .with_env("VARNHOLT_PRINTER", dir_.file("printer.txt"));
  }

  testing::AssertionResult start() {
    term_ = std::make_unique<Terminal>();
    sent_.clear();
    testing::AssertionResult started = term_->start(launch());
    if (!started) return started;
    return wait_main_menu(*term_);
  }

  // The context of a failure: the seed and the keys sent since the program started.
  std::string context() const {
    std::string text = "seed " + std::to_string(seed_) + "; the last keys sent:";
    for (const std::string& key : sent_) text += " " + key;
    return text;
  }

  // Sends one key; false once the program has ended (which the caller checks).
  bool send(const std::string& key) {
    sent_.push_back(key);
    if (sent_.size() > 300) sent_.pop_front();
    ++keys_;
    return term_->press(key);
  }

  // The program ended: with status 0 it is started again, anything else is a crash.
  void ended() {
    ASSERT_TRUE(term_->wait_exit()) << context();
    ASSERT_EQ(term_->exit_status(), ExitStatus::exited(0)) << context();
    ++restarts_;
    ASSERT_TRUE(start()) << context();
  }

  // From the main menu to the stop's screen.
  void go_to(const Stop& stop) {
    if (!send(std::string(1, stop.entry)) || !send("Enter")) return;
    if (stop.report == 0) return;
    if (!term_->wait_until([&] { return at_reports_menu(*term_) || !term_->running(); }, "the reports menu")) return;
    if (!term_->running() || !send(std::string(1, stop.report)) || !send("Enter")) return;
    // Half the time straight past the options step, so that the storm lands in the report.
    if (std::uniform_int_distribution<int>(0, 1)(rng_) == 0) send("X");
  }

  // A burst of random keys, typed without waiting; sometimes the terminal changes size in the
  // middle of it.
  void burst(int count) {
    const int resize_at = std::uniform_int_distribution<int>(0, 7)(rng_) == 0
                              ? std::uniform_int_distribution<int>(0, count - 1)(rng_)
                              : -1;
    for (int i = 0; i < count && term_->running(); ++i) {
      if (i == resize_at) {
        const int rows = std::uniform_int_distribution<int>(5, 40)(rng_);
        const int cols = std::uniform_int_distribution<int>(20, 120)(rng_);
        if (!term_->resize(rows, cols)) return;
        resized_ = true;
        ++resizes_;
      }
      if (!send(random_storm_key(rng_))) return;
    }
  }

  // Settles, gives the terminal its size back, and returns to the main menu by the keys that
  // leave screens; fails if the program does not answer them.
  void back_to_main_menu() {
    for (int sent = 0;; ++sent) {
      ASSERT_TRUE(term_->wait_stable()) << "no answer: " << context();
      if (!term_->running()) return;
      if (resized_) {
        resized_ = false;
        if (!term_->resize(kRows, kCols)) return;
        continue;
      }
      if (at_main_menu(*term_)) return;
      ASSERT_LT(sent, kMostLeavingKeys) << "the main menu does not come back: " << context() << "\n"
                                        << term_->dump();
      std::vector<const char*> keys = {kLeavingKeys[sent % std::size(kLeavingKeys)]};
      for (const Way& way : kWaysOut)
        if (shows(*term_, way)) {
          keys = way.keys;
          break;
        }
      for (const char* key : keys)
        if (!send(key)) return;
    }
  }

  void storm(long keys) {
    ASSERT_TRUE(start());
    for (std::size_t stop = 0; keys_ < keys; ++stop) {
      const Stop& s = kTour[stop % kTour.size()];
      go_to(s);
      const int bursts = std::uniform_int_distribution<int>(1, 3)(rng_);
      for (int b = 0; b < bursts && term_->running(); ++b) {
        // Mostly short bursts, now and then a long one.
        const int most = std::uniform_int_distribution<int>(0, 9)(rng_) == 0 ? 250 : 50;
        burst(std::uniform_int_distribution<int>(5, most)(rng_));
        ASSERT_TRUE(term_->wait_stable()) << "no answer: " << context();
      }
      ASSERT_NO_FATAL_FAILURE(back_to_main_menu());
      if (!term_->running()) {
        ASSERT_NO_FATAL_FAILURE(ended());
      }
      ++stops_;
    }
    ASSERT_TRUE(term_->press("Esc"));
    ASSERT_TRUE(term_->wait_exit()) << context();
    ASSERT_EQ(term_->exit_status(), ExitStatus::exited(0)) << context();
  }

  void check_ledger() {
    {
      LedgerSession ledger(dir_.path());
      EXPECT_TRUE(ledger.ok());
      EXPECT_EQ(ledger.check(ledger::OPTION1), "ok");
      EXPECT_EQ(ledger.check(ledger::CASHB1), "ok");
      EXPECT_EQ(ledger.check(ledger::NAMES1), "ok");
    }
    // And as the set-up tool checks a ledger after a crash: every file's verdict ok.
    std::string verdicts;
    EXPECT_TRUE(run_to_end(Launch(setup_path()).with_args({"--check", dir_.path()}), 0, &verdicts)) << verdicts;
    EXPECT_EQ(indexes_agree(dir_.path(), read_dbf(dir_.file("OPTION1.DBF")), kOptionsIndexes), "ok");
    EXPECT_EQ(indexes_agree(dir_.path(), read_dbf(dir_.file("CASHB1.DBF")), kCashbookIndexes), "ok");
    EXPECT_EQ(indexes_agree(dir_.path(), read_dbf(dir_.file("NAMES1.DBF")), kNamesIndexes), "ok");
  }

  TempDir dir_;
  std::unique_ptr<Terminal> term_;
  unsigned seed_ = 0;
  std::mt19937 rng_;
  std::deque<std::string> sent_;
  bool resized_ = false;
  long keys_ = 0, stops_ = 0, restarts_ = 0, resizes_ = 0;
};

TEST_F(KeyStorm, NeverCrashesOrHangsAndLeavesTheLedgerConsistent) {
  const long keys = setting("VARNHOLT_STORM_KEYS", 1500);
  const long seeds = setting("VARNHOLT_STORM_SEEDS", 1);
  const unsigned first = static_cast<unsigned>(setting("VARNHOLT_STORM_SEED", static_cast<long>(time(nullptr))));
  for (long n = 0; n < seeds; ++n) {
    seed_ = first + static_cast<unsigned>(n);
    SCOPED_TRACE(testing::Message() << "seed " << seed_);
    rng_.seed(seed_);
    ASSERT_NO_FATAL_FAILURE(make_storm_ledger());
    keys_ = stops_ = restarts_ = resizes_ = 0;
    const Clock::time_point began = Clock::now();
    const DbfImage items_before = read_dbf(dir_.file("CASHB1.DBF"));
    ASSERT_NO_FATAL_FAILURE(storm(keys));
    ASSERT_NO_FATAL_FAILURE(check_ledger());
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    // What the storm did to the ledger and the printer, to show that it reached them.
    const DbfImage items_after = read_dbf(dir_.file("CASHB1.DBF"));
    long changed = 0;
    for (std::size_t i = 0; i < items_after.records.size(); ++i)
      changed += i >= items_before.records.size() || items_after.records[i] != items_before.records[i];
    std::printf("key storm: seed %u, %ld keys, %ld screens visited (%zu in the tour), %ld ends by the "
                "storm's own keys and starts again, %ld resizes, %zu items before and %zu after "
                "(%ld added, changed or moved by a pack), %zu bytes printed, %.0f s, no crash, no hang, "
                "ledger consistent\n",
                seed_, keys_, stops_, kTour.size(), restarts_, resizes_, items_before.records.size(),
                items_after.records.size(), changed, dir_.read_file("printer.txt").size(), seconds);
    std::fflush(stdout);
    // The next seed starts from a fresh ledger.
    for (const char* file : {"OPTION1.DBF", "CASHB1.DBF", "NAMES1.DBF", "OPT1.NDX", "CBA2.NDX", "CBA3.NDX",
                             "CBA4.NDX", "CBA5.NDX", "NAM1.NDX", "NAM2.NDX", "NAM3.NDX", "printer.txt"})
      std::remove(dir_.file(file).c_str());
  }
}

TEST(StormKeys, EveryNameIsAKeyOfTheHarness) {
  for (const std::string& name : storm_key_names()) {
    KeyStroke stroke;
    EXPECT_EQ(parse_key(name, &stroke), 0) << name;
  }
  EXPECT_GT(storm_key_names().size(), 300u);
}

}  // namespace
}  // namespace e2e
