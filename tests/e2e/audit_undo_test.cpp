// The audit trail from a user's side, on the names ledger of 25 accounts: a newcomer's keys
// on the names screen that store a record, open the help box and then run as commands,
// taken back with varnholt-setup --undo to the byte; and the log read by a second process
// while the program that writes it is still running.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/audit_fixture.h"
#include "tests/e2e/disk_check.h"
#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/names_fixture.h"
#include "tests/e2e/record_screens.h"

namespace e2e {
namespace {

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

class NamesLog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(make_names_ledger(dir_.path()));
    names_before_ = dir_.read_file("NAMES1.DBF");
    ASSERT_FALSE(names_before_.empty());
    const LogSeen log = read_log(dir_.path());
    ASSERT_EQ(log.fault, "");
    entries_before_ = log.entries.size();
    ASSERT_TRUE(start_varnholt(term_, dir_.path()));
    ASSERT_TRUE(enter_from_main_menu(term_, '1'));
  }
  testing::AssertionResult keys(std::initializer_list<std::string_view> names) {
    return press_and_settle(term_, names);
  }
  std::string edit_name() const { return trimmed(term_.text(kEditNameRow, kEditFieldCol, 15)); }
  DbfImage names_on_disk() const { return read_dbf(dir_.file("NAMES1.DBF")); }
  // Account n's record on disk, deletion flag first.
  std::string account_on_disk(int n) const {
    const DbfImage names = names_on_disk();
    const long record = account_record(n);
    return record <= static_cast<long>(names.records.size()) ? names.records[record - 1] : "(no record)";
  }
  std::vector<ledger::AuditEntry> new_entries() const {
    const LogSeen log = read_log(dir_.path());
    EXPECT_EQ(log.fault, "");
    if (log.entries.size() < entries_before_) return {};
    return {log.entries.begin() + static_cast<long>(entries_before_), log.entries.end()};
  }

  TempDir dir_;
  Terminal term_;
  std::string names_before_;
  std::size_t entries_before_ = 0;
};

