// varnholt-report beside the program: for every report of the reports menu its bytes are the
// bytes the program sends to its printer file for the same report and ranges; and while the
// program holds the ledger, the tool says so and ends at once, or with --wait waits until the
// program has ended and then writes its report.
#include <gtest/gtest.h>
#include <glob.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "ledger/ledger.h"
#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/ledger_fixture.h"

namespace e2e {
namespace {

constexpr const char* kClock = "2026-02-01 09:05:03";
constexpr const char* kReportKeys = "123456789T";
constexpr const char* kFlags = "--accounts 1-250 --periods 2-11 --page 40";

std::string tool_path() { return std::string(VARNHOLT_BINARY_DIR) + "/tools/varnholt-report"; }

// The shell command that runs the tool on `dir` at the tests' frozen clock, its standard
// output and error into out and err in the folder.
std::string tool_command(const TempDir& dir, const std::string& args, const char* out = "tool.out",
                         const char* err = "tool.err") {
  return "cd '" + dir.path() + "' && LD_PRELOAD='" + faketime_library() + "' FAKETIME='" + kClock +
         "' FAKETIME_DONT_FAKE_MONOTONIC=1 TZ=UTC timeout 60 '" + tool_path() + "' " + args + " >" + out +
         " 2>" + err;
}

// Sets the report settings of the options record of the ledger in dir.
testing::AssertionResult set_options(const std::string& dir, int from_acc, int to_acc, int from_per, int to_per,
                                     int page, int reptype) {
  using namespace ledger;
  LedgerSession session(dir);
  if (!session.ok()) return testing::AssertionFailure() << "cannot open the ledger in " << dir;
  dbase::select_table(OPTION1);
  dbase::select_index(OPT1);
  if (dbase::seek_number(1) != dbase::kMoved) return testing::AssertionFailure() << "no options record";
  const std::pair<dbase::FieldHandle, int> values[] = {{FROM_ACC, from_acc}, {TO_ACC, to_acc}, {FROM_PER, from_per},
                                                       {TO_PER, to_per},     {PAGE, page},     {PAUSE, 0},
                                                       {REPTYPE, reptype}};
  for (const auto& [field, value] : values)
    if (dbase::write_field_integer(field, value) != 0) return testing::AssertionFailure() << "cannot write the options";
  if (dbase::flush() != 0 || !session.ok()) return testing::AssertionFailure() << "cannot write the options";
  return testing::AssertionSuccess();
}

testing::AssertionResult wait_reports_menu(Terminal& term) {
  testing::AssertionResult shown = term.wait_text("Reports:-");
  if (!shown) return shown;
  return term.wait_stable();
}

TEST(ReportToolBesideTheProgram, ItsBytesAreTheProgramsPrinterBytesForEveryReport) {
  TempDir dir;
  ASSERT_TRUE(make_ledger(dir.path(), {"--demo"}));
  ASSERT_TRUE(set_options(dir.path(), 1, 250, 2, 11, 40, 1));
  {
    Terminal term;
    ASSERT_TRUE(term.start(
        Launch(varnholt_path()).in(dir.path()).at(kClock).with_env("VARNHOLT_PRINTER", dir.file("printer.txt"))));
    ASSERT_TRUE(wait_main_menu(term));
    ASSERT_TRUE(term.press_keys({"9", "Enter"}));
    ASSERT_TRUE(wait_reports_menu(term));
    for (const char* key = kReportKeys; *key; ++key) {
      SCOPED_TRACE(std::string("report ") + *key);
      ASSERT_TRUE(term.press_keys({std::string(1, *key), "Enter"}));
      ASSERT_TRUE(term.wait_text_at(0, 1, "Help   Modify   Add   Position"));  // the options step
      ASSERT_TRUE(term.press("X"));
      ASSERT_TRUE(wait_reports_menu(term));
    }
    ASSERT_TRUE(term.press_keys({"Q", "Enter"}));
    ASSERT_TRUE(wait_main_menu(term));
    ASSERT_TRUE(term.press("Esc"));
    ASSERT_TRUE(term.wait_exit());
    ASSERT_EQ(term.exit_status(), ExitStatus::exited(0));
  }
  const std::string printed = dir.read_file("printer.txt");
  ASSERT_FALSE(printed.empty());

  // Other settings in the record now: the tool takes the ranges and the page from its flags,
  // and writes for the printer whatever the record's report type.
  ASSERT_TRUE(set_options(dir.path(), 0, 999, 1, 12, 23, 0));
  const std::string options_before = dir.read_file("OPTION1.DBF");
  std::size_t at = 0;
  for (const char* key = kReportKeys; *key; ++key) {
    SCOPED_TRACE(std::string("report ") + *key);
    ASSERT_EQ(exit_code(std::system(tool_command(dir, std::string(kFlags) + " . " + *key).c_str())), 0)
        << dir.read_file("tool.err");
    EXPECT_EQ(dir.read_file("tool.err"), "");
    const std::string bytes = dir.read_file("tool.out");
    ASSERT_GT(bytes.size(), 100u);
    ASSERT_EQ(bytes.back(), '\f');
    ASSERT_LE(at + bytes.size(), printed.size());
    EXPECT_TRUE(printed.compare(at, bytes.size(), bytes) == 0)
        << "the program printed\n" << printed.substr(at, bytes.size()) << "\nthe tool wrote\n" << bytes;
    at += bytes.size();
  }
  EXPECT_EQ(at, printed.size());
  EXPECT_EQ(dir.read_file("OPTION1.DBF"), options_before);
}

class HeldLedger : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(make_ledger(dir_.path(), {"--demo"}));
    // What the tool writes once it has the ledger to itself.
    ASSERT_EQ(exit_code(std::system(tool_command(dir_, "--periods 1-3 . 7", "alone.out").c_str())), 0);
    alone_ = dir_.read_file("alone.out");
    ASSERT_GT(alone_.size(), 100u);
    ASSERT_TRUE(start_varnholt(program_, dir_.path()));
  }

