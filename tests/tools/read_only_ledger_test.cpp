// varnholt-report, varnholt-setup --check and varnholt-vat's reading runs on a ledger they may
// only read: its files and folder without write permission, or on a read-only file system.
// Each opens every file for reading only under shared locks: the report is byte for byte the
// writable ledger's; a writer holding the ledger still makes them say it is held (status 3);
// readers share it and still keep a writer out. What an opening that may write would mend (a pack or a change cut short)
// is said, and nothing is written.
//
// Permissions mean nothing to root, so as root the tools run as nobody (setpriv) on a folder
// nobody may read. The read-only file system is a library preloaded into the tools
// (read_only_fs/) that refuses every call that would write, for any user, and logs it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dbase/dbase.h"
#include "dbase/dbf_format.h"
#include "ledger/ledger.h"
#include "tests/dbase/faulty_fs.h"
#include "tests/dbase/scratch_dir.h"
#include "tests/tools/tool_process.h"

namespace {

namespace fs = std::filesystem;
using namespace tool_process;

constexpr const char* kReports = "123456789T";

// The ways a ledger can be one that may only be read.
enum class ReadOnly { kPermissions, kFileSystem };

const char* name_of(ReadOnly way) {
  return way == ReadOnly::kPermissions ? "without write permission" : "on a read-only file system";
}

// Each line of the read-only file system's log that is an attempt to write (not a question
// whether a file may be written).
std::string writes_tried(const std::string& log) {
  std::istringstream lines(log);
  std::string tried;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("access ", 0) != 0) tried += line + "\n";
  return tried;
}

class ReadOnlyLedger : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(std::system((kSetup + " --demo books >/dev/null 2>&1").c_str()), 0);
    dbase::set_error_handler([](int, const std::vector<std::string>&) {});
    dbase::set_notice_handler([](const std::vector<std::string>&) {});
  }
  void TearDown() override {
    make_writable();
    dbase::set_error_handler(nullptr);
    dbase::set_notice_handler(nullptr);
  }

  // The tool's run (args after its path) on a ledger that may only be read in that way.
  Ran run_read_only(ReadOnly way, std::vector<std::string> argv) {
    Start start;
    if (way == ReadOnly::kFileSystem) {
      start.env = {{"LD_PRELOAD", VARNHOLT_READ_ONLY_FS}, {"VARNHOLT_READ_ONLY_LOG", dir_.file("read-only.log")}};
    } else if (geteuid() == 0) {
      argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
    }
    start.argv = std::move(argv);
    return run(start);
  }
  // Takes write permission away from the ledger's files and folder (the scratch folder above
  // it is opened to others, for nobody to reach the ledger).
  void make_read_only() {
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    for (const auto& entry : fs::directory_iterator("books"))
      fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions("books", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  }
  void make_writable() {
    std::error_code ec;
    fs::permissions("books", fs::perms::owner_all, fs::perm_options::add, ec);
    for (const auto& entry : fs::directory_iterator("books", ec))
      fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ec);
  }
  // Works on the ledger in this process, from its folder, through the table library.
  template <typename F>
  void in_ledger(F work) {
    ASSERT_EQ(chdir("books"), 0);
    ledger::open_ledger();
    work();
    ledger::close_ledger();
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  }
  void set_change_flag(const std::string& table) {
    std::fstream f("books/" + table, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(dbase::dbf::kChangeFlag);
    f.put('\1');
  }
  std::string report(const char* key) {
    const Ran r = run({kReport, "books", key});
    EXPECT_EQ(r.status, 0) << r.err;
    return without_clock(r.out);
  }

  testing_support::ScratchDir dir_;
};

