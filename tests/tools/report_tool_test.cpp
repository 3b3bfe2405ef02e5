// varnholt-report run as a user runs it: its arguments, a missing or damaged ledger, a
// standard output that cannot be written, and the options record it never changes. That its
// bytes are the program's own printer bytes, and how it meets a running program, is tested
// in the screen tests (tests/e2e/report_tool_test.cpp).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "dbase/dbase.h"
#include "ledger/ledger.h"
#include "tests/dbase/scratch_dir.h"

namespace {

const std::string kSetup = std::string(VARNHOLT_BINARY_DIR) + "/tools/varnholt-setup";
const std::string kReport = std::string(VARNHOLT_BINARY_DIR) + "/tools/varnholt-report";

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct ToolRun {
  int status = -1;  // the exit status
  std::string out, err;
};

// Runs varnholt-report with `args` (shell words) in the current directory; standard output
// goes to `out_path` unless that is empty.
ToolRun run_report_tool(const std::string& args, const std::string& out_path = "") {
  const std::string out = out_path.empty() ? "tool.out" : out_path;
  const std::string command = kReport + " " + args + " >" + out + " 2>tool.err";
  const int status = std::system(command.c_str());
  ToolRun r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (out_path.empty()) r.out = slurp("tool.out");
  r.err = slurp("tool.err");
  return r;
}

std::map<std::string, std::string> ledger_files(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    files[entry.path().filename().string()] = slurp(entry.path().string());
  return files;
}

class ReportTool : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(std::system((kSetup + " --demo books >/dev/null 2>&1").c_str()), 0);
  }
  testing_support::ScratchDir dir_;
};

TEST_F(ReportTool, HelpListsTheReportsOfTheMenu) {
  const ToolRun r = run_report_tool("--help");
  EXPECT_EQ(r.status, 0);
  for (const char* text : {"1 Cash Book Analysed by Cash Book", "2 Cash Book Summary", "3 Nominal Ledger Analysis",
                           "4 Nominal Ledger Summary", "5 Outstanding Cheques & Receipts", "6 VAT Analysis",
                           "7 VAT Summary", "8 Transactions by Reference", "9 Names", "T Trial Balance",
                           "--accounts FROM-TO", "--periods FROM-TO", "--page N", "--wait",
                           "4 written, but over an index out of step with its table"})
    EXPECT_NE(r.out.find(text), std::string::npos) << text << " in\n" << r.out;
  EXPECT_EQ(r.err, "");
}

TEST_F(ReportTool, WrongArgumentsEndWithStatusTwoAndWriteNothing) {
  const struct {
    const char* args;
    const char* said;
  } kCases[] = {
      {"books X", "there is no report X in the reports menu"},
      {"books 0", "there is no report 0"},
      {"books 10", "there is no report 10"},
      {"books Q", "there is no report Q"},
      {"books", "give DIR and REPORT"},
      {"books 1 2", "give DIR and REPORT"},
      {"--periods 5 books 7", "--periods takes FROM-TO"},
      {"--periods 1-100 books 7", "--periods takes FROM-TO"},
      {"--accounts 1-1000 books 3", "--accounts takes FROM-TO"},
      {"--accounts -5-9 books 3", "--accounts takes FROM-TO"},
      {"--page x books 1", "--page takes a number"},
      {"--page 100 books 1", "--page takes a number"},
      {"books 1 --page", "unknown or incomplete option --page"},
      {"--colour books 1", "unknown or incomplete option --colour"},
  };
  const auto before = ledger_files("books");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args);
    const ToolRun r = run_report_tool(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
  EXPECT_EQ(ledger_files("books"), before);
}

TEST_F(ReportTool, AMissingLedgerIsTheErrorsCodeAndTextAndStatusOne) {
  std::filesystem::create_directory("empty");
  ToolRun r = run_report_tool("empty 1");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  for (const char* text : {"Error Number:    120", "Opening File", "OPTION1.DBF", "CASHB1.DBF", "NAMES1.DBF"})
    EXPECT_NE(r.err.find(text), std::string::npos) << text << " in\n" << r.err;

  r = run_report_tool("no-such-folder 1");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("cannot enter the folder no-such-folder: No such file or directory"), std::string::npos) << r.err;
}

