// varnholt-setup, run as a user runs it, and the ledgers it makes read back through the
// library and through python3-dbf.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "dbase/dbase.h"
#include "ledger/ledger.h"
#include "tests/dbase/scratch_dir.h"

namespace {

// Runs the command through the shell, waits for it to end and gives back its output with the exit
// status as the last piece, as in "...\n[exit 0]", so that one string comparison covers both.
// Standard error is merged into standard output, so the tests see the two in the order they were
// written.
std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return "cannot run";
  // fgets hands over at most 511 characters at a time; a longer line arrives in pieces that the
  // loop joins again.
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  const int status = pclose(p);
  return out + "[exit " + std::to_string(WEXITSTATUS(status)) + "]";
}

const std::string kSetup = std::string(VARNHOLT_BINARY_DIR) + "/tools/varnholt-setup";

// Runs varnholt-setup with args in a child whose files may grow to at most `limit` bytes
// (RLIMIT_FSIZE: a write past it fails, as on a full disk). Its output, then "[exit N]", or
// "[signal N]" when a signal ended it.
std::string run_with_file_limit(const std::vector<std::string>& args, long limit) {
  // The child writes to out[1] and the parent reads from out[0].
  int out[2];
  if (pipe(out) != 0) return "cannot run";
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(out[1], STDERR_FILENO);
    close(out[0]);
    struct rlimit r;
    // The hard limit is lowered with the soft one, and the limit stays in force across execv, so
    // it binds the tool itself.
    r.rlim_cur = r.rlim_max = static_cast<rlim_t>(limit);
    // 99 and 98 mark a child that never became the tool. _exit is used so that the copy of the
    // test process does not flush gtest's buffers or run its exit handlers.
    if (setrlimit(RLIMIT_FSIZE, &r) != 0) _exit(99);
    // execv wants argv[0] first and a null pointer last. The pointers lead into kSetup and args,
    // which outlive the call.
    std::vector<char*> argv{const_cast<char*>(kSetup.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(kSetup.c_str(), argv.data());
    _exit(98);
  }
  // The parent must give up its own copy of the writing end, or read would never report the end of
  // the output and the loop below would hang.
  close(out[1]);
  std::string text;
  char buf[512];
  // The pipe is drained before waitpid: a child blocked on a full pipe would never end if it were
  // waited for first.
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // By default the system ends a process that writes past the limit with SIGXFSZ. The tests expect
  // [exit 1], so they also hold the tool to meeting the failed write and reporting it.
  if (WIFSIGNALED(status)) return text + "[signal " + std::to_string(WTERMSIG(status)) + "]";
  return text + "[exit " + std::to_string(WEXITSTATUS(status)) + "]";
}

class SetupTest : public ::testing::Test {
 protected:
  // Collects the error codes the library raises, so a test can show with codes.empty() that an
  // opening went without errors. The handler holds this fixture's address and must be taken away
  // before the fixture goes.
  void SetUp() override {
    dbase::set_error_handler([this](int code, const std::vector<std::string>&) { codes.push_back(code); });
  }
  // Closes the ledger while the handler is still in place. This also runs after tests that opened
  // no ledger or have closed it already.
  void TearDown() override {
    ledger::close_ledger();
    dbase::set_error_handler(nullptr);
  }
  // Gives "ok" or the library's reason, so that a failed comparison prints what is wrong with the
  // index. It leaves the given table selected.
  std::string check_table(int table) {
    dbase::select_table(table);
    std::string why;
    return dbase::check_indexes(&why) == 0 ? "ok" : why;
  }
  // The tests use bare relative names and one counts the entries of ".", so they rely on starting
  // in an empty folder of their own.
  testing_support::ScratchDir dir;
  std::vector<int> codes;
};

TEST_F(SetupTest, EmptyLedgerHasTheOptionsRecordAndEmptyTables) {
  ASSERT_EQ(run(kSetup + " books"),
            "varnholt-setup: made a new ledger in books: three tables, their eight indexes and the options record\n"
            "[exit 0]");
  // open_ledger takes no folder and opens the files in the working directory.
  ASSERT_EQ(chdir("books"), 0);
  ledger::open_ledger();
  EXPECT_TRUE(codes.empty());
  // A fresh opening must leave the names table selected with NAM3, and the cash book with CBA2 as
  // its index.
  EXPECT_EQ(dbase::selected_table(), ledger::NAMES1);
  EXPECT_EQ(dbase::selected_index(), ledger::NAM3);
  dbase::select_table(ledger::CASHB1);
  EXPECT_EQ(dbase::selected_index(), ledger::CBA2);
  EXPECT_EQ(dbase::record_count(), 0);
  dbase::select_table(ledger::OPTION1);
  EXPECT_EQ(dbase::record_count(), 1);
  // Moves to the options record by its key, 1; the field texts below are read from the record
  // found here.
  ASSERT_EQ(dbase::seek_number(1), dbase::kMoved);
  // The texts are compared at full field width, leading blanks included: 0 in a field three wide
  // is "  0", and a rate of 5 in one five wide is " 5.00".
  const std::pair<dbase::FieldHandle, const char*> expected[] = {
      {ledger::OPTION, "1"},    {ledger::PAGE, "23"},      {ledger::PAUSE, "0"},     {ledger::REPTYPE, "0"},
      {ledger::FROM_ACC, "  0"}, {ledger::TO_ACC, "999"},  {ledger::FROM_PER, " 1"}, {ledger::TO_PER, "12"},
      {ledger::VAT1, "20.00"},  {ledger::VAT2, " 0.00"},   {ledger::VAT3, " 5.00"},  {ledger::VAT4, " 0.00"},
      {ledger::VAT5, "20.00"},  {ledger::VAT6, " 0.00"},   {ledger::VAT7, " 5.00"},  {ledger::VAT8, " 0.00"},
      {ledger::VAT9, " 0.00"},
  };
  for (const auto& [field, text] : expected) EXPECT_STREQ(dbase::field_text(field), text);
  // This comes last because check_table changes the selected table.
  for (int t : {ledger::OPTION1, ledger::CASHB1, ledger::NAMES1}) EXPECT_EQ(check_table(t), "ok");
}

// One index file in the way is enough to refuse the whole set-up. The count of one entry shows
// that the clash is found before a first file is made.
TEST_F(SetupTest, NeverOverwritesAnExistingFile) {
  std::filesystem::create_directory("books");
  std::ofstream("books/CBA4.NDX") << "mine";
  EXPECT_EQ(run(kSetup + " books"), "varnholt-setup: books/CBA4.NDX already exists; nothing was changed\n[exit 2]");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("books"), {}), 1);
  std::ifstream in("books/CBA4.NDX");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "mine");
}

