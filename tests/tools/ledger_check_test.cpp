// varnholt-setup --check and --repair, run as a user runs them, on a table of damaged ledgers:
// the verdict line of every file and the exit status of --check; then --repair of the same
// ledger, its exit status, --check afterwards, and the tables byte for byte as they were.
//
// Permissions mean nothing to root, so as root every command runs as nobody (setpriv) on a
// folder given to nobody: a read-only file is then read-only to the tools too.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dbase/dbase.h"
#include "ledger/ledger.h"
#include "tests/dbase/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string kSetup = std::string(VARNHOLT_BINARY_DIR) + "/tools/varnholt-setup";
constexpr uid_t kNobody = 65534;

struct Ran {
  std::string out;
  int status = -1;
};

// Runs varnholt-setup with args (as nobody, when we are root).
Ran setup(const std::string& args) {
  const std::string prefix = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups -- " : "";
  Ran r;
  FILE* p = popen((prefix + kSetup + " " + args + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) r.out += buf;
  const int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void overwrite(const std::string& path, long offset, const std::string& bytes) {
  std::string all = read_file(path);
  all.replace(static_cast<std::size_t>(offset), bytes.size(), bytes);
  write_file(path, all);
}

// The file and its verdict, from the line "CBA3.NDX     missing" (a name longer than the
// column, "CASHB1.DBF.sheet.new left over: ...", is followed by one blank).
std::map<std::string, std::string> verdicts(const std::string& out) {
  std::map<std::string, std::string> v;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos || line.find('.') > blank || line.find(':') < blank) continue;
    const std::size_t verdict = line.find_first_not_of(' ', blank);
    if (verdict != std::string::npos && (blank >= 12 || verdict == 13)) v[line.substr(0, blank)] = line.substr(verdict);
  }
  return v;
}

const char* const kFiles[] = {"OPTION1.DBF", "OPT1.NDX", "CASHB1.DBF", "CBA2.NDX", "CBA3.NDX", "CBA4.NDX",
                              "CBA5.NDX", "NAMES1.DBF", "NAM1.NDX", "NAM2.NDX", "NAM3.NDX"};
const char* const kTables[] = {"OPTION1.DBF", "CASHB1.DBF", "NAMES1.DBF"};
constexpr long kCashHeader = 32 + 12 * 32 + 1;  // CASHB1's header length
constexpr int kCashRecord = 72;

// One damaged ledger: what is done to the demo ledger in "books", the verdicts --check must
// give the files named (every other file is "ok..."), and what --repair must leave.
struct Damage {
  const char* name;
  std::function<void()> apply;
  std::map<std::string, std::string> expected;  // a verdict ending in "..." is a prefix
  int check_status;
  int repair_status;
  bool sound_after_repair;  // --check passes after --repair
};

bool verdict_matches(const std::string& got, const std::string& want) {
  if (want.size() > 3 && want.compare(want.size() - 3, 3, "...") == 0)
    return got.compare(0, want.size() - 3, want, 0, want.size() - 3) == 0;
  return got == want;
}

class LedgerCheck : public ::testing::TestWithParam<Damage> {
 public:
  static void SetUpTestSuite() {
    template_dir_ = new testing_support::ScratchDir;
    ASSERT_EQ(system((kSetup + " --demo " + template_dir_->file("books") + " >/dev/null 2>&1").c_str()), 0);
    dbase::set_error_handler([](int, const std::vector<std::string>&) {});
    ASSERT_EQ(chdir(template_dir_->file("books").c_str()), 0);
    ledger::open_ledger();
    dbase::select_table(ledger::CASHB1);
    items_ = dbase::record_count();
    dbase::select_table(ledger::NAMES1);
    names_ = dbase::record_count();
    ledger::close_ledger();
    dbase::set_error_handler(nullptr);
    ASSERT_EQ(chdir(template_dir_->path().c_str()), 0);
  }
  static void TearDownTestSuite() { delete template_dir_; }

