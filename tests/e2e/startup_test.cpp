// Start-up and the end of varnholt on a real terminal: leaving the main menu, the error box for
// files that cannot be opened, and a terminal too small for the screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "dbase/dbase.h"
#include "ledger/ledger.h"
#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/ledger_fixture.h"

namespace e2e {
namespace {

// Every file of the folder with its bytes.
std::map<std::string, std::string> folder_files(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    files[name] = dir.read_file(name);
  }
  return files;
}

void expect_same_records(const std::vector<DbfImage>& before, const std::vector<DbfImage>& after) {
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE(kTableFiles[i]);
    ASSERT_TRUE(after[i].valid);
    EXPECT_EQ(after[i].header_count, before[i].header_count);
    EXPECT_EQ(after[i].records, before[i].records);
    EXPECT_TRUE(after[i].end_mark);
  }
}

// Opens the ledger with the library after the program has ended: every table opens (so no
// lock is left behind) and every index agrees with its table.
void expect_ledger_intact(const TempDir& dir) {
  LedgerSession session(dir.path());
  EXPECT_TRUE(session.ok()) << "codes reported: " << testing::PrintToString(session.error_codes());
  EXPECT_EQ(session.check(ledger::OPTION1), "ok");
  EXPECT_EQ(session.check(ledger::CASHB1), "ok");
  EXPECT_EQ(session.check(ledger::NAMES1), "ok");
}

class LeavingTheMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(make_ledger(dir_.path(), {"--demo"}));
    before_ = read_tables(dir_.path());
    ASSERT_TRUE(before_[1].valid);
    ASSERT_GT(before_[1].header_count, 0);
    ASSERT_TRUE(start_varnholt(term_, dir_.path()));
  }

  TempDir dir_;
  Terminal term_;
  std::vector<DbfImage> before_;
};

TEST_F(LeavingTheMenu, QuitWritesByeOnRowTwoAndExitsZero) {
  ASSERT_TRUE(term_.press_keys({"End", "Enter"}));
  ASSERT_TRUE(term_.wait_exit());
  EXPECT_EQ(term_.exit_status(), ExitStatus::exited(0));
  int row = -1, col = -1;
  ASSERT_TRUE(term_.find("bye", &row, &col)) << term_.dump();
  EXPECT_EQ(row, 2);
  EXPECT_EQ(col, 0);
  EXPECT_EQ(term_.row_text(2), "bye" + std::string(kCols - 3, ' '));
  // The screen was cleared: nothing of the menu is left.
  EXPECT_FALSE(term_.find(std::string(kMenuTitle))) << term_.dump();
  expect_same_records(before_, read_tables(dir_.path()));
  expect_ledger_intact(dir_);
}

// Esc and Ctrl-C leave the menu without "bye": the tables are closed, the cursor goes to
// row 23, column 0, and the screen stays exactly as it was, the message line included.
class LeavingByKey : public LeavingTheMenu, public ::testing::WithParamInterface<const char*> {
 protected:
  // Highlights entry 4, so that the menu is left with a message on row 24, and leaves.
  void leave() {
    ASSERT_TRUE(term_.press("4"));
    ASSERT_TRUE(term_.wait_text_at(kMessageRow, 0, menu_message_of('4')));
    ASSERT_TRUE(term_.wait_stable());
    menu_ = snapshot(term_);
    ASSERT_TRUE(term_.press(GetParam()));
    ASSERT_TRUE(term_.wait_exit());
  }
  ScreenModel menu_;
};

TEST_P(LeavingByKey, EndsWithStatusZeroWithoutByeAndTheTablesClosedAndIntact) {
  ASSERT_NO_FATAL_FAILURE(leave());
  EXPECT_EQ(term_.exit_status(), ExitStatus::exited(0));
  EXPECT_FALSE(term_.find("bye")) << term_.dump();
  EXPECT_EQ(term_.output().find("bye"), std::string::npos);
  EXPECT_EQ(term_.cursor().row, 23);
  EXPECT_EQ(term_.cursor().col, 0);
  expect_same_records(before_, read_tables(dir_.path()));
  expect_ledger_intact(dir_);
}

TEST_P(LeavingByKey, LeavesTheScreenUnchanged) {
  ASSERT_NO_FATAL_FAILURE(leave());
  EXPECT_FALSE(term_.alt_screen());  // what is left is on the terminal's normal screen
  EXPECT_TRUE(screen_matches(term_, menu_));
}

INSTANTIATE_TEST_SUITE_P(EscAndCtrlC, LeavingByKey, ::testing::Values("Esc", "Ctrl+C"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return info.index == 0 ? std::string("Esc") : std::string("CtrlC");
                         });