TEST_F(ReportTool, ADamagedLedgerIsTheErrorsCodeAndTextAndStatusOne) {
  const struct {
    const char* name;
    const char* file;
    const char* content;  // nullptr: the file is removed
    const char* said;
  } kCases[] = {
      {"an index missing", "CBA4.NDX", nullptr, "CBA4.NDX"},
      {"a table that is not a table", "CASHB1.DBF", "not a table at all", "CASHB1.DBF"},
      {"an index that is too short", "NAM2.NDX", "x", "NAM2.NDX"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all("copy");
    std::filesystem::copy("books", "copy");
    if (c.content) {
      std::ofstream(std::string("copy/") + c.file, std::ios::binary | std::ios::trunc) << c.content;
    } else {
      std::filesystem::remove(std::string("copy/") + c.file);
    }
    const ToolRun r = run_report_tool("copy 3");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Error Number:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
}

TEST_F(ReportTool, FlagsReplaceTheOptionsAndTheOptionsRecordIsNotChanged) {
  const auto before = ledger_files("books");
  // The demo's options: accounts 0 to 999, periods 1 to 12, PAGE 23, the screen.
  ToolRun r = run_report_tool("--accounts 150-250 --page 5 books 3");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("\r\n From Account 150    To Account 250\r\n"), std::string::npos);
  EXPECT_EQ(r.out.find("Nominal No 100"), std::string::npos);  // outside the range
  EXPECT_NE(r.out.find("Nominal No 200"), std::string::npos);
  EXPECT_EQ(r.out.back(), '\f');
  EXPECT_GT(std::count(r.out.begin(), r.out.end(), '\f'), 10);  // PAGE 5 on the printer

  r = run_report_tool("--periods 4-6 books 7");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\r\n From Period  4      To Period  6\r\n"), std::string::npos);

  // Without flags: the options record's values, on the printer whatever its REPTYPE says.
  r = run_report_tool("books 1");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\r\n From Cash Book   0  To Cash Book 999\r\n"), std::string::npos);
  EXPECT_EQ(r.out.find("Press Return"), std::string::npos);
  EXPECT_EQ(r.out.back(), '\f');

  // The key of the trial balance in either case.
  const ToolRun upper = run_report_tool("books T"), lower = run_report_tool("books t");
  EXPECT_EQ(upper.status, 0);
  EXPECT_NE(upper.out.find(" Trial Balance "), std::string::npos);
  EXPECT_EQ(upper.out.substr(upper.out.find("\r\n", 2)), lower.out.substr(lower.out.find("\r\n", 2)));

  EXPECT_EQ(ledger_files("books"), before);
}

// Opens the ledger in dir through the library, runs `change` on it and closes it again.
void in_ledger(const std::string& dir, const std::function<void()>& change) {
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  int errors = 0;
  dbase::set_error_handler([&](int, const std::vector<std::string>&) { ++errors; });
  ledger::open_ledger();
  change();
  ledger::close_ledger();
  dbase::set_error_handler(nullptr);
  ASSERT_EQ(chdir(here), 0);
  EXPECT_EQ(errors, 0);
}

// Takes the last record's entry out of each of the table's open indexes named, leaving the
// table as it is, as another program that changed the table without them would.
void drop_last_entries(int table, const std::vector<std::string>& indexes) {
  dbase::Table* t = dbase::table_object(table);
  ASSERT_NE(t, nullptr);
  dbase::select_table(table);
  const long last = dbase::record_count();
  ASSERT_EQ(dbase::go_record(last), 0);
  const std::string record(t->buffer(), t->layout().record_length);
  for (const auto& index : t->indexes()) {
    if (std::find(indexes.begin(), indexes.end(), index->file_name()) == indexes.end()) continue;
    std::string key;
    ASSERT_EQ(index->make_key(record.data(), key), 0);
    ASSERT_EQ(index->remove(key, static_cast<std::uint32_t>(last)), 0);
    ASSERT_EQ(index->flush(), 0);
  }
}

// The report's bytes after its first line, which holds the time it was made.
std::string after_the_time(const std::string& bytes) {
  const std::size_t second = bytes.find("\r\n", 2);
  return second == std::string::npos ? bytes : bytes.substr(second);
}

// Before a report walks an index it counts the index's entries against the table's records;
// an index out of step (here the last item's or the last name's entries taken out of every
// index a report walks) is named on standard error, one line each, and the tool ends with
// status 4, having written the report as the index stands: the bytes of the ledger without
// that item and name. Over the sound ledger, the one without them and one with records marked
// for deletion (whose entries every index keeps), no line and status 0.
TEST_F(ReportTool, AnIndexOutOfStepIsNamedOnStandardErrorWithStatusFour) {
  std::filesystem::copy("books", "without");
  in_ledger("without", [] {
    for (int table : {ledger::CASHB1, ledger::NAMES1}) {
      dbase::select_table(table);
      ASSERT_EQ(dbase::go_record(dbase::record_count()), 0);
      ASSERT_EQ(dbase::mark_deleted(), 0);
      ASSERT_EQ(dbase::pack(), 0);
    }
  });
  std::filesystem::copy("books", "behind");
  const std::vector<std::string> cash_indexes{"CBA2.NDX", "CBA3.NDX", "CBA4.NDX", "CBA5.NDX"};
  in_ledger("behind", [&] {
    drop_last_entries(ledger::CASHB1, cash_indexes);
    drop_last_entries(ledger::NAMES1, {"NAM1.NDX", "NAM2.NDX", "NAM3.NDX"});
  });
  long items = 0, names = 0;
  in_ledger("books", [&] {
    dbase::select_table(ledger::CASHB1);
    items = dbase::record_count();
    dbase::select_table(ledger::NAMES1);
    names = dbase::record_count();
  });
  const auto line = [&](const std::string& index) {
    const bool cash = index[0] == 'C';
    const long records = cash ? items : names;
    return "varnholt-report: " + index + " holds " + std::to_string(records - 1) + " entries for the " +
           std::to_string(records) + " records of " + (cash ? "CASHB1.DBF" : "NAMES1.DBF") +
           "; the report follows the index as it stands, so items may be missing or shown twice (Reindex in "
           "varnholt's main menu, or varnholt-setup --repair, makes it again)\n";
  };
  const struct {
    const char* report;
    std::vector<std::string> walked;
  } kReports[] = {
      {"1", {"CBA3.NDX"}}, {"2", {"CBA3.NDX"}}, {"3", {"CBA4.NDX"}}, {"4", {"CBA4.NDX"}},
      {"5", {"CBA3.NDX"}}, {"6", {"CBA5.NDX"}}, {"7", {"CBA5.NDX"}}, {"8", {"CBA2.NDX"}},
      {"9", {"NAM1.NDX", "NAM2.NDX", "NAM3.NDX"}}, {"T", {"CBA4.NDX", "CBA3.NDX"}},
  };
  // Records marked for deletion keep their entries: a ledger with some is in step.
  std::filesystem::copy("books", "marked");
  in_ledger("marked", [] {
    for (int table : {ledger::CASHB1, ledger::NAMES1}) {
      dbase::select_table(table);
      ASSERT_EQ(dbase::go_record(2), 0);
      ASSERT_EQ(dbase::mark_deleted(), 0);
    }
  });
  const std::string ranges = "--accounts 0-999 --periods 0-99 ";
  for (const auto& c : kReports) {
    SCOPED_TRACE(std::string("report ") + c.report);
    const ToolRun sound = run_report_tool(ranges + "books " + c.report);
    EXPECT_EQ(sound.status, 0);
    EXPECT_EQ(sound.err, "");
    const ToolRun without = run_report_tool(ranges + "without " + c.report);
    EXPECT_EQ(without.status, 0);
    EXPECT_EQ(without.err, "");
    EXPECT_NE(after_the_time(sound.out), after_the_time(without.out)) << "the item and name left out do not show";
    const ToolRun marked = run_report_tool(ranges + "marked " + c.report);
    EXPECT_EQ(marked.status, 0);
    EXPECT_EQ(marked.err, "");
    const ToolRun behind = run_report_tool(ranges + "behind " + c.report);
    EXPECT_EQ(behind.status, 4);
    std::string said;
    for (const std::string& index : c.walked) said += line(index);
    EXPECT_EQ(behind.err, said);
    EXPECT_EQ(after_the_time(behind.out), after_the_time(without.out));
  }
}

TEST_F(ReportTool, AStandardOutputThatCannotBeWrittenIsStatusOne) {
  const ToolRun r = run_report_tool("books 8", "/dev/full");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot write standard output: No space left on device"), std::string::npos) << r.err;
}

}  // namespace
