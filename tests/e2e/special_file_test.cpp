// varnholt started on a ledger where something other than a file stands under one of the
// eleven names: a FIFO, a directory, a socket or a device. Start-up shows error 120 with the
// file's name and what stands there, goes on to the main menu, and the program leaves as
// usual, with the thing left where it was and no file of the ledger changed. (The tools:
// tests/tools/special_files_test.cpp.)
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <string>

#include "ledger/ledger.h"
#include "tests/dbase/special_file.h"
#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/ledger_fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using testing_support::SpecialFile;

std::map<std::string, std::string> regular_files(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    if (entry.is_regular_file() && !entry.is_symlink())
      files[entry.path().filename().string()] = dir.read_file(entry.path().filename().string());
  return files;
}

class SpecialFileAtStartUp : public ::testing::TestWithParam<SpecialFile> {
 protected:
  void SetUp() override { ASSERT_TRUE(make_ledger(demo_.path(), {"--demo"})); }
  TempDir demo_;
};

TEST_P(SpecialFileAtStartUp, InPlaceOfEachFileTheBoxNamesItAndTheMenuFollows) {
  const SpecialFile& special = GetParam();
  for (int f = 0; f < ledger::kLedgerFiles; ++f) {
    const std::string file = ledger::ledger_file_names()[f];
    SCOPED_TRACE(file);
    TempDir dir;
    ASSERT_EQ(dir.copy_all_from(demo_.path()), 0);
    fs::remove(dir.file(file));
    ASSERT_TRUE(testing_support::make_special_file(special.kind, dir.file(file)));
    const auto before = regular_files(dir);

    Terminal term;
    ASSERT_TRUE(term.start(Launch(varnholt_path()).in(dir.path()).at("2026-02-01 09:05:03")));
    ASSERT_TRUE(wait_error_box(term, file));
    EXPECT_TRUE(error_box_shown(term, 120, "Opening File", {file, std::string(special.said) + ", not a regular file"}));
    ASSERT_TRUE(term.press("Enter"));
    ASSERT_TRUE(wait_main_menu(term));
    ASSERT_TRUE(term.press("Esc"));
    ASSERT_TRUE(term.wait_exit());
    EXPECT_EQ(term.exit_status(), ExitStatus::exited(0));
    EXPECT_TRUE(regular_files(dir) == before) << "a file of the ledger changed";
    EXPECT_TRUE(testing_support::is_special_file(special.kind, dir.file(file))) << "it is no longer " << special.said;
  }
  if (!testing_support::device_note().empty() && special.kind == testing_support::SpecialKind::kDevice)
    std::cout << "[   NOTE   ] " << testing_support::device_note() << "\n";
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialFileAtStartUp, ::testing::ValuesIn(testing_support::kSpecialFiles),
                         [](const testing::TestParamInfo<SpecialFile>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