struct MissingFile {
  const char* file;
  // Entries whose action opens the table (or its indexes) again and so shows the box again.
  std::vector<const char*> entries;
  // The key that leaves the screen each of them then runs on what did open; none: the
  // action returns to the menu by itself.
  const char* leave = nullptr;
};

void PrintTo(const MissingFile& missing, std::ostream* out) { *out << missing.file; }

class MissingLedgerFile : public ::testing::TestWithParam<MissingFile> {};

TEST_P(MissingLedgerFile, ErrorBoxAtStartUpThenTheMenuAndAgainFromTheAction) {
  const MissingFile& param = GetParam();
  TempDir dir;
  ASSERT_TRUE(make_ledger(dir.path()));
  ASSERT_EQ(std::remove(dir.file(param.file).c_str()), 0);
  Terminal term;
  ASSERT_TRUE(term.start(Launch(varnholt_path()).in(dir.path()).at("2026-02-01 09:05:03")));
  ASSERT_TRUE(wait_error_box(term, param.file));
  EXPECT_TRUE(error_box_shown(term, 120, "Opening File", {param.file}));
  ASSERT_TRUE(term.press("Space"));
  ASSERT_TRUE(wait_main_menu(term));
  EXPECT_TRUE(main_menu_shown(term));
  for (const char* entry : param.entries) {
    SCOPED_TRACE(testing::Message() << "entry " << entry);
    ASSERT_TRUE(term.press(entry));
    ASSERT_TRUE(term.wait_until([&] { return highlighted_row(term) == menu_row_of(entry[0]); },
                                "the entry highlighted"));
    ASSERT_TRUE(term.press("Enter"));
    ASSERT_TRUE(wait_error_box(term, param.file));
    EXPECT_TRUE(error_box_shown(term, 120, "Opening File", {param.file}));
    ASSERT_TRUE(term.press("Enter"));
    if (param.leave) {
      ASSERT_TRUE(term.wait_text_at(0, 1, "Help   Modify   Add   Position"));
      ASSERT_TRUE(term.press(param.leave));
    }
    ASSERT_TRUE(wait_main_menu(term));
    EXPECT_TRUE(main_menu_shown(term));
  }
  // Nothing was created in place of the missing file.
  EXPECT_FALSE(dir.exists(param.file));
  ASSERT_TRUE(term.press("Esc"));
  ASSERT_TRUE(term.wait_exit());
  EXPECT_EQ(term.exit_status(), ExitStatus::exited(0));
  EXPECT_FALSE(dir.exists(param.file));
}

INSTANTIATE_TEST_SUITE_P(
    Files, MissingLedgerFile,
    ::testing::Values(MissingFile{"CASHB1.DBF", {"0", "2", "3", "4", "5", "6", "7"}},
                      MissingFile{"CBA4.NDX", {"0", "2", "3", "4", "5", "7"}, "X"},
                      MissingFile{"NAMES1.DBF", {"1"}}, MissingFile{"OPTION1.DBF", {"8"}}),
    [](const testing::TestParamInfo<MissingFile>& info) {
      std::string name = info.param.file;
      name.erase(name.find('.'), 1);
      return name;
    });

// Start-up reports each table, index or field that fails in its own error box, in the order
// it opens them (options, cash book, names), and goes on to the menu after the last one.
struct ErrorBox {
  int code;
  std::string text;
  std::string name;
};

struct StartUpFault {
  const char* name;
  std::function<void(const TempDir&)> damage;
  std::vector<ErrorBox> boxes;
};

void PrintTo(const StartUpFault& fault, std::ostream* out) { *out << fault.name; }

void remove_files(const TempDir& dir, std::initializer_list<const char*> files) {
  for (const char* file : files) ASSERT_EQ(std::remove(dir.file(file).c_str()), 0) << file;
}

// OPTION1.DBF made again, empty, with every field but PAUSE.
void options_table_without_pause(const TempDir& dir) {
  std::vector<dbase::FieldSpec> fields = {
      {"OPTION", 'N', 1, 0},  {"YOURN", 'C', 15, 0}, {"FROM_ACC", 'N', 3, 0}, {"TO_ACC", 'N', 3, 0},
      {"FROM_PER", 'N', 2, 0}, {"TO_PER", 'N', 2, 0}, {"PAGE", 'N', 2, 0},    {"REPTYPE", 'N', 1, 0}};
  for (int i = 1; i <= 9; ++i) fields.push_back({"VAT" + std::to_string(i), 'N', 5, 2});
  remove_files(dir, {"OPTION1.DBF"});
  ASSERT_EQ(dbase::Table::create(dir.file("OPTION1.DBF"), fields), 0);
}