TEST_F(ReadOnlyLedger, EveryReportIsByteForByteTheWritableLedgersAndNothingIsTried) {
  std::vector<std::string> writable;
  for (const char* key = kReports; *key; ++key) writable.push_back(report(std::string(1, *key).c_str()));
  const auto before = folder_contents("books");
  make_read_only();
  for (ReadOnly way : {ReadOnly::kPermissions, ReadOnly::kFileSystem}) {
    SCOPED_TRACE(name_of(way));
    for (const char* key = kReports; *key; ++key) {
      SCOPED_TRACE(std::string("report ") + *key);
      const Ran r = run_read_only(way, {kReport, "books", std::string(1, *key)});
      EXPECT_FALSE(r.hung);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(without_clock(r.out), writable[key - kReports]);
    }
    // The check reads every file too, and finds each read-only, as the program would.
    const Ran check = run_read_only(way, {kSetup, "--check", "books"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.err, "");
    for (int f = 0; f < ledger::kLedgerFiles; ++f) {
      const std::string file = ledger::ledger_file_names()[f];
      EXPECT_NE(check.out.find(file + std::string(12 - file.size() + 1, ' ') + "read-only: "), std::string::npos)
          << file << " in\n" << check.out;
    }
  }
  const std::string log = slurp("read-only.log");
  EXPECT_NE(log.find("access books/"), std::string::npos) << "the read-only file system was not in place";
  EXPECT_EQ(writes_tried(log), "");
  make_writable();
  EXPECT_EQ(changed_files(before, folder_contents("books")), "");
}

// varnholt-vat's reading runs (a return shown, --json, --list) read the ledger and VATRET.DBF
// as the report reads the ledger: the same output as on the writable ledger, nothing tried.
// --file and --unlock, which write, fail there and change nothing.
TEST_F(ReadOnlyLedger, TheVatToolReadsFiledReturnsAndItsWritingRunsChangeNothing) {
  const std::string vat = std::string(VARNHOLT_BINARY_DIR) + "/tools/varnholt-vat";
  const Ran filed = run(std::vector<std::string>{vat, "books", "--periods", "1-3", "--file", "--period-key", "26A1"});
  ASSERT_EQ(filed.status, 0) << filed.err;
  const std::vector<std::vector<std::string>> reading = {
      {vat, "books", "--periods", "4-6"},
      {vat, "books", "--periods", "1-3", "--json", "--exceptions"},
      {vat, "books", "--list"},
      {vat, "books", "--list", "--json"}};
  std::vector<std::string> writable;
  for (const auto& argv : reading) {
    const Ran r = run(argv);
    EXPECT_EQ(r.status, 0) << r.err;
    writable.push_back(without_clock(r.out));
  }
  ASSERT_NE(writable[2].find("periods  1 to  3"), std::string::npos) << writable[2];
  const auto before = folder_contents("books");
  make_read_only();
  for (ReadOnly way : {ReadOnly::kPermissions, ReadOnly::kFileSystem}) {
    SCOPED_TRACE(name_of(way));
    for (std::size_t i = 0; i < reading.size(); ++i) {
      SCOPED_TRACE(reading[i][2]);
      const Ran r = run_read_only(way, reading[i]);
      EXPECT_FALSE(r.hung);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(without_clock(r.out), writable[i]);
    }
  }
  EXPECT_EQ(slurp("read-only.log"), "");  // no write tried, nor asked whether one may be
  for (ReadOnly way : {ReadOnly::kPermissions, ReadOnly::kFileSystem}) {
    SCOPED_TRACE(name_of(way));
    for (const std::vector<std::string>& argv : {std::vector<std::string>{vat, "books", "--periods", "4-6", "--file"},
                                                 std::vector<std::string>{vat, "books", "--unlock", "1-3"}}) {
      SCOPED_TRACE(argv[2]);
      const Ran r = run_read_only(way, argv);
      EXPECT_FALSE(r.hung);
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_NE(r.err, "");
    }
  }
  EXPECT_NE(writes_tried(slurp("read-only.log")), "") << "the read-only file system was not in place";
  make_writable();
  EXPECT_EQ(changed_files(before, folder_contents("books")), "");
}

TEST_F(ReadOnlyLedger, AWriterHoldingTheLedgerMakesTheReportAndTheCheckSaySo) {
  const auto before = folder_contents("books");
  {
    TableLocks writer("books", false);
    ASSERT_TRUE(writer.held());
    const Ran report = run({kReport, "books", "T"});
    EXPECT_EQ(report.status, 3);
    EXPECT_EQ(report.out, "");
    EXPECT_EQ(report.err,
              "varnholt-report: OPTION1.DBF is held by another copy of Varnholt; nothing was written (--wait waits for "
              "it)\n");
    const Ran check = run({kSetup, "--check", "books"});
    EXPECT_EQ(check.status, 3);
    EXPECT_NE(check.out.find("is in use by another copy of Varnholt"), std::string::npos) << check.out;
  }
  EXPECT_EQ(changed_files(before, folder_contents("books")), "");
}

TEST_F(ReadOnlyLedger, ReadersShareItAndKeepAWriterOut) {
  const std::string alone = report("T");
  const auto before = folder_contents("books");
  {
    TableLocks reader("books", true);
    ASSERT_TRUE(reader.held());
    const Ran report = run({kReport, "books", "T"});
    EXPECT_EQ(report.status, 0) << report.err;
    EXPECT_EQ(without_clock(report.out), alone);
    const Ran check = run({kSetup, "--check", "books"});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find("has no faults"), std::string::npos) << check.out;
    // --repair writes: it is kept out while a reader holds the ledger.
    const Ran repair = run({kSetup, "--repair", "books"});
    EXPECT_EQ(repair.status, 3);
    EXPECT_NE(repair.out.find("is in use by another copy of Varnholt; nothing was repaired"), std::string::npos)
        << repair.out;
  }
  EXPECT_EQ(changed_files(before, folder_contents("books")), "");
}