// Arguments it cannot take: the problem on one line, then the usage; nothing is made.
TEST_F(SetupTest, RefusesWhatItCannotTakeNamingTheProblem) {
  // The usage text is taken from the tool itself, so the cases below need no change when its
  // wording does.
  const std::string usage = run(kSetup + " --help");
  ASSERT_EQ(usage.rfind("usage: varnholt-setup", 0), 0u);
  // "[exit 0]" is eight characters; the same eight are cut off below and replaced by "[exit 2]".
  ASSERT_EQ(usage.substr(usage.size() - 8), "[exit 0]");
  // The arguments pass through the shell, hence the quotes around ' 5' and ''. The counts cover a
  // number too big for 64 bits, one just above the maximum, a sign, an exponent, trailing letters,
  // a leading blank and nothing at all.
  const std::pair<const char*, const char*> cases[] = {
      {"--items 99999999999999999999 x", "--items takes a whole number from 0 to 10000000, not \"99999999999999999999\""},
      {"--items 10000001 x", "--items takes a whole number from 0 to 10000000, not \"10000001\""},
      {"--items -3 x", "--items takes a whole number from 0 to 10000000, not \"-3\""},
      {"--items 1e5 x", "--items takes a whole number from 0 to 10000000, not \"1e5\""},
      {"--items 12abc x", "--items takes a whole number from 0 to 10000000, not \"12abc\""},
      {"--items ' 5' x", "--items takes a whole number from 0 to 10000000, not \" 5\""},
      {"--items '' x", "--items takes a whole number from 0 to 10000000, not \"\""},
      {"x --items", "--items needs a number of items"},
      {"--bogus x", "unknown option --bogus"},
      {"x -d", "unknown option -d"},
      {"", "no folder given"},
      {"--demo", "no folder given"},
      {"x y", "one folder only, not both x and y"},
      {"''", "the folder name is empty"},
  };
  for (const auto& [args, problem] : cases) {
    // A count read without its bounds would write until the disk is full: not for long here.
    EXPECT_EQ(run("timeout 20 " + kSetup + " " + args),
              "varnholt-setup: " + std::string(problem) + "\n" + usage.substr(0, usage.size() - 8) + "[exit 2]")
        << args;
    EXPECT_FALSE(std::filesystem::exists("x")) << args;
  }
  // Catches a folder made under another name than x, such as y.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 0);
}