// In NAM1 order Account 04 stands in the middle, Account 01 at the top and Account 25 at the
// bottom, so that the commands T and B reach two other records than the current one.
TEST_F(NamesLog, ANewcomersNameRunAsCommandsIsUndoneToTheByte) {
  ASSERT_TRUE(keys({"PgDn", "PgDn", "PgDn"}));
  ASSERT_EQ(edit_name(), account_name(4));
  const std::string account_04 = account_on_disk(4), account_01 = account_on_disk(1),
                    account_25 = account_on_disk(25);

  // The name corrected, and the nominal number typed into the last field until it is full:
  // that stores the record, with no Enter.
  ASSERT_TRUE(keys({"M", "Ctrl+Y"}));
  ASSERT_TRUE(term_.type("Account 04 Ltd\r\r150"));
  ASSERT_TRUE(term_.wait_stable());
  EXPECT_EQ(record_field(account_on_disk(4), 0, 21), " Account 04 Ltd  4150");
  // The Enter meant for the record chooses the bar's first item: the help box.
  ASSERT_TRUE(term_.press("Enter"));
  ASSERT_TRUE(term_.wait_text("D  Mark the current record for deletion."));
  ASSERT_TRUE(term_.wait_stable());
  // The next name, typed on: P closes the box, D marks Account 04 for deletion, T goes to the
  // top (Account 01) and D marks it too, B goes to the bottom (Account 25), and M modifies it,
  // so that what follows is typed into its name, through to its full last field.
  ASSERT_TRUE(term_.type("Polly Dott Dobb Mills\r3\r333"));
  ASSERT_TRUE(term_.wait_stable());
  EXPECT_FALSE(term_.find("H  Display this help screen."));
  EXPECT_EQ(term_.text(kEditNameRow, kEditFieldCol, 4), "ills");
  EXPECT_EQ(account_on_disk(4)[0], '*');
  EXPECT_EQ(account_on_disk(1), "*" + account_01.substr(1));
  EXPECT_EQ(record_field(account_on_disk(25), 0, 5), " ills");
  ASSERT_TRUE(leave_to_main_menu(term_));
  ASSERT_TRUE(term_.press("Esc"));
  ASSERT_TRUE(term_.wait_exit());
  ASSERT_EQ(term_.exit_status(), ExitStatus::exited(0));

  // Four changes, in the order they were made, each by the names screen.
  const std::vector<ledger::AuditEntry> made = new_entries();
  ASSERT_EQ(made.size(), 4u);
  const Maker names_screen{"varnholt entry 1"};
  EXPECT_TRUE(entry_is_change(made[0], names_screen, 2, account_record(4), account_04,
                              " Account 04 Ltd  4150"));
  EXPECT_TRUE(entry_is_change(made[1], names_screen, 2, account_record(4), " Account 04 Ltd  4150",
                              "*Account 04 Ltd  4150"));
  EXPECT_TRUE(entry_is_change(made[2], names_screen, 2, account_record(1), account_01, "*" + account_01.substr(1)));
  EXPECT_TRUE(entry_is_change(made[3], names_screen, 2, account_record(25), account_25, account_on_disk(25)));

  // Taken back, newest first: the table is as it was, byte for byte, and its indexes agree.
  const ToolRun undo = run_tool(dir_, setup_path(), {"--undo", dir_.path(), "--last", "4"});
  ASSERT_EQ(undo.status, 0) << testing::PrintToString(undo);
  EXPECT_EQ(dir_.read_file("NAMES1.DBF"), names_before_);
  EXPECT_EQ(indexes_agree(dir_.path(), names_on_disk(), kNamesIndexes), "ok");
  const ToolRun check = run_tool(dir_, setup_path(), {"--check", dir_.path()});
  EXPECT_EQ(check.status, 0) << testing::PrintToString(check);
  // The undo is in the log too, as four changes of its own.
  const std::vector<ledger::AuditEntry> all = new_entries();
  ASSERT_EQ(all.size(), 8u);
  for (std::size_t i = 4; i < 8; ++i) {
    const ledger::AuditEntry& original = made[7 - i];
    EXPECT_EQ(all[i].actor, "varnholt-setup undo of entry " + std::to_string(original.id));
    EXPECT_EQ(all[i].recno, original.recno);
    EXPECT_EQ(all[i].before, original.after);
    EXPECT_EQ(all[i].after, original.before);
  }
}

// The change just stored is in the log for another process to read while the program that
// wrote it runs on: the log's reader here, and the history of varnholt-setup, which only reads.
TEST_F(NamesLog, AChangeJustStoredIsReadByAnotherProcessWhileTheProgramRuns) {
  const std::string before = account_on_disk(1);
  ASSERT_TRUE(keys({"M", "Ctrl+Y"}));
  ASSERT_TRUE(term_.type("Renamed\r\r\r"));
  ASSERT_TRUE(term_.wait_stable());
  ASSERT_EQ(edit_name(), "Renamed");
  ASSERT_TRUE(term_.running());

  const std::vector<ledger::AuditEntry> seen = new_entries();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(entry_is_change(seen[0], {"varnholt entry 1"}, 2, account_record(1), before, account_on_disk(1)));
  const ToolRun history = run_tool(dir_, setup_path(), {"--history", dir_.path(), "--last", "1"});
  EXPECT_EQ(history.status, 0) << testing::PrintToString(history);
  EXPECT_EQ(history.out, "entry " + std::to_string(seen[0].id) +
                             " at 2026-02-01 09:05:03 by varnholt entry 1: NAMES1 record 1 changed\n"
                             "    ALLNAMES: Account 01 -> Renamed\n");
  EXPECT_NE(history.err.find("read from AUDIT.LOG alone"), std::string::npos) << history.err;
  EXPECT_TRUE(term_.running());
  EXPECT_EQ(edit_name(), "Renamed");
  ASSERT_TRUE(leave_to_main_menu(term_));
  ASSERT_TRUE(term_.press("Esc"));
  ASSERT_TRUE(term_.wait_exit());
}

}  // namespace
}  // namespace e2e
