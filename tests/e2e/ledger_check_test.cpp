// varnholt-setup --check and --repair on a ledger that a running varnholt holds: both say at
// once that it is in use (status 3), wait for nothing and change nothing; once the program has
// ended, --check finds the ledger sound.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/ledger_fixture.h"

namespace e2e {
namespace {

// What a tool printed, its lines longer than the terminal joined again.
std::string joined(const std::string& printed) {
  std::string out;
  std::size_t row_start = 0;
  for (std::size_t i = 0; i < printed.size(); ++i) {
    if (printed[i] == '\n' && i - row_start == static_cast<std::size_t>(kCols)) {
      row_start = i + 1;
      continue;
    }
    if (printed[i] == '\n') row_start = i + 1;
    out += printed[i];
  }
  return out;
}

std::map<std::string, std::string> folder_files(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    files[entry.path().filename().string()] = dir.read_file(entry.path().filename().string());
  return files;
}

TEST(LedgerHeldByTheProgram, CheckAndRepairSayItIsInUseAtOnceAndChangeNothing) {
  TempDir dir;
  ASSERT_TRUE(make_ledger(dir.path(), {"--demo"}));
  const auto before = folder_files(dir);
  Terminal program;
  ASSERT_TRUE(start_varnholt(program, dir.path()));

  // Far less than the program would take to end: neither tool waits for it.
  constexpr Millis kAtOnce{3000};
  std::string printed;
  ASSERT_TRUE(run_to_end(Launch(setup_path()).with_args({"--check", dir.path()}), 3, &printed, kAtOnce));
  for (const char* table : {"OPTION1.DBF", "CASHB1.DBF", "NAMES1.DBF"})
    EXPECT_NE(printed.find(std::string(table) + std::string(13 - std::string(table).size(), ' ') +
                           "in use: another copy of Varnholt holds it"),
              std::string::npos)
        << table << "\n" << printed;
  EXPECT_NE(printed.find("CBA3.NDX     not checked: CASHB1.DBF is in use"), std::string::npos) << printed;
  EXPECT_NE(joined(printed).find("is in use by another copy of Varnholt; check it again once that copy has ended"),
            std::string::npos)
      << printed;
  ASSERT_TRUE(run_to_end(Launch(setup_path()).with_args({"--repair", dir.path()}), 3, &printed, kAtOnce));
  EXPECT_NE(joined(printed).find("is in use by another copy of Varnholt; nothing was repaired"), std::string::npos)
      << printed;
  EXPECT_EQ(folder_files(dir), before);

  // The program was not disturbed.
  ASSERT_TRUE(program.press("Down"));
  ASSERT_TRUE(wait_main_menu(program, kEntry0Row + 1));
  ASSERT_TRUE(program.press("Esc"));
  ASSERT_TRUE(program.wait_exit());
  EXPECT_EQ(program.exit_status(), ExitStatus::exited(0));
  EXPECT_EQ(folder_files(dir), before);
  ASSERT_TRUE(run_to_end(Launch(setup_path()).with_args({"--check", dir.path()}), 0, &printed));
  EXPECT_NE(printed.find("has no faults"), std::string::npos) << printed;
}

}  // namespace
}  // namespace e2e