// A pack a crash cut short: the opening that may write finishes or undoes it; the report,
// which may not, names it, writes nothing and ends with status 1, until that has happened.
TEST_F(ReadOnlyLedger, APackCutShortIsNamedAndTheReportWaitsForAnOpeningThatMayWrite) {
  using varnholt_test::FaultyFileSystem;
  const struct {
    const char* name;
    unsigned ops;  // from the nth of these calls on, nothing reaches the disk
    long nth;
    const char* said;
  } kCases[] = {
      {"after its commit", FaultyFileSystem::kRename, 2, "A pack of CASHB1.DBF was cut short after its commit."},
      {"before its commit", FaultyFileSystem::kMutations, 3, "A pack of CASHB1.DBF was cut short before its commit."},
  };
  fs::copy("books", "demo");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove_all("books");
    fs::copy("demo", "books");
    in_ledger([&] {
      dbase::select_table(ledger::CASHB1);
      for (long record : {1, 2, 3}) {
        ASSERT_EQ(dbase::go_record(record), 0);
        ASSERT_EQ(dbase::mark_deleted(), 0);
      }
      FaultyFileSystem faulty;
      varnholt_test::ScopedFileSystem use(faulty);
      faulty.fail_from(c.ops, c.nth);
      (void)dbase::pack();  // cut short on purpose: the journal is looked for below
      ledger::close_ledger();  // as the process would have died: nothing more reaches the disk
    });
    ASSERT_TRUE(fs::exists("books/CASHB1.DBF.jnl"));
    const auto before = folder_contents("books");
    const Ran r = run({kReport, "books", "T"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(std::string("varnholt-report: ") + c.said + "\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("varnholt-report: Error Number:    120\nvarnholt-report: Opening File\nvarnholt-report: "
                         "CASHB1.DBF\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(changed_files(before, folder_contents("books")), "");
    EXPECT_EQ(run({kSetup, "--repair", "books"}).status, 0);
    EXPECT_FALSE(fs::exists("books/CASHB1.DBF.jnl"));
    const Ran after = run({kReport, "books", "T"});
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(after.err, "");
  }
}

// A change cut short (the change flag set): each index is checked against its table. When they
// agree the report is the same as without the flag, and says what it found; when one does not,
// it is named (330) and the report is not written. Either way the flag stays for the next
// opening that may write, which rebuilds the indexes.
TEST_F(ReadOnlyLedger, AChangeCutShortIsReportedWhenTheIndexesAgreeAndRefusedWhenOneDoesNot) {
  const std::string alone = report("3");
  set_change_flag("CASHB1.DBF");
  auto before = folder_contents("books");
  Ran r = run({kReport, "books", "3"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(without_clock(r.out), alone);
  EXPECT_EQ(r.err,
            "varnholt-report: A change of CASHB1.DBF was cut short, so its indexes may be out of step with it.\n"
            "varnholt-report: Opened to be read only, each is checked against the records and used only if it "
            "agrees.\n");
  EXPECT_EQ(changed_files(before, folder_contents("books")), "");

  // CBA4 as it was before one more item: the item is missing from it.
  const std::string old_index = slurp("books/CBA4.NDX");
  in_ledger([] {
    dbase::select_table(ledger::CASHB1);
    ASSERT_EQ(dbase::go_record(1), 0);
    ASSERT_EQ(dbase::go_record(0), 0);
    ASSERT_EQ(dbase::write_field(ledger::CASHREF2, std::string("X1")), 0);
    ASSERT_EQ(dbase::write_field_integer(ledger::NL_NO, 250), 0);
    ASSERT_EQ(dbase::append(), 0);
    ASSERT_EQ(dbase::flush(), 0);
  });
  std::ofstream("books/CBA4.NDX", std::ios::binary | std::ios::trunc) << old_index;
  set_change_flag("CASHB1.DBF");
  before = folder_contents("books");
  r = run({kReport, "books", "3"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("varnholt-report: Error Number:    330\nvarnholt-report: Index File is out of Date\n"
                       "varnholt-report: CBA4.NDX\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(changed_files(before, folder_contents("books")), "");
  // The program or --repair rebuilds it; then the report goes ahead without a word.
  EXPECT_EQ(run({kSetup, "--repair", "books"}).status, 0);
  r = run({kReport, "books", "3"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("X1"), std::string::npos);
}

// The work files a stopped copy left beside the tables (ledger::work_files_in) are removed only
// by an opening under the exclusive locks, which no other copy can share. The report's shared
// locks are not those: another reader may hold them too, so the report leaves every work file
// as it is, and the next opening that may write removes them.
TEST_F(ReadOnlyLedger, AReportLeavesTheWorkFilesOfAStoppedCopyForAnOpeningThatMayWrite) {
  const std::string alone = report("T");
  const std::string kWorkFiles[] = {"OPTION1.DBF.pack", "CBA4.NDX.tmp", "NAM2.NDX.tmp", ledger::kPostingJournalDraft};
  for (const std::string& name : kWorkFiles) std::ofstream("books/" + name, std::ios::binary) << "half a file";
  const auto before = folder_contents("books");
  for (const char* key : {"T", "9"}) {
    SCOPED_TRACE(std::string("report ") + key);
    const Ran r = run({kReport, "books", key});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    if (std::string(key) == "T") {
      EXPECT_EQ(without_clock(r.out), alone);
    }
  }
  EXPECT_EQ(changed_files(before, folder_contents("books")), "");
  in_ledger([] {});
  for (const std::string& name : kWorkFiles) EXPECT_FALSE(fs::exists("books/" + name)) << name;
}

}  // namespace
