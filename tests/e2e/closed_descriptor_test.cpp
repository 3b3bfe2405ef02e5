// varnholt started on its terminal with standard error closed (`varnholt 2>&-`): the first
// table it opens would take descriptor 2, and whatever is written to standard error would land
// in it. It runs as usual with /dev/null there and no ledger file on descriptors 0 to 2, alone
// and as a second copy that waits for the first and gives up, and leaves the ledger byte for
// byte as it was. (Without a terminal, with standard input or output closed, it says so and
// opens nothing: tests/tools/standard_descriptors_test.cpp.)
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/ledger_fixture.h"

namespace e2e {
namespace {

std::map<std::string, std::string> folder_files(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    files[entry.path().filename().string()] = dir.read_file(entry.path().filename().string());
  return files;
}

// What descriptor fd of process pid stands for.
std::string descriptor(pid_t pid, int fd) {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), ec).string();
}

// varnholt in dir with standard error closed, through a shell that closes it and then becomes
// the program (the same process). On the real clock: the faked one is a preloaded library that
// opens a file of its own before the program starts, which would take the free descriptor.
Launch without_standard_error(const TempDir& dir) {
  return Launch("/bin/sh").with_args({"-c", "exec \"$0\" 2>&-", varnholt_path()}).in(dir.path());
}

testing::AssertionResult standard_descriptors_hold_no_ledger_file(const Terminal& term) {
  const std::string terminal = descriptor(term.pid(), 0);
  if (terminal.rfind("/dev/pts/", 0) != 0 || descriptor(term.pid(), 1) != terminal)
    return testing::AssertionFailure() << "standard input and output are " << terminal << " and "
                                       << descriptor(term.pid(), 1);
  if (descriptor(term.pid(), 2) != "/dev/null")
    return testing::AssertionFailure() << "standard error is " << descriptor(term.pid(), 2);
  return testing::AssertionSuccess();
}

TEST(ClosedStandardError, TheProgramRunsWithDevNullThereAndLeavesTheLedgerAsItWas) {
  TempDir dir;
  ASSERT_TRUE(make_ledger(dir.path(), {"--demo"}));
  const auto before = folder_files(dir);
  Terminal term;
  ASSERT_TRUE(term.start(without_standard_error(dir)));
  ASSERT_TRUE(wait_main_menu(term));
  EXPECT_TRUE(main_menu_shown(term));
  EXPECT_TRUE(standard_descriptors_hold_no_ledger_file(term));
  ASSERT_TRUE(term.press("Esc"));
  ASSERT_TRUE(term.wait_exit());
  EXPECT_EQ(term.exit_status(), ExitStatus::exited(0));
  EXPECT_TRUE(folder_files(dir) == before) << "the ledger changed";
}

TEST(ClosedStandardError, ASecondCopyWaitsGivesUpAndWritesNothing) {
  TempDir dir;
  ASSERT_TRUE(make_ledger(dir.path(), {"--demo"}));
  const auto before = folder_files(dir);
  Terminal first, second;
  ASSERT_TRUE(start_varnholt(first, dir.path()));
  ASSERT_TRUE(second.start(without_standard_error(dir)));
  ASSERT_TRUE(second.wait_text("OPTION1.DBF is held by another copy of Varnholt."));
  ASSERT_TRUE(second.wait_stable());
  EXPECT_TRUE(standard_descriptors_hold_no_ledger_file(second));
  ASSERT_TRUE(second.press("Esc"));
  ASSERT_TRUE(second.wait_exit());
  EXPECT_EQ(second.exit_status(), ExitStatus::exited(1));
  ASSERT_TRUE(first.press("Esc"));
  ASSERT_TRUE(first.wait_exit());
  EXPECT_EQ(first.exit_status(), ExitStatus::exited(0));
  EXPECT_TRUE(folder_files(dir) == before) << "the ledger changed";
}

}  // namespace
}  // namespace e2e