  // The counts of the demo ledger, written into expected verdicts as {items}, {items+1},
  // {names}.
  static std::string fill(std::string text) {
    const std::pair<std::string, long> counts[] = {{"{items}", items_}, {"{items+1}", items_ + 1}, {"{names}", names_}};
    for (const auto& [mark, n] : counts)
      for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), std::to_string(n));
    return text;
  }
  static long items() { return items_; }

 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    fs::copy(template_dir_->file("books"), "books", fs::copy_options::recursive);
    ASSERT_EQ(chdir("books"), 0);
    GetParam().apply();
    ASSERT_EQ(chdir(".."), 0);
    if (geteuid() == 0) give_to_nobody();
  }

  void give_to_nobody() {
    ASSERT_EQ(chown(dir_.path().c_str(), kNobody, kNobody), 0);
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path()))
      ASSERT_EQ(chown(entry.path().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chown(dir_.file("books").c_str(), kNobody, kNobody), 0);
  }

  std::map<std::string, std::string> tables() {
    std::map<std::string, std::string> bytes;
    for (const char* t : kTables) bytes[t] = read_file("books/" + std::string(t));
    return bytes;
  }

  testing_support::ScratchDir dir_;
  static testing_support::ScratchDir* template_dir_;
  static long items_, names_;
};

testing_support::ScratchDir* LedgerCheck::template_dir_ = nullptr;
long LedgerCheck::items_ = 0;
long LedgerCheck::names_ = 0;

TEST_P(LedgerCheck, GivesEachFileItsVerdictThenRepairMendsTheIndexesAndNoTable) {
  const Damage& d = GetParam();
  const std::map<std::string, std::string> before = tables();
  const Ran check = setup("--check books");
  EXPECT_EQ(check.status, d.check_status) << check.out;
  const std::map<std::string, std::string> got = verdicts(check.out);
  std::size_t lines = std::size(kFiles);  // and one for each work file the case leaves
  for (const auto& [file, verdict] : d.expected) lines += std::find(std::begin(kFiles), std::end(kFiles), file) == std::end(kFiles);
  ASSERT_EQ(got.size(), lines) << check.out;
  for (const auto& [file, verdict] : d.expected) {
    if (std::find(std::begin(kFiles), std::end(kFiles), file) == std::end(kFiles)) {
      EXPECT_TRUE(got.count(file) && verdict_matches(got.at(file), verdict)) << file << "\n" << check.out;
    }
  }
  for (const char* file : kFiles) {
    const auto want = d.expected.find(file);
    if (want == d.expected.end())
      EXPECT_EQ(got.at(file).substr(0, 4), "ok: ") << file << "\n" << check.out;
    else
      EXPECT_TRUE(verdict_matches(got.at(file), fill(want->second))) << file << ": " << got.at(file) << "\n"
                                                                      << "want: " << fill(want->second);
  }
  EXPECT_EQ(tables(), before) << "--check changed a table";

  const Ran repair = setup("--repair books");
  EXPECT_EQ(repair.status, d.repair_status) << repair.out;
  const std::map<std::string, std::string> after = tables();
  for (const char* t : kTables) {
    // A change cut short: the flag that says so (header byte 14) is the one byte repair clears.
    std::string was = before.at(t);
    if (std::string(d.name).find("ChangeCutShort") == 0 && std::string(t) == "CASHB1.DBF") was[14] = '\0';
    EXPECT_TRUE(after.at(t) == was) << t << " was changed by --repair";
  }
  const Ran again = setup("--check books");
  if (d.sound_after_repair)
    EXPECT_EQ(again.status, 0) << repair.out << "\n" << again.out;
  else
    EXPECT_EQ(again.status, d.check_status) << again.out;
  // Nothing but the ledger's files is left behind (and a posting's journal, which the next
  // start of the program finishes).
  for (const auto& entry : fs::directory_iterator("books")) {
    const std::string name = entry.path().filename();
    EXPECT_TRUE(std::find(std::begin(kFiles), std::end(kFiles), name) != std::end(kFiles) ||
                name == ledger::kPostingJournal)
        << name << " left behind\n" << repair.out;
  }
  for (const auto& [file, verdict] : d.expected) {
    if (verdict.rfind("left over", 0) == 0) {
      EXPECT_NE(repair.out.find(file + " removed: a work file"), std::string::npos) << repair.out;
    }
  }
}

void remove_file(const char* name) { fs::remove(name); }