TEST_F(SetupTest, DemoLedgerIsConsistentAndReadsInPythonDbf) {
  const std::string said = run(kSetup + " --demo demo");
  // rfind with position 0 matches only at the start, so this is a test for a prefix; the item
  // count that follows is checked below.
  ASSERT_EQ(said.rfind("varnholt-setup: made a new ledger in demo: three tables, their eight indexes and the "
                       "options record, with a demo year of ", 0), 0u) << said;
  ASSERT_EQ(chdir("demo"), 0);
  ledger::open_ledger();
  ASSERT_TRUE(codes.empty());
  for (int t : {ledger::OPTION1, ledger::CASHB1, ledger::NAMES1}) EXPECT_EQ(check_table(t), "ok");

  // A believable year: twelve periods, VAT codes 0, 1 and 5, two cash books, most reconciled.
  dbase::select_table(ledger::CASHB1);
  const long items = dbase::record_count();
  // The number the tool claims must be the number of records in the table.
  EXPECT_EQ(said.substr(said.find("year of ")), "year of " + std::to_string(items) + " items\n[exit 0]");
  EXPECT_GT(items, 200);
  EXPECT_LT(items, 1000);
  std::set<long> periods, codes_seen, books;
  long reconciled = 0;
  // Walks the cash book from top to end, gathering the distinct values; the moves' results are
  // dropped because at_eof ends the loop.
  for ((void)dbase::go_top(); !dbase::at_eof(); (void)dbase::skip(1)) {
    periods.insert(dbase::field_integer(ledger::PERIOD));
    codes_seen.insert(dbase::field_integer(ledger::VAT_CODE));
    books.insert(dbase::field_integer(ledger::CB_NO));
    reconciled += dbase::field_integer(ledger::BANK_REC) != 0;
  }
  EXPECT_EQ(periods.size(), 12u);
  EXPECT_EQ(codes_seen, (std::set<long>{0, 1, 5}));
  EXPECT_EQ(books, (std::set<long>{1, 2}));
  // With 400 items, for example, more than 300 and fewer than 400 must be reconciled.
  EXPECT_GT(reconciled, items * 3 / 4);
  EXPECT_LT(reconciled, items);
  dbase::select_table(ledger::NAMES1);
  EXPECT_GE(dbase::record_count(), 15);
  // The ledger is closed before another process reads its tables.
  ledger::close_ledger();

  // The checks above have already run by now; only the comparison with python3-dbf is skipped.
  if (system("/usr/bin/python3 -c 'import dbf' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3-dbf missing";
  // The \n become real line breaks inside the shell's double quotes, which the Python loop needs
  // for its indented body. For each table it prints the name, the records and the fields.
  const std::string counts = run(
      "/usr/bin/python3 -c \"import dbf\nfor n in ('OPTION1','CASHB1','NAMES1'):\n"
      "    t = dbf.Table(n + '.DBF'); t.open(dbf.READ_ONLY); print(n, len(t), len(t.field_names))\"");
  EXPECT_EQ(counts, "OPTION1 1 18\nCASHB1 " + std::to_string(items) + " 12\nNAMES1 17 3\n[exit 0]");
}

TEST_F(SetupTest, GeneratedItemsAreIndexed) {
  ASSERT_EQ(run(kSetup + " --items 5000 big"),
            "varnholt-setup: made a new ledger in big: three tables, their eight indexes and the options record, "
            "with 5000 generated items\n[exit 0]");
  ASSERT_EQ(chdir("big"), 0);
  ledger::open_ledger();
  ASSERT_TRUE(codes.empty());
  dbase::select_table(ledger::CASHB1);
  EXPECT_EQ(dbase::record_count(), 5000);
  EXPECT_EQ(check_table(ledger::CASHB1), "ok");
}

// A set-up that runs out of room part way (in making the files, in the demo year's appends,
// in the generated items) says so and takes back every file it made, and the folder when it
// made that, so that it can simply be run again.
TEST_F(SetupTest, ASetUpThatFailsPartWayRemovesWhatItMade) {
  // The limit holds for each file on its own, not for their sum. 8 << 10 is 8192 bytes and 64 <<
  // 10 is 65536, room enough to make the empty files, so that the failure comes later, as records
  // are added.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    long limit;
    bool folder_there;  // the folder exists before, with a file of the user's in it
  } cases[] = {
      {"an index file", {"books"}, 600, false},
      {"the demo year", {"--demo", "books"}, 8 << 10, false},
      {"the generated items", {"--items", "5000", "books"}, 64 << 10, false},
      {"the demo year, in a folder of the user's", {"--demo", "books"}, 8 << 10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With a folder that was there before, the clean-up may remove only the tool's own files and
    // must leave the folder standing.
    if (c.folder_there) {
      std::filesystem::create_directory("books");
      std::ofstream("books/notes.txt") << "mine";
    }
    const std::string out = run_with_file_limit(c.args, c.limit);
    EXPECT_NE(out.find("varnholt-setup: Error Number:    160\n"), std::string::npos) << out;
    EXPECT_NE(out.find("varnholt-setup: the ledger in books could not be made; the files made so far were removed\n[exit 1]"),
              std::string::npos)
        << out;
    if (c.folder_there) {
      std::vector<std::string> left;
      for (const auto& e : std::filesystem::directory_iterator("books")) left.push_back(e.path().filename());
      EXPECT_EQ(left, std::vector<std::string>{"notes.txt"});
    } else {
      EXPECT_FALSE(std::filesystem::exists("books"));
    }
    std::vector<std::string> again = c.args;
    // The empty word stands where a program name would; the loop below starts at 1 and skips it,
    // giving for example " --demo books" after kSetup.
    again.insert(again.begin(), "");
    std::string command = kSetup;
    for (std::size_t i = 1; i < again.size(); ++i) command += " " + again[i];
    // This run has no limit, since that was set only in the child. It succeeds only if no ledger
    // file was left behind, and a foreign notes.txt must not count as a clash.
    EXPECT_EQ(run(command).rfind("varnholt-setup: made a new ledger in books", 0), 0u) << "run again";
    // Each case needs to start without the folder.
    std::filesystem::remove_all("books");
  }
}

// make run's demo ledger: made when there is none, used when whole, and when only part of it
// is there the first missing file is named with the way to start afresh, and nothing changes.
TEST_F(SetupTest, MakeRunMakesTheDemoLedgerOrNamesTheFileMissing) {
  const std::string script = std::string(VARNHOLT_SOURCE_DIR) + "/scripts/demo-ledger " + kSetup + " demo";
  const std::string made = run(script);
  EXPECT_EQ(made.rfind("varnholt-setup: made a new ledger in demo", 0), 0u) << made;
  EXPECT_EQ(made.substr(made.size() - 8), "[exit 0]");
  EXPECT_EQ(run(script), "[exit 0]") << "a whole ledger is used as it is";
  std::filesystem::rename("demo/CBA2.NDX", "demo/cba2.ndx");
  EXPECT_EQ(run(script), "[exit 0]") << "file names are matched without regard to case";
  // Two files are removed, but the script must name only the first, CBA4.NDX.
  std::filesystem::remove("demo/CBA4.NDX");
  std::filesystem::remove("demo/NAM1.NDX");
  EXPECT_EQ(run(script),
            "make run: demo/CBA4.NDX is missing, so the demo ledger in demo is incomplete.\n"
            "make run: to start afresh with a new demo ledger, remove the folder (rm -r demo) and make run again.\n"
            "[exit 1]");
  // Eleven ledger files and AUDIT.LOG make twelve, less the two removed is ten: the script neither
  // replaced nor deleted a file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("demo"), {}), 10) << "nine and AUDIT.LOG";
  std::filesystem::remove_all("demo");
  std::filesystem::create_directory("demo");  // an empty folder: the demo is made in it
  EXPECT_EQ(run(script).rfind("varnholt-setup: made a new ledger in demo", 0), 0u);
}

}  // namespace
