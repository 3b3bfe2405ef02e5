// Ways out of varnholt that do not come from its keys: SIGTERM, SIGHUP and a terminal that
// hangs up, in the main menu, during a Pack, during an edit, while an error box stands and
// while waiting for another copy's lock; and standard input or output that is no terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "ledger/ledger.h"
#include "tests/e2e/disk_check.h"
#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/ledger_fixture.h"
#include "tests/e2e/names_fixture.h"
#include "tests/e2e/record_screens.h"

namespace e2e {
namespace {

// How the program is asked to leave.
enum class Outside { kSigterm, kSighup, kHangUp };

struct Way {
  const char* name;
  Outside how;
};

void PrintTo(const Way& way, std::ostream* out) { *out << way.name; }

const Way kWays[] = {{"SIGTERM", Outside::kSigterm},
                     {"SIGHUP", Outside::kSighup},
                     {"HangUp", Outside::kHangUp}};

std::string way_name(const testing::TestParamInfo<Way>& info) { return info.param.name; }

void ask_to_leave(Terminal& term, Outside how) {
  switch (how) {
    case Outside::kSigterm: term.send_signal(SIGTERM); break;
    case Outside::kSighup: term.send_signal(SIGHUP); break;
    case Outside::kHangUp: term.hang_up(); break;
  }
}

// The ledger passes varnholt-setup --check, every table opens again (so no lock was left
// behind) and every index agrees with its table.
void expect_ledger_consistent(const TempDir& dir) {
  std::string printed;
  EXPECT_TRUE(run_to_end(Launch(setup_path()).with_args({"--check", dir.path()}), 0, &printed))
      << printed;
  LedgerSession session(dir.path());
  EXPECT_TRUE(session.ok()) << "codes reported: " << testing::PrintToString(session.error_codes());
  for (int table : {ledger::OPTION1, ledger::CASHB1, ledger::NAMES1})
    EXPECT_EQ(session.check(table), "ok") << "table " << table;
}

void expect_records(const std::vector<DbfImage>& expected, const std::string& dir) {
  const std::vector<DbfImage> after = read_tables(dir);
  for (std::size_t t = 0; t < after.size(); ++t) {
    SCOPED_TRACE(kTableFiles[t]);
    ASSERT_TRUE(after[t].valid);
    EXPECT_EQ(after[t].header_count, static_cast<long>(expected[t].records.size()));
    EXPECT_TRUE(after[t].records == expected[t].records);  // large: no dump of the difference
    EXPECT_TRUE(after[t].end_mark);
  }
}

class LeaveFromOutside : public ::testing::TestWithParam<Way> {
 protected:
  // The screen as the user left it, the cursor on row 23 and shown, and the terminal's
  // normal screen: what Esc in the main menu leaves. After a hang-up nobody can see it.
  void expect_terminal_given_back(const ScreenModel& screen) {
    if (GetParam().how == Outside::kHangUp) return;
    EXPECT_FALSE(term_.alt_screen());
    EXPECT_TRUE(screen_matches(term_, screen));
    EXPECT_EQ(term_.cursor().row, 23);
    EXPECT_EQ(term_.cursor().col, 0);
    EXPECT_TRUE(term_.cursor().visible);
    EXPECT_EQ(term_.output().find("bye"), std::string::npos);
  }