  TempDir dir_;
  std::string alone_;
  Terminal program_;
};

TEST_F(HeldLedger, WithoutWaitTheToolSaysSoAndEndsAtOnceWithStatusThree) {
  ASSERT_EQ(exit_code(std::system(tool_command(dir_, "--periods 1-3 . 7").c_str())), 3);
  EXPECT_EQ(dir_.read_file("tool.out"), "");
  EXPECT_EQ(dir_.read_file("tool.err"),
            "varnholt-report: OPTION1.DBF is held by another copy of Varnholt; nothing was written (--wait waits for "
            "it)\n");
  // The program was not disturbed.
  ASSERT_TRUE(program_.running());
  ASSERT_TRUE(program_.press("Down"));
  ASSERT_TRUE(wait_main_menu(program_, kEntry0Row + 1));
}

TEST_F(HeldLedger, WithWaitTheToolWaitsForTheProgramToEndThenWritesItsReport) {
  const pid_t tool = fork();
  ASSERT_GE(tool, 0);
  if (tool == 0) {
    const std::string command = tool_command(dir_, "--wait --periods 1-3 . 7");
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // It says that it waits, and goes on waiting while the program runs.
  const auto said = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (dir_.read_file("tool.err").empty() && std::chrono::steady_clock::now() < said)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(dir_.read_file("tool.err"),
            "varnholt-report: OPTION1.DBF is held by another copy of Varnholt; waiting for it\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  int status = 0;
  ASSERT_EQ(waitpid(tool, &status, WNOHANG), 0) << "the tool ended while the program held the ledger";
  EXPECT_EQ(dir_.read_file("tool.out"), "");

  ASSERT_TRUE(program_.press("Esc"));
  ASSERT_TRUE(program_.wait_exit());
  ASSERT_EQ(program_.exit_status(), ExitStatus::exited(0));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  pid_t ended = 0;
  while ((ended = waitpid(tool, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (ended == 0) {
    kill(tool, SIGKILL);
    waitpid(tool, &status, 0);
    FAIL() << "the tool went on waiting after the program had ended";
  }
  EXPECT_EQ(exit_code(status), 0) << dir_.read_file("tool.err");
  EXPECT_EQ(dir_.read_file("tool.out"), alone_);
}

}  // namespace
}  // namespace e2e
