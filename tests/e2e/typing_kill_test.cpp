// Crashes while typing: varnholt runs on the cash-book fixture in the pseudo-terminal, adds and
// modifies items on the entry forms of main-menu entries 2 to 5 (Add Blank, Add Copy, Modify,
// Delete and Undelete, a record found by its number) and posts analysis sheets on entry 6, and
// is killed with SIGKILL at a random moment: while it starts, in the middle of an entry, or just
// after the key that accepts one, while it is being stored. The ledger is kept from kill to kill.
//
// An entry counts as accepted once the screen shows it at rest (the form's fields out of their
// editing colour with the new reference, or the new deletion mark; for a sheet, the question
// about more sheets after its posting); the test then knows the records it must be, worked out
// from the keys (typed_items.h). After each kill the program is started once more (which mends
// the indexes of a table its crash left changing and finishes a sheet's posting) and left with
// Esc; then every accepted item must be on disk exactly, the entry being stored when the kill
// came either not at all or exactly as typed (a sheet whole), the names and options unchanged,
// and the indexes must pass the table library's consistency check and varnholt-setup --check
// and agree with the table as a reader we did not write walks them.
//
// The short loop runs in `make test`; `make test-typing-kill` runs the long one. Settings:
//   VARNHOLT_KILL_ROUNDS  kills (default 12)
//   VARNHOLT_KILL_SEED    seed of the items and moments (default: from the clock)
// The last line of the test's output gives the figures of the run.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <thread>
#include <algorithm>
#include <vector>

#include "ledger/ledger.h"
#include "tests/e2e/analysis_fixture.h"
#include "tests/e2e/cashbook_fixture.h"
#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/record_screens.h"
#include "tests/e2e/typed_items.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