const StartUpFault kStartUpFaults[] = {
    {"OneIndexOfEachTableMissing",
     [](const TempDir& dir) { remove_files(dir, {"OPT1.NDX", "CBA3.NDX", "NAM2.NDX"}); },
     {{120, "Opening File", "OPT1.NDX"}, {120, "Opening File", "CBA3.NDX"},
      {120, "Opening File", "NAM2.NDX"}}},
    {"TwoTablesMissing", [](const TempDir& dir) { remove_files(dir, {"NAMES1.DBF", "CASHB1.DBF"}); },
     {{120, "Opening File", "CASHB1.DBF"}, {120, "Opening File", "NAMES1.DBF"}}},
    {"TableIsNotADatabase",
     [](const TempDir& dir) {
       ASSERT_EQ(dir.write_file("CASHB1.DBF", std::string(100, 'x')), 0);
     },
     {{200, "File is not a Database:", "CASHB1.DBF"}}},
    {"IndexFileTooShort",
     [](const TempDir& dir) { ASSERT_EQ(dir.write_file("CBA5.NDX", std::string(100, '\0')), 0); },
     {{140, "Reading from File", "CBA5.NDX"}}},
    {"FieldMissing", options_table_without_pause, {{270, "Unrecognized Field", "PAUSE"}}},
};

class StartUpErrors : public ::testing::TestWithParam<StartUpFault> {};

TEST_P(StartUpErrors, EachFailureHasItsBoxInOrderThenTheMenu) {
  TempDir dir;
  ASSERT_TRUE(make_ledger(dir.path()));
  ASSERT_NO_FATAL_FAILURE(GetParam().damage(dir));
  Terminal term;
  ASSERT_TRUE(term.start(Launch(varnholt_path()).in(dir.path()).at("2026-02-01 09:05:03")));
  for (const ErrorBox& box : GetParam().boxes) {
    SCOPED_TRACE(box.name);
    ASSERT_TRUE(wait_error_box(term, box.name));
    EXPECT_TRUE(error_box_shown(term, box.code, box.text, {box.name}));
    ASSERT_TRUE(term.press("Enter"));
    ASSERT_TRUE(term.wait_gone(box.name));
  }
  ASSERT_TRUE(wait_main_menu(term));
  EXPECT_TRUE(main_menu_shown(term));
  ASSERT_TRUE(term.press("Esc"));
  ASSERT_TRUE(term.wait_exit());
  EXPECT_EQ(term.exit_status(), ExitStatus::exited(0)) << term.dump();
}

INSTANTIATE_TEST_SUITE_P(Ledgers, StartUpErrors, ::testing::ValuesIn(kStartUpFaults),
                         [](const testing::TestParamInfo<StartUpFault>& info) {
                           return std::string(info.param.name);
                         });

// The program checks the terminal before it touches anything: on one smaller than 80 by 25
// it says so and exits 1, leaving the ledger as it was. The harness's terminal is 25 by 80,
// so the shell in front of the program shrinks what the terminal reports first.
struct Size {
  int rows, cols;
};

void PrintTo(const Size& size, std::ostream* out) { *out << size.rows << " by " << size.cols; }

class SmallTerminal : public ::testing::TestWithParam<Size> {};

TEST_P(SmallTerminal, SaysSoAndExitsOneWithTheLedgerUntouched) {
  const Size size = GetParam();
  TempDir dir;
  ASSERT_TRUE(make_ledger(dir.path(), {"--demo"}));
  const std::map<std::string, std::string> before = folder_files(dir);
  Terminal term;
  const std::string script = "stty rows " + std::to_string(size.rows) + " cols " +
                             std::to_string(size.cols) + " && exec \"$0\"";
  ASSERT_TRUE(term.start(Launch("/bin/sh").with_args({"-c", script, varnholt_path()}).in(dir.path())));
  ASSERT_TRUE(term.wait_exit());
  EXPECT_EQ(term.exit_status(), ExitStatus::exited(1));
  const std::string message = "Varnholt needs a terminal of at least 80 columns by 25 rows; this one is " +
                              std::to_string(size.cols) + " by " + std::to_string(size.rows) + ".";
  EXPECT_NE(term.output().find(message), std::string::npos) << term.dump();
  EXPECT_FALSE(term.alt_screen());
  EXPECT_EQ(folder_files(dir), before);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallTerminal,
                         ::testing::Values(Size{24, 80}, Size{25, 79}, Size{10, 40}),
                         [](const testing::TestParamInfo<Size>& info) {
                           return std::to_string(info.param.rows) + "x" + std::to_string(info.param.cols);
                         });

}  // namespace
}  // namespace e2e