void add_item_behind_an_index(const char* index) {
  const std::string saved = read_file(index);
  dbase::set_error_handler([](int, const std::vector<std::string>&) {});
  ledger::open_ledger();
  dbase::select_table(ledger::CASHB1);
  dbase::go_record(0);
  dbase::write_field(ledger::CASHREF2, "NEW1");
  dbase::write_field(ledger::CB_NO, 1.0);
  dbase::append();
  ledger::close_ledger();
  dbase::set_error_handler(nullptr);
  write_file(index, saved);
}

const Damage kDamages[] = {
    {"Sound", [] {}, {}, 0, 0, true},
    {"IndexRemoved", [] { remove_file("CBA3.NDX"); }, {{"CBA3.NDX", "missing"}}, 1, 0, true},
    {"IndexTruncated", [] { fs::resize_file("CBA2.NDX", 700); },
     {{"CBA2.NDX", "damaged: error 140, Reading from File"}}, 1, 0, true},
    {"IndexHeaderGarbage", [] { overwrite("NAM1.NDX", 12, std::string("\0\0", 2)); },
     {{"NAM1.NDX", "damaged: error 320, File is not an Index File"}}, 1, 0, true},
    {"IndexBlockGarbage", [] { overwrite("CBA2.NDX", 512, "\xff\xff\x01\x02"); },
     {{"CBA2.NDX", "damaged: block 1: its key count or pointers are out of range"}}, 1, 0, true},
    {"IndexOutOfDate", [] { add_item_behind_an_index("CBA4.NDX"); },
     {{"CASHB1.DBF", "ok: {items+1} records"}, {"CBA4.NDX", "damaged: {items} entries for {items+1} records"}}, 1, 0,
     true},
    {"IndexOfAnotherTable", [] { fs::copy_file("NAM2.NDX", "CBA3.NDX", fs::copy_options::overwrite_existing); },
     {{"CBA3.NDX", "damaged: its key expression does not fit its table (error 580, Unrecognized Value in Expression)"}},
     1, 0, true},
    {"IndexInAnotherOrder", [] { fs::copy_file("CBA2.NDX", "CBA3.NDX", fs::copy_options::overwrite_existing); },
     {{"CBA3.NDX", "damaged: its key is CASHREF2, which does not give the order of CB_NO"}}, 1, 0, true},
    {"IndexNamesAMissingField", [] { overwrite("NAM3.NDX", 24, "NOMINAL_XX"); },
     {{"NAM3.NDX", "damaged: its key expression does not fit its table (error 580, Unrecognized Value in Expression)"}},
     1, 0, true},
    {"GarbageInAKeyField", [] { overwrite("CASHB1.DBF", kCashHeader + 1 + 6, "x9"); },
     {{"CBA3.NDX", "damaged: the entry of record 1 does not hold its key"}}, 1, 0, true},
    {"IndexReadOnly", [] { fs::permissions("NAM2.NDX", fs::perms::owner_read | fs::perms::group_read); },
     {{"NAM2.NDX", "read-only: the program cannot open it for writing"}}, 1, 0, true},
    {"TableTruncated", [] { fs::resize_file("CASHB1.DBF", fs::file_size("CASHB1.DBF") - 100); },
     {{"CASHB1.DBF", "damaged: its header counts {items} records of 72 bytes, but the file holds only ..."},
      {"CBA2.NDX", "not checked: its table CASHB1.DBF cannot be checked"},
      {"CBA3.NDX", "not checked: its table CASHB1.DBF cannot be checked"},
      {"CBA4.NDX", "not checked: its table CASHB1.DBF cannot be checked"},
      {"CBA5.NDX", "not checked: its table CASHB1.DBF cannot be checked"}},
     1, 1, false},
    {"HeaderCountsTooFew", [] { overwrite("CASHB1.DBF", 4, std::string("\x05\0\0\0", 4)); },
     {{"CASHB1.DBF", "damaged: the file holds {items} records, but its header counts 5"},
      {"CBA2.NDX", "damaged: {items} entries for 5 records"},
      {"CBA3.NDX", "damaged: {items} entries for 5 records"},
      {"CBA4.NDX", "damaged: {items} entries for 5 records"},
      {"CBA5.NDX", "damaged: {items} entries for 5 records"}},
     1, 1, false},
    {"NotATable", [] { overwrite("NAMES1.DBF", 0, std::string("\0", 1)); },
     {{"NAMES1.DBF", "damaged: its header does not describe a table"},
      {"NAM1.NDX", "not checked: its table NAMES1.DBF cannot be checked"},
      {"NAM2.NDX", "not checked: its table NAMES1.DBF cannot be checked"},
      {"NAM3.NDX", "not checked: its table NAMES1.DBF cannot be checked"}},
     1, 1, false},
    {"TableMissing", [] { remove_file("OPTION1.DBF"); },
     {{"OPTION1.DBF", "missing"}, {"OPT1.NDX", "not checked: its table OPTION1.DBF cannot be checked"}}, 1, 1, false},
    {"TableReadOnly", [] { fs::permissions("OPTION1.DBF", fs::perms::owner_read | fs::perms::group_read); },
     {{"OPTION1.DBF", "read-only: the program cannot open it for writing"}}, 1, 1, false},
    {"PackCutShortBeforeItsCommit",
     [] {
       write_file("CASHB1.DBF.jnl", "varnholt pack journal 1\nfile\tCASHB1.DBF.pack\tCASHB1.DBF\n");
       write_file("CASHB1.DBF.pack", "half a table");
     },
     {{"CASHB1.DBF", "cut short: a pack of it was cut short before its commit; the next opening undoes it"},
      {"CBA2.NDX", "not checked: a pack of CASHB1.DBF was cut short"},
      {"CBA3.NDX", "not checked: a pack of CASHB1.DBF was cut short"},
      {"CBA4.NDX", "not checked: a pack of CASHB1.DBF was cut short"},
      {"CBA5.NDX", "not checked: a pack of CASHB1.DBF was cut short"}},
     1, 0, true},
    {"SheetPostingCutShort", [] { write_file("CASHB1.DBF.sheet", "VARNHOLT POSTING JOURNAL 1\n"); },
     {{"CASHB1.DBF", "cut short: the posting of an analysis sheet was cut short; the next start of varnholt finishes it"}},
     1, 0, false},
    {"WorkFilesLeft",
     [] {
       write_file("OPTION1.DBF.pack", "half a table");
       write_file("CBA4.NDX.tmp", "half an index");
       write_file("NAM2.NDX.tmp", "half an index");
       write_file(ledger::kPostingJournalDraft, "VARNHOLT POSTING JOURNAL 1\nCASHB1 3");
     },
     {{"OPTION1.DBF.pack", "left over: a work file of a copy of Varnholt that stopped before it finished; the next "
                           "start of varnholt or varnholt-setup --repair removes it"},
      {"CBA4.NDX.tmp", "left over: a work file of a copy of Varnholt that stopped before it finished; ..."},
      {"NAM2.NDX.tmp", "left over: a work file of a copy of Varnholt that stopped before it finished; ..."},
      {"CASHB1.DBF.sheet.new", "left over: a work file of a copy of Varnholt that stopped before it finished; ..."}},
     0, 0, true},
    {"ChangeCutShortIndexesSound", [] { overwrite("CASHB1.DBF", 14, "\x01"); },
     {{"CASHB1.DBF", "ok: {items} records; a change was cut short, and the next opening rebuilds its indexes"}}, 0, 0,
     true},
    {"ChangeCutShortIndexBehind",
     [] {
       add_item_behind_an_index("CBA5.NDX");
       overwrite("CASHB1.DBF", 14, "\x01");
     },
     {{"CASHB1.DBF", "ok: {items+1} records; a change was cut short, and the next opening rebuilds its indexes"},
      {"CBA5.NDX", "damaged: {items} entries for {items+1} records"}},
     1, 0, true},
};

INSTANTIATE_TEST_SUITE_P(Damages, LedgerCheck, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

TEST(LedgerCheckArguments, ANameThatIsNoFolderIsRefused) {
  testing_support::ScratchDir dir;
  for (const char* option : {"--check", "--repair"}) {
    const Ran r = setup(std::string(option) + " /nonexistent/books");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_EQ(r.out, "varnholt-setup: there is no folder /nonexistent/books\n");
  }
}

}  // namespace