long setting(const char* name, long fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

// One entry typed on a form or a sheet, and what the table holds once it is accepted.
struct Entry {
  enum class Kind { kAppend, kReplace };
  Kind kind = Kind::kAppend;
  long record = 0;      // the record replaced (kReplace)
  std::string keys;     // from the facility's bar (or the blank sheet) to the end of the entry
  std::vector<std::string> after;  // the records appended, or the one replacing `record`
  std::string ref;      // the reference the form shows at rest afterwards
  char mark = 0;        // a deletion mark toggled: the mark shown afterwards ('*' or ' ')
  bool sheet = false;   // a sheet, posted once its second question is asked
};

constexpr std::string_view kCutOffTitle = "The posting of an analysis sheet was cut off";
constexpr char kCtrlW = '\x17';  // ends the sheet's second reading

// Where the forms show the reference and, left of it, the deletion mark.
constexpr int kRefRow = screen_row(2), kRefCol = screen_col(20), kMarkCol = screen_col(19);

class TypingKill : public ::testing::Test {
 protected:
  void SetUp() override {
    seed_ = static_cast<unsigned>(setting("VARNHOLT_KILL_SEED", static_cast<long>(time(nullptr))));
    rng_.seed(seed_);
    ASSERT_TRUE(make_cashbook_ledger(dir_.path()));
    model_ = cashbook_on_disk(dir_.path()).records;
    names_ = read_dbf(dir_.file("NAMES1.DBF")).records;
    options_ = read_dbf(dir_.file("OPTION1.DBF")).records;
  }

  int number(int most) { return std::uniform_int_distribution<int>(0, most)(rng_); }

  std::string next_ref() {
    char ref[16];
    std::snprintf(ref, sizeof ref, "T%05d", ++refs_);
    return ref;
  }

  // A random entry on `form` over the records the test knows.
  Entry make_entry(EntryForm form) {
    Entry e;
    if (form == EntryForm::kSheet) {
      const TypedSheet sheet = random_sheet(rng_, next_ref());
      e.sheet = true;
      e.keys = sheet_keys(sheet) + kCtrlW + "Y";
      e.after = sheet_records(sheet);
      e.ref = sheet.ref;
      return e;
    }
    const long count = static_cast<long>(model_.size());
    const long record = 1 + number(static_cast<int>(count) - 1);
    const std::string go_to = "R\x19" + std::to_string(record) + "\r";  // Record Number dialog
    const int what = number(9);
    if (what >= 7) {  // Delete or Undelete
      e.kind = Entry::Kind::kReplace;
      e.record = record;
      std::string after = model_[record - 1];
      const bool marked = after[0] == '*';
      after[0] = marked ? ' ' : '*';
      e.mark = after[0];
      e.keys = go_to + (marked ? "U" : "D");
      e.ref = field_of(after, kRef);
      e.after = {after};
      return e;
    }
    const TypedItem item = random_item(rng_, form, next_ref());
    e.ref = item.ref;
    if (what < 3) {  // Add Blank
      e.keys = "A" + form_keys(form, item);
      e.after = {stored_record(form, item, blank_record())};
    } else if (what < 5) {  // Add Copy of a record
      e.keys = go_to + "C" + form_keys(form, item);
      e.after = {stored_record(form, item, model_[record - 1])};
    } else {  // Modify a record
      e.kind = Entry::Kind::kReplace;
      e.record = record;
      e.keys = go_to + "M" + form_keys(form, item);
      e.after = {stored_record(form, item, model_[record - 1])};
    }
    return e;
  }

  // Waits until the form shows the entry at rest, or the sheet asks about more sheets. (A
  // record of a sheet shares its reference, so a mark shown is also waited for on disk.)
  testing::AssertionResult wait_accepted(Terminal& term, const Entry& e) {
    if (e.sheet) return term.wait_text(kMoreTitle);
    return term.wait_until(
        [&] {
          if (term.text(kRefRow, kRefCol, 6) != e.ref || term.attr(kRefRow, kRefCol) != 0x07) return false;
          if (e.mark == 0) return true;
          const DbfImage table = cashbook_on_disk(dir_.path());
          return term.text(kRefRow, kMarkCol, 1) == std::string(1, e.mark) &&
                 static_cast<long>(table.records.size()) >= e.record && table.records[e.record - 1][0] == e.mark;
        },
        "the entry of " + e.ref + " accepted");
  }

  // The table as it is once the entry is accepted.
  std::vector<std::string> with(const Entry& e) const {
    std::vector<std::string> records = model_;
    if (e.kind == Entry::Kind::kAppend) {
      records.insert(records.end(), e.after.begin(), e.after.end());
    } else {
      records[e.record - 1] = e.after.front();
    }
    return records;
  }

  void accept(const Entry& e) {
    model_ = with(e);
    ++accepted_;
    sheets_ += e.sheet;
  }

  // Opens the entry's screen from the main menu.
  testing::AssertionResult enter(Terminal& term, EntryForm form) {
    if (form == EntryForm::kSheet) return open_sheet(term);
    return enter_from_main_menu(term, static_cast<char>('0' + static_cast<int>(form)));
  }

  // From an accepted entry on to the next, perhaps on another screen.
  void go_on(Terminal& term, EntryForm* form) {
    const bool another = number(4) == 0;
    if (*form == EntryForm::kSheet) {
      ASSERT_TRUE(term.press(another ? "N" : "Y"));
      if (!another) {
        ASSERT_TRUE(term.wait_gone(kMoreTitle));
        return;
      }
      ASSERT_TRUE(wait_main_menu(term));
    } else {
      if (!another) return;
      ASSERT_TRUE(leave_to_main_menu(term));
    }
    *form = static_cast<EntryForm>(2 + number(4));
    ASSERT_TRUE(enter(term, *form));
  }

  // One round: the program started, entries typed and accepted, and a kill. *in_flight gets
  // the entry whose accepting key had been sent when the kill came, if there was one.
  void type_until_killed(bool* has_in_flight, Entry* in_flight) {
    *has_in_flight = false;
    Terminal term;
    if (number(9) == 0) {  // killed while starting (and perhaps mending indexes)
      ASSERT_TRUE(term.start(Launch(varnholt_path()).in(dir_.path()).at("2026-02-01 09:05:03")));
      std::this_thread::sleep_for(std::chrono::microseconds(number(60000)));
      kill(term);
      return;
    }
    ASSERT_TRUE(start_varnholt(term, dir_.path()));
    EntryForm form = static_cast<EntryForm>(2 + number(4));
    ASSERT_TRUE(enter(term, form));
    const int entries = number(5);
    for (int i = 0; i < entries; ++i) {
      const Entry e = make_entry(form);
      ASSERT_TRUE(term.type(e.keys));
      keys_ += e.keys.size();
      ASSERT_TRUE(wait_accepted(term, e));
      accept(e);
      ASSERT_NO_FATAL_FAILURE(go_on(term, &form));
    }
    const Entry last = make_entry(form);
    if (number(1) == 0) {
      // Killed just after the accepting key, while the entry is stored or soon after: every
      // key before it read first, so that the moment falls in the storing.
      ASSERT_TRUE(term.type(last.keys.substr(0, last.keys.size() - 1)));
      ASSERT_TRUE(term.wait_stable());
      ASSERT_TRUE(term.type(last.keys.substr(last.keys.size() - 1)));
      keys_ += last.keys.size();
      std::this_thread::sleep_for(std::chrono::microseconds(number(1000)));
      *has_in_flight = true;
      *in_flight = last;
    } else {
      // Killed in the middle of the entry, its accepting key not sent.
      const std::string part = last.keys.substr(0, number(static_cast<int>(last.keys.size()) - 1));
      ASSERT_TRUE(term.type(part));
      keys_ += part.size();
      if (number(1) == 0) {
        ASSERT_TRUE(term.wait_stable());
      }
      std::this_thread::sleep_for(std::chrono::microseconds(number(500)));
    }
    kill(term);
  }

  void kill(Terminal& term) {
    term.send_signal(SIGKILL);
    ASSERT_TRUE(term.wait_exit());
    ASSERT_EQ(term.exit_status(), ExitStatus::signalled(SIGKILL));
    ++kills_;
  }

  // The next start finishes what the crash left; then the ledger must hold what was accepted.
  void check_after_kill(bool has_in_flight, const Entry& in_flight) {
    // Byte 14 of the header is set while a change of the table and its indexes is under way.
    if (dir_.read_file("CASHB1.DBF").substr(14, 1) != std::string(1, '\0')) ++mid_change_;
    {
      Terminal term;
      ASSERT_TRUE(term.start(Launch(varnholt_path()).in(dir_.path()).at("2026-02-01 09:05:03")));
      // A sheet whose posting the kill cut off is finished first, and the program says so.
      ASSERT_TRUE(term.wait_until([&] { return term.find(kCutOffTitle) || highlighted_row(term) == kEntry0Row; },
                                  "the main menu or the box of a finished posting"));
      if (term.find(kCutOffTitle)) {
        ++sheets_finished_;
        ASSERT_TRUE(term.wait_stable());
        ASSERT_TRUE(term.press("Space"));
      }
      ASSERT_TRUE(wait_main_menu(term));
      ASSERT_TRUE(term.press("Esc"));
      ASSERT_TRUE(term.wait_exit());
      ASSERT_EQ(term.exit_status(), ExitStatus::exited(0));
    }
    const DbfImage table = cashbook_on_disk(dir_.path());
    ASSERT_TRUE(table.valid);
    std::vector<std::string> old_model = model_;
    if (has_in_flight) {
      // Stored whole, or not at all.
      if (table.records == with(in_flight)) {
        accept(in_flight);
        ++stored_in_flight_;
      } else {
        ++absent_in_flight_;
      }
    }
    ASSERT_EQ(table.records, model_) << differences(table.records, has_in_flight, in_flight);
    EXPECT_EQ(read_dbf(dir_.file("NAMES1.DBF")).records, names_);
    EXPECT_EQ(read_dbf(dir_.file("OPTION1.DBF")).records, options_);
    {
      LedgerSession ledger(dir_.path());
      EXPECT_TRUE(ledger.ok());
      EXPECT_EQ(ledger.check(ledger::CASHB1), "ok");
      EXPECT_EQ(ledger.check(ledger::NAMES1), "ok");
      EXPECT_EQ(ledger.check(ledger::OPTION1), "ok");
    }
    // And as the set-up tool checks a ledger after a crash: every file's verdict ok.
    std::string verdicts;
    EXPECT_TRUE(run_to_end(Launch(setup_path()).with_args({"--check", dir_.path()}), 0, &verdicts)) << verdicts;
    EXPECT_EQ(cashbook_indexes_agree(dir_.path()), "ok");
    // Opening it checked changes nothing.
    EXPECT_EQ(cashbook_on_disk(dir_.path()).records, model_);
  }

  // Where the table differs from what was accepted, for the failure message.
  std::string differences(const std::vector<std::string>& records, bool has_in_flight, const Entry& e) const {
    std::string text = std::to_string(records.size()) + " records for " + std::to_string(model_.size()) +
                       " accepted\n";
    for (std::size_t i = 0; i < std::max(records.size(), model_.size()); ++i) {
      const std::string got = i < records.size() ? records[i] : "(none)";
      const std::string want = i < model_.size() ? model_[i] : "(none)";
      if (got != want) text += "record " + std::to_string(i + 1) + " is\n  \"" + got + "\"\nnot\n  \"" + want + "\"\n";
    }
    if (has_in_flight) {
      text += "the entry being stored (record " + std::to_string(e.record) + ") was\n";
      for (const std::string& r : e.after) text += "  \"" + r + "\"\n";
    }
    return text;
  }

  TempDir dir_;
  unsigned seed_ = 0;
  std::mt19937 rng_;
  std::vector<std::string> model_, names_, options_;
  int refs_ = 0;
  long kills_ = 0, mid_change_ = 0, sheets_ = 0, sheets_finished_ = 0, accepted_ = 0, stored_in_flight_ = 0, absent_in_flight_ = 0, keys_ = 0;
};

TEST_F(TypingKill, EveryAcceptedItemSurvivesAKillAtAnyMoment) {
  const long rounds = setting("VARNHOLT_KILL_ROUNDS", 12);
  const Clock::time_point began = Clock::now();
  for (long round = 0; round < rounds; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round << ", seed " << seed_);
    bool has_in_flight = false;
    Entry in_flight;
    ASSERT_NO_FATAL_FAILURE(type_until_killed(&has_in_flight, &in_flight));
    ASSERT_NO_FATAL_FAILURE(check_after_kill(has_in_flight, in_flight));
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
  std::printf("typing kill: seed %u, %ld kills (%ld in the middle of a change), %ld entries accepted "
              "(%ld of them sheets), %ld keys; of the %ld entries killed while being stored %ld stored "
              "whole (%ld sheets finished at the next start), %ld not at all; %zu items at the end, "
              "%.0f s, nothing lost\n",
              seed_, kills_, mid_change_, accepted_, sheets_, keys_, stored_in_flight_ + absent_in_flight_,
              stored_in_flight_, sheets_finished_, absent_in_flight_, model_.size(), seconds);
  RecordProperty("kills", static_cast<int>(kills_));
  RecordProperty("accepted", static_cast<int>(accepted_));
}

}  // namespace
}  // namespace e2e