  TempDir dir_;
  Terminal term_;
};

TEST_P(LeaveFromOutside, InTheMainMenuEndsAsEscDoes) {
  ASSERT_TRUE(make_ledger(dir_.path(), {"--demo"}));
  const std::vector<DbfImage> before = read_tables(dir_.path());
  ASSERT_TRUE(start_varnholt(term_, dir_.path()));
  ASSERT_TRUE(term_.press("4"));  // a message on row 24, which must stay
  ASSERT_TRUE(term_.wait_text_at(kMessageRow, 0, menu_message_of('4')));
  ASSERT_TRUE(term_.wait_stable());
  const ScreenModel menu = snapshot(term_);
  ask_to_leave(term_, GetParam().how);
  ASSERT_TRUE(term_.wait_exit());
  EXPECT_EQ(term_.exit_status(), ExitStatus::exited(0));
  expect_terminal_given_back(menu);
  expect_records(before, dir_.path());
  expect_ledger_consistent(dir_);
}

// Asked while the cash book of a large ledger is being packed: the pack runs to its end, and
// the program leaves at its next wait for a key (Pack's closing box) with every table packed
// and indexed.
TEST_P(LeaveFromOutside, DuringAPackFinishesThePackThenLeaves) {
  ASSERT_TRUE(make_ledger(dir_.path(), {"--demo", "--items", "200000"}));
  {
    LedgerSession session(dir_.path());
    for (long record : {1L, 2L, 1000L, 150000L}) ASSERT_EQ(session.mark(ledger::CASHB1, record), 0);
    ASSERT_EQ(session.mark(ledger::CASHB1, session.count(ledger::CASHB1)), 0);
    ASSERT_EQ(session.mark(ledger::NAMES1, 2), 0);
    ASSERT_TRUE(session.ok());
  }
  std::vector<DbfImage> expected = read_tables(dir_.path());
  for (DbfImage& table : expected) table.records = live_records(table);
  ASSERT_EQ(expected[1].records.size(), static_cast<std::size_t>(expected[1].header_count - 5));

  ASSERT_TRUE(start_varnholt(term_, dir_.path()));
  ASSERT_TRUE(term_.press_keys({"p", "Enter"}));
  ASSERT_TRUE(term_.wait_text_at(4, 2, "Packing accounts"));
  ask_to_leave(term_, GetParam().how);
  ASSERT_TRUE(term_.wait_exit(Millis(60000)));

  EXPECT_EQ(term_.exit_status(), ExitStatus::exited(0));
  if (GetParam().how != Outside::kHangUp) {
    EXPECT_TRUE(term_.find("Packing names")) << term_.dump();
    EXPECT_TRUE(term_.find("Press a key to continue...!")) << term_.dump();
    EXPECT_EQ(term_.cursor().row, 23);
    EXPECT_FALSE(term_.alt_screen());
  }
  expect_records(expected, dir_.path());
  expect_ledger_consistent(dir_);
}

// An error box stands for a table operation that has not yet returned: it is let go at once,
// start-up goes on to the menu, and the program leaves there.
TEST_P(LeaveFromOutside, WhileAnErrorBoxStandsLeavesOnceTheFailedStepHasReturned) {
  ASSERT_TRUE(make_ledger(dir_.path(), {"--demo"}));
  ASSERT_EQ(std::filesystem::remove(dir_.file("CBA4.NDX")), true);
  const std::vector<DbfImage> before = read_tables(dir_.path());
  ASSERT_TRUE(term_.start(Launch(varnholt_path()).in(dir_.path()).at("2026-02-01 09:05:03")));
  ASSERT_TRUE(wait_error_box(term_, "CBA4.NDX"));
  ask_to_leave(term_, GetParam().how);
  ASSERT_TRUE(term_.wait_exit());
  EXPECT_EQ(term_.exit_status(), ExitStatus::exited(0));
  if (GetParam().how != Outside::kHangUp) {
    EXPECT_TRUE(term_.find(std::string(kMenuTitle))) << term_.dump();
    EXPECT_EQ(term_.cursor().row, 23);
  }
  EXPECT_FALSE(dir_.exists("CBA4.NDX"));
  expect_records(before, dir_.path());
  LedgerSession session(dir_.path());
  EXPECT_EQ(session.error_codes(), std::vector<int>{120});  // CBA4.NDX only
  for (int table : {ledger::OPTION1, ledger::NAMES1}) EXPECT_EQ(session.check(table), "ok");
}

std::map<std::string, std::string> folder_files(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    files[entry.path().filename().string()] = dir.read_file(entry.path().filename().string());
  return files;
}

// A second copy waiting for the first one's lock is inside a table operation: it gives up the
// wait as Esc there does, with status 1, having written nothing; the first copy goes on.
TEST_P(LeaveFromOutside, WhileWaitingForAnotherCopyGivesUpTheWait) {
  ASSERT_TRUE(make_ledger(dir_.path(), {"--demo"}));
  const std::map<std::string, std::string> before = folder_files(dir_);
  Terminal first;
  ASSERT_TRUE(start_varnholt(first, dir_.path()));
  ASSERT_TRUE(term_.start(Launch(varnholt_path()).in(dir_.path()).at("2026-02-01 09:05:03")));
  ASSERT_TRUE(term_.wait_text("OPTION1.DBF is held by another copy of Varnholt."));
  ASSERT_TRUE(term_.wait_stable());
  ask_to_leave(term_, GetParam().how);
  ASSERT_TRUE(term_.wait_exit());
  EXPECT_EQ(term_.exit_status(), ExitStatus::exited(1));
  if (GetParam().how != Outside::kHangUp) {
    EXPECT_TRUE(term_.find("gave up waiting for OPTION1.DBF")) << term_.dump();
    EXPECT_FALSE(term_.alt_screen());
  }
  ASSERT_TRUE(first.press("Down"));
  ASSERT_TRUE(wait_main_menu(first, kEntry0Row + 1));
  ASSERT_TRUE(first.press("Esc"));
  ASSERT_TRUE(first.wait_exit());
  EXPECT_EQ(first.exit_status(), ExitStatus::exited(0));
  EXPECT_EQ(folder_files(dir_), before);
}

// In the middle of an edit on the names screens: the edit accepted before is on disk, the one
// being typed is not (it was never accepted), and the indexes agree with the table.
TEST_P(LeaveFromOutside, DuringAnEditKeepsWhatWasAcceptedOnly) {
  ASSERT_TRUE(make_names_ledger(dir_.path()));
  const DbfImage before = read_dbf(dir_.file("NAMES1.DBF"));
  ASSERT_TRUE(start_varnholt(term_, dir_.path()));
  ASSERT_TRUE(enter_from_main_menu(term_, '1'));
  ASSERT_TRUE(press_and_settle(term_, {"M", "Enter", "Ctrl+Y"}));
  ASSERT_TRUE(term_.type("7"));
  ASSERT_TRUE(press_and_settle(term_, {"PgDn", "M"}));  // account 1 written; account 2 edited
  ASSERT_TRUE(term_.type("Half typed"));
  ASSERT_TRUE(term_.wait_text("Half typed"));
  ask_to_leave(term_, GetParam().how);
  ASSERT_TRUE(term_.wait_exit());
  EXPECT_EQ(term_.exit_status(), ExitStatus::exited(0));
  const DbfImage after = read_dbf(dir_.file("NAMES1.DBF"));
  ASSERT_TRUE(after.valid);
  ASSERT_EQ(after.records.size(), before.records.size());
  for (std::size_t r = 0; r < after.records.size(); ++r) {
    SCOPED_TRACE(testing::Message() << "record " << r + 1);
    if (static_cast<long>(r + 1) == account_record(1)) {
      EXPECT_EQ(record_field(after.records[r], 16, 2), " 7");
      EXPECT_EQ(record_field(after.records[r], kNameOffset, kNameWidth),
                record_field(before.records[r], kNameOffset, kNameWidth));
    } else {
      EXPECT_EQ(after.records[r], before.records[r]);
    }
  }
  EXPECT_EQ(indexes_agree(dir_.path(), after, kNamesIndexes), "ok");
  expect_ledger_consistent(dir_);
}

INSTANTIATE_TEST_SUITE_P(Ways, LeaveFromOutside, ::testing::ValuesIn(kWays), way_name);

// --- no terminal ----------------------------------------------------------------------------

struct Redirection {
  const char* name;
  const char* script;  // the shell's way of starting the program ($0); $1 is a scratch file
  const char* says;
};

void PrintTo(const Redirection& r, std::ostream* out) { *out << r.name; }

const Redirection kRedirections[] = {
    {"InputFromNull", "exec \"$0\" </dev/null", "its standard input is not one."},
    {"InputFromPipe", "printf 'q\\r' | \"$0\"", "its standard input is not one."},
    {"OutputToFile", "exec \"$0\" >\"$1\"", "its standard output is not one."},
    {"Neither", "exec \"$0\" </dev/null >\"$1\"",
     "neither its standard input nor its standard output is one."},
};

class NoTerminal : public ::testing::TestWithParam<Redirection> {};

// The message goes to standard error (the terminal here), nothing to standard output, and the
// ledger is not touched.
TEST_P(NoTerminal, SaysWhichIsNotOneAndExitsOne) {
  TempDir dir, scratch;
  ASSERT_TRUE(make_ledger(dir.path(), {"--demo"}));
  const std::map<std::string, std::string> before = folder_files(dir);
  const std::string out = scratch.file("out.txt");
  Terminal term;
  ASSERT_TRUE(term.start(
      Launch("/bin/sh").with_args({"-c", GetParam().script, varnholt_path(), out}).in(dir.path())));
  ASSERT_TRUE(term.wait_exit());
  EXPECT_EQ(term.exit_status(), ExitStatus::exited(1));
  const std::string message =
      std::string("Varnholt needs a terminal for its screen and keys; ") + GetParam().says;
  EXPECT_NE(term.output().find(message), std::string::npos) << term.dump();
  EXPECT_EQ(term.output().find("by 0"), std::string::npos);
  EXPECT_FALSE(term.alt_screen());
  EXPECT_EQ(scratch.read_file("out.txt"), "");  // made empty by the shell, or not at all
  EXPECT_EQ(folder_files(dir), before);
}

INSTANTIATE_TEST_SUITE_P(Redirections, NoTerminal, ::testing::ValuesIn(kRedirections),
                         [](const testing::TestParamInfo<Redirection>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace e2e
