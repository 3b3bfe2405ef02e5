// Two copies of varnholt on one ledger, both typed at: the second, started while the first runs,
// waits for the first one's locks; the first edits and adds names and adds an item (or packs)
// and quits; the second
// then goes on, on the ledger as the first left it, and its own change lands on top of it.
// Afterwards the ledger holds both copies' changes, each once, and varnholt-setup --check
// finds it sound: nothing was written by both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger/ledger.h"
#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/ledger_fixture.h"
#include "tests/e2e/record_screens.h"

namespace e2e {
namespace {

constexpr int kEditNameRow = 7, kEditFieldCol = 21;  // the names edit form's ALLNAMES

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::vector<std::string> names_on_disk(const TempDir& dir) {
  std::vector<std::string> names;
  for (const std::string& record : read_dbf(dir.file("NAMES1.DBF")).records)
    names.push_back((record[0] == '*' ? "*" : "") + trimmed(record_field(record, kNameOffset, kNameWidth)));
  return names;
}

long count_of(const std::vector<std::string>& names, const std::string& name) {
  long n = 0;
  for (const std::string& s : names) n += s == name;
  return n;
}

class SecondCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(make_ledger(dir_.path(), {"--demo"}));
    {
      LedgerSession session(dir_.path());
      ASSERT_TRUE(session.ok());
      items_ = session.count(ledger::CASHB1);
      names_ = session.count(ledger::NAMES1);
      for (long r = 7; r <= items_; r += 7, ++marked_items_) ASSERT_EQ(session.mark(ledger::CASHB1, r), 0);
      ASSERT_EQ(session.mark(ledger::NAMES1, 2), 0);
    }
    marked_name_ = names_on_disk(dir_)[1].substr(1);
    ASSERT_TRUE(start_varnholt(first_, dir_.path()));
    ASSERT_TRUE(second_.start(Launch(varnholt_path()).in(dir_.path()).at("2026-02-01 09:05:03")));
    ASSERT_TRUE(second_.wait_text("OPTION1.DBF is held by another copy of Varnholt."));
  }

  // The second copy, once the first has quit: its menu, fresh.
  void first_quits() {
    ASSERT_TRUE(first_.press("Esc"));
    ASSERT_TRUE(first_.wait_exit());
    EXPECT_EQ(first_.exit_status(), ExitStatus::exited(0));
    ASSERT_TRUE(wait_main_menu(second_));
  }

  void second_adds(const std::string& name) {
    ASSERT_TRUE(enter_from_main_menu(second_, '1'));
    ASSERT_TRUE(press_and_settle(second_, {"A"}));
    ASSERT_TRUE(second_.type(name));
    ASSERT_TRUE(press_and_settle(second_, {"Enter", "Enter", "Enter"}));
    ASSERT_TRUE(leave_to_main_menu(second_));
    ASSERT_TRUE(second_.press("Esc"));
    ASSERT_TRUE(second_.wait_exit());
    EXPECT_EQ(second_.exit_status(), ExitStatus::exited(0));
  }

  void expect_sound() {
    std::string printed;
    EXPECT_TRUE(run_to_end(Launch(setup_path()).with_args({"--check", dir_.path()}), 0, &printed)) << printed;
  }

  TempDir dir_;
  Terminal first_, second_;
  long items_ = 0, names_ = 0, marked_items_ = 0;
  std::string marked_name_;
};

TEST_F(SecondCopy, GoesOnWithWhatTheFirstEditedAndAddedAndAddsItsOwnOnTop) {
  ASSERT_TRUE(enter_from_main_menu(first_, '1'));
  // Accountancy, the first name, becomes Zccountancy; then a name is added.
  ASSERT_TRUE(press_and_settle(first_, {"E", "M", "Z", "Enter", "Enter", "Enter"}));
  ASSERT_TRUE(press_and_settle(first_, {"A"}));
  ASSERT_TRUE(first_.type("First's"));
  ASSERT_TRUE(press_and_settle(first_, {"Enter", "Enter", "Enter"}));
  ASSERT_TRUE(leave_to_main_menu(first_));
  // And an item of the cash book.
  ASSERT_TRUE(enter_from_main_menu(first_, '2'));
  ASSERT_TRUE(press_and_settle(first_, {"A"}));
  ASSERT_TRUE(first_.type("FIRST1"));
  for (int i = 0; i < 11; ++i) ASSERT_TRUE(first_.press("Enter"));
  ASSERT_TRUE(first_.wait_stable());
  ASSERT_TRUE(leave_to_main_menu(first_));
  // Still waiting, whatever the first did meanwhile.
  ASSERT_TRUE(second_.wait_stable());
  EXPECT_TRUE(second_.find("OPTION1.DBF is held by another copy of Varnholt.")) << second_.dump();
  ASSERT_NO_FATAL_FAILURE(first_quits());

  // The second sees the first's edit: the last name in name order is the edited one.
  ASSERT_TRUE(enter_from_main_menu(second_, '1'));
  ASSERT_TRUE(press_and_settle(second_, {"E", "B"}));
  EXPECT_EQ(trimmed(second_.text(kEditNameRow, kEditFieldCol, 15)), "Zccountancy") << second_.dump();
  // And edits it in its turn.
  ASSERT_TRUE(press_and_settle(second_, {"M", "Y", "Enter", "Enter", "Enter"}));
  ASSERT_TRUE(leave_to_main_menu(second_));
  ASSERT_NO_FATAL_FAILURE(second_adds("Second's"));

  const std::vector<std::string> names = names_on_disk(dir_);
  EXPECT_EQ(static_cast<long>(names.size()), names_ + 2);
  EXPECT_EQ(count_of(names, "Yccountancy"), 1);
  EXPECT_EQ(count_of(names, "Zccountancy"), 0);
  EXPECT_EQ(count_of(names, "First's"), 1);
  EXPECT_EQ(count_of(names, "Second's"), 1);
  const DbfImage cash = read_dbf(dir_.file("CASHB1.DBF"));
  EXPECT_EQ(cash.header_count, items_ + 1);
  EXPECT_EQ(record_field(cash.records.back(), 1, 6), "FIRST1");
  expect_sound();
}

TEST_F(SecondCopy, GoesOnWithTheTablesTheFirstPackedInPlaceOfThoseItWaitedFor) {
  ASSERT_TRUE(first_.press_keys({"P", "Enter"}));
  ASSERT_TRUE(first_.wait_text("Press a key to continue...!"));
  ASSERT_TRUE(first_.press("Space"));
  ASSERT_TRUE(wait_main_menu(first_));
  ASSERT_NO_FATAL_FAILURE(first_quits());
  ASSERT_NO_FATAL_FAILURE(second_adds("After the pack"));

  // The second appended to the packed names, not to the file that the pack replaced.
  const std::vector<std::string> names = names_on_disk(dir_);
  EXPECT_EQ(static_cast<long>(names.size()), names_);  // one gone, one added
  EXPECT_EQ(count_of(names, marked_name_), 0);
  EXPECT_EQ(names.back(), "After the pack");
  const DbfImage cash = read_dbf(dir_.file("CASHB1.DBF"));
  EXPECT_EQ(cash.header_count, items_ - marked_items_);
  for (const std::string& record : cash.records) EXPECT_NE(record[0], '*');
  expect_sound();
}

}  // namespace
}  // namespace e2e
