// varnholt-vat beside the program: while the program holds the ledger the tool says so and ends
// at once with status 3, or with --wait waits until the program has ended and then shows the
// return; --file is held off the same way, and files nothing meanwhile.
#include <gtest/gtest.h>
#include <glob.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/ledger_fixture.h"

namespace e2e {
namespace {

constexpr const char* kClock = "2026-02-01 09:05:03";

// The shell command that runs varnholt-vat on `dir` at the tests' frozen clock, its standard
// output and error into out and err in the folder.
std::string vat_command(const TempDir& dir, const std::string& args, const char* out = "vat.out",
                        const char* err = "vat.err") {
  return "cd '" + dir.path() + "' && LD_PRELOAD='" + faketime_library() + "' FAKETIME='" + kClock +
         "' FAKETIME_DONT_FAKE_MONOTONIC=1 TZ=UTC timeout 60 '" + std::string(VARNHOLT_BINARY_DIR) +
         "/tools/varnholt-vat' " + args + " >" + out + " 2>" + err;
}

class VatToolHeldLedger : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(make_ledger(dir_.path(), {"--demo"}));
    ASSERT_EQ(exit_code(std::system(vat_command(dir_, ". --periods 1-3", "alone.out").c_str())), 0);
    alone_ = dir_.read_file("alone.out");
    ASSERT_GT(alone_.size(), 100u);
    ASSERT_TRUE(start_varnholt(program_, dir_.path()));
  }

  TempDir dir_;
  std::string alone_;
  Terminal program_;
};

TEST_F(VatToolHeldLedger, WithoutWaitTheToolSaysSoAndEndsAtOnceWithStatusThree) {
  for (const char* args : {". --periods 1-3", ". --periods 1-3 --file", ". --list"}) {
    SCOPED_TRACE(args);
    ASSERT_EQ(exit_code(std::system(vat_command(dir_, args).c_str())), 3);
    EXPECT_EQ(dir_.read_file("vat.out"), "");
    EXPECT_EQ(dir_.read_file("vat.err"),
              "varnholt-vat: OPTION1.DBF is held by another copy of Varnholt; nothing was written (--wait waits for "
              "it)\n");
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.file("VATRET.DBF")));
  ASSERT_TRUE(program_.running());
  ASSERT_TRUE(program_.press("Down"));
  ASSERT_TRUE(wait_main_menu(program_, kEntry0Row + 1));
}

TEST_F(VatToolHeldLedger, WithWaitTheToolWaitsForTheProgramToEndThenShowsTheReturn) {
  const pid_t tool = fork();
  ASSERT_GE(tool, 0);
  if (tool == 0) {
    const std::string command = vat_command(dir_, "--wait . --periods 1-3");
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto said = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (dir_.read_file("vat.err").empty() && std::chrono::steady_clock::now() < said)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(dir_.read_file("vat.err"), "varnholt-vat: OPTION1.DBF is held by another copy of Varnholt; waiting for it\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  int status = 0;
  ASSERT_EQ(waitpid(tool, &status, WNOHANG), 0) << "the tool ended while the program held the ledger";
  EXPECT_EQ(dir_.read_file("vat.out"), "");

  ASSERT_TRUE(program_.press("Esc"));
  ASSERT_TRUE(program_.wait_exit());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  pid_t ended = 0;
  while ((ended = waitpid(tool, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (ended == 0) {
    kill(tool, SIGKILL);
    waitpid(tool, &status, 0);
    FAIL() << "the tool went on waiting after the program had ended";
  }
  EXPECT_EQ(exit_code(status), 0) << dir_.read_file("vat.err");
  EXPECT_EQ(dir_.read_file("vat.out"), alone_);
}

}  // namespace
}  // namespace e2e
