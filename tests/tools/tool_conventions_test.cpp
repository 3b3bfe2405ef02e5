// The tools' shared conventions in the process: the FROM-TO ranges, the command line with DIR,
// --help and --wait and its statuses, and opening the ledger with the statuses and messages of
// a missing folder, a missing table and a good ledger. The held ledger is met in the screen
// tests, beside the real program (tests/e2e/vat_tool_test.cpp).
#include "tools/tool_conventions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ledger/ledger.h"
#include "tests/dbase/scratch_dir.h"

namespace {

// A range may run backwards: "12-4" is taken as 12 to 4, so the callers must deal with a FROM
// above TO. Both ends are held to max ("1000-1" fails with 999), leading zeros are decimal ("007"
// is 7), and "-5" is a missing FROM, not a negative number.
TEST(ToolRange, TakesTwoNumbersUpToTheMostAndNothingElse) {
  const struct {
    const char* text;
    int max;
    bool taken;
    int from, to;
  } kCases[] = {
      {"1-3", 99, true, 1, 3},      {"0-99", 99, true, 0, 99},   {"12-4", 99, true, 12, 4},
      {"007-9", 999, true, 7, 9},   {"1-100", 99, false, 0, 0},  {"5", 99, false, 0, 0},
      {"-5", 99, false, 0, 0},      {"5-", 99, false, 0, 0},     {"a-b", 99, false, 0, 0},
      {"1-2-3", 99, false, 0, 0},   {"1 -3", 99, false, 0, 0},   {"1000-1", 999, false, 0, 0},
      {"", 99, false, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const std::optional<tools::Range> r = tools::parse_range(c.text, c.max);
    ASSERT_EQ(r.has_value(), c.taken);
    // For refused texts the zeros in the table are only fillers and are not compared.
    if (!r) continue;
    EXPECT_EQ(r->from, c.from);
    EXPECT_EQ(r->to, c.to);
  }
}

// What one command line came to. An empty end means the tool should go on with its work; otherwise
// it holds the status to exit with.
struct Parsed {
  std::optional<int> end;
  std::string out, err;
  std::string dir;
  bool wait = false;
  std::optional<tools::Range> periods;
};

// Parses the words as a tool's main would, with a new Command for each call so that no option
// carries over. The words come by value because argv needs pointers to characters that may be
// written.
Parsed parse(std::vector<std::string> words) {
  tools::Command cmd("varnholt-try", "tries the conventions");
  Parsed p;
  // The option keeps the address of p.periods and fills it during cmd.parse, so p must exist
  // before the parsing.
  tools::add_range_option(cmd.cli(), "--periods", &p.periods, 99, "the accounting periods");
  // The program name goes in before the pointers are taken; a later insert could move the strings
  // and leave argv dangling.
  words.insert(words.begin(), "varnholt-try");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  // gtest allows one capture of each stream at a time, so both are started here and both fetched
  // right after the parsing, whatever its result.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  p.end = cmd.parse(static_cast<int>(argv.size()), argv.data());
  p.out = testing::internal::GetCapturedStdout();
  p.err = testing::internal::GetCapturedStderr();
  p.dir = cmd.dir();
  p.wait = cmd.wait();
  return p;
}

TEST(ToolCommand, DirFirstWaitAndTheToolsOwnOptions) {
  Parsed p = parse({"books"});
  EXPECT_FALSE(p.end.has_value()) << p.err;
  EXPECT_EQ(p.dir, "books");
  EXPECT_FALSE(p.wait);
  EXPECT_FALSE(p.periods.has_value());
  EXPECT_EQ(p.err, "");

  p = parse({"books", "--wait", "--periods", "4-6"});
  EXPECT_FALSE(p.end.has_value()) << p.err;
  EXPECT_EQ(p.dir, "books");
  EXPECT_TRUE(p.wait);
  ASSERT_TRUE(p.periods.has_value());
  EXPECT_EQ(p.periods->from, 4);
  EXPECT_EQ(p.periods->to, 6);
}

// Help that was asked for is output, not an error: standard error stays empty, unlike with wrong
// arguments.
TEST(ToolCommand, HelpGoesToStandardOutputWithStatusZero) {
  const Parsed p = parse({"--help"});
  ASSERT_TRUE(p.end.has_value());
  EXPECT_EQ(*p.end, tools::kExitDone);
  EXPECT_EQ(p.err, "");
  // Only pieces of the text are looked for, which leaves the layout of the help free to change.
  for (const char* text : {"tries the conventions", "Usage: varnholt-try", "DIR", "--wait", "--periods FROM-TO",
                           "exit status: 0 done, 1 ledger missing or damaged or output failed, 2 wrong arguments, "
                           "3 ledger held"})
    EXPECT_NE(p.out.find(text), std::string::npos) << text << " in\n" << p.out;
}

// Each message must begin standard error, so the entry "varnholt-try: --periods" leaves open how a
// missing value is worded. 1-100 is refused because parse sets the maximum to 99.
TEST(ToolCommand, WrongArgumentsAreStatusTwoSaidWithTheToolsName) {
  const struct {
    std::vector<std::string> words;
    const char* said;
  } kCases[] = {
      {{}, "varnholt-try: DIR is required\n"},
      {{"books", "extra"}, "varnholt-try: The following argument was not expected: extra\n"},
      {{"books", "--periods", "1-100"}, "varnholt-try: --periods: takes FROM-TO, 0 to 99\n"},
      {{"books", "--periods", "x"}, "varnholt-try: --periods: takes FROM-TO, 0 to 99\n"},
      {{"books", "--periods"}, "varnholt-try: --periods"},
      {{"--colour", "books"}, "varnholt-try: The following argument was not expected: --colour\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.said);
    const Parsed p = parse(c.words);
    ASSERT_TRUE(p.end.has_value());
    EXPECT_EQ(*p.end, tools::kExitUsage);
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(p.err.rfind(c.said, 0), 0u) << p.err;
    // The leading \n requires the usage to stand on a line of its own after the problem.
    EXPECT_NE(p.err.find("\nvarnholt-try: usage: varnholt-try [OPTIONS] DIR (--help says more)\n"), std::string::npos)
        << p.err;
  }
}

class ToolLedger : public ::testing::Test {
 protected:
  // The ledger is made by the real varnholt-setup, so these tests need that tool built as well.
  void SetUp() override {
    const std::string setup = std::string(VARNHOLT_BINARY_DIR) + "/tools/varnholt-setup --demo books >/dev/null 2>&1";
    ASSERT_EQ(std::system(setup.c_str()), 0);
  }
  // Opening a ledger moves the process into its folder, so the test must step back out to the
  // scratch folder.
  void TearDown() override { ASSERT_EQ(chdir(dir_.path().c_str()), 0); }

  // Opens the ledger in dir as a tool does; the status, and what was said.
  int open(const std::string& dir, std::string* err) {
    testing::internal::CaptureStderr();
    const int status = tools::open_ledger("varnholt-try", dir, false, tools::LedgerAccess::kReadOnly);
    *err = testing::internal::GetCapturedStderr();
    return status;
  }

  testing_support::ScratchDir dir_;
};

TEST_F(ToolLedger, AGoodLedgerIsOpenInItsFolder) {
  std::string err;
  ASSERT_EQ(open("books", &err), tools::kExitDone);
  EXPECT_EQ(err, "");
  // The table handles tell the state: 0 or more while the ledger is open, -1 once it is closed, as
  // the last line checks.
  EXPECT_GE(ledger::CASHB1, 0);
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir_.path()) / "books");
  EXPECT_EQ(tools::close_ledger(), tools::kExitDone);
  EXPECT_EQ(ledger::CASHB1, -1);
}

TEST_F(ToolLedger, AMissingFolderOrTableIsStatusOneSaidWithTheToolsName) {
  std::string err;
  EXPECT_EQ(open("no-such-folder", &err), tools::kExitFailed);
  EXPECT_EQ(err, "varnholt-try: cannot enter the folder no-such-folder: No such file or directory\n");

  // The relative name works here because the failed opening before it did not change the working
  // directory.
  std::filesystem::remove("books/CASHB1.DBF");
  EXPECT_EQ(open("books", &err), tools::kExitFailed);
  // The error box is said line by line, each line with the tool's name in front; other lines may
  // stand around it.
  EXPECT_NE(err.find("varnholt-try: Error Number:    120\nvarnholt-try: Opening File\nvarnholt-try: CASHB1.DBF\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(ledger::CASHB1, -1);  // nothing is left open
  // The options table was not the missing one, yet it must be closed too: a failed opening leaves
  // no half-open ledger.
  EXPECT_EQ(ledger::OPTION1, -1);
}

}  // namespace
