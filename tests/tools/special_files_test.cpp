// Something other than a file under a ledger file's name: a FIFO (which an opening for reading
// would wait on for ever), a directory, a socket or a device, for each of the eleven files.
// varnholt-setup --check and --repair and varnholt-report end at once (a watchdog kills a run
// that hangs), name the file and what stands there, leave it as it is and change nothing
// else. (The program: tests/e2e/special_file_test.cpp.)
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "ledger/ledger.h"
#include "tests/dbase/scratch_dir.h"
#include "tests/dbase/special_file.h"
#include "tests/tools/tool_process.h"

namespace {

using namespace testing_support;
using namespace tool_process;

// The verdict of one file in the output of --check or --repair ("damaged: error 120, ...").
std::string verdict_of(const std::string& out, const std::string& file) {
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(file + " ", 0) == 0 && line.size() > 13) return line.substr(13);
  return "(no line for " + file + ")";
}

bool is_table(const std::string& file) { return file.size() > 4 && file.substr(file.size() - 4) == ".DBF"; }

class SpecialFiles : public ::testing::TestWithParam<SpecialFile> {
 protected:
  void SetUp() override { ASSERT_EQ(std::system((kSetup + " --demo books >/dev/null 2>&1").c_str()), 0); }
  testing_support::ScratchDir dir_;
};

TEST_P(SpecialFiles, InPlaceOfEachFileTheToolsNameItAtOnceAndChangeNothing) {
  const SpecialFile& special = GetParam();
  const std::string kind_line = std::string(special.said) + ", not a regular file";
  for (int f = 0; f < ledger::kLedgerFiles; ++f) {
    const std::string file = ledger::ledger_file_names()[f];
    SCOPED_TRACE(file);
    std::filesystem::remove_all("ledger");
    std::filesystem::copy("books", "ledger");
    std::filesystem::remove("ledger/" + file);
    ASSERT_TRUE(make_special_file(special.kind, "ledger/" + file));
    const auto before = folder_contents("ledger");

    const Ran check = run({kSetup, "--check", "ledger"});
    EXPECT_FALSE(check.hung);
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(verdict_of(check.out, file), "damaged: error 120, Opening File (" + kind_line + ")") << check.out;

    const Ran repair = run({kSetup, "--repair", "ledger"});
    EXPECT_FALSE(repair.hung);
    EXPECT_EQ(repair.status, 1);
    if (is_table(file))
      EXPECT_EQ(verdict_of(repair.out, file), "damaged: error 120, Opening File (" + kind_line + ")") << repair.out;
    else
      EXPECT_EQ(verdict_of(repair.out, file),
                "not repaired: it is " + kind_line +
                    ", and is left as it is; once it is moved away, varnholt-setup --repair makes the index")
          << repair.out;

    const Ran report = run({kReport, "ledger", "T"});
    EXPECT_FALSE(report.hung);
    EXPECT_EQ(report.status, 1);
    EXPECT_EQ(report.out, "");
    const std::string box = "varnholt-report: Error Number:    120\nvarnholt-report: Opening File\n"
                            "varnholt-report: " + file + "\nvarnholt-report: " + kind_line + "\n";
    EXPECT_NE(report.err.find(box), std::string::npos)
        << report.err;

    EXPECT_EQ(changed_files(before, folder_contents("ledger")), "");
    EXPECT_TRUE(is_special_file(special.kind, "ledger/" + file)) << "it is no longer " << special.said;
  }
  if (special.kind == SpecialKind::kDevice && !device_note().empty()) {
    std::cout << "[   NOTE   ] " << device_note() << "\n";
    RecordProperty("device", device_note());
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialFiles, ::testing::ValuesIn(kSpecialFiles),
                         [](const testing::TestParamInfo<SpecialFile>& info) { return std::string(info.param.name); });

}  // namespace
