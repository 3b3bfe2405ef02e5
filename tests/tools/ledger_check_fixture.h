// The damaged ledgers of varnholt-setup --check and --repair, run as a user runs them: each
// case damages a copy of the demo ledger and states the verdict line --check must give each
// file named (every other file is "ok..."), the exit status of --check, then of --repair, the
// verdicts --repair gives, whether --check passes afterwards, and what --repair may write. The
// test itself (LedgerCheck.GivesEachFileItsVerdict...) is in ledger_check_test.cpp; each file
// of cases instantiates it with its own table.
//
// Permissions mean nothing to root, so as root every command runs as nobody (setpriv) on a
// folder given to nobody: a read-only file is then read-only to the tools too.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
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

namespace ledger_check {

namespace fs = std::filesystem;

inline const std::string kSetup = std::string(VARNHOLT_BINARY_DIR) + "/tools/varnholt-setup";
inline const std::string kReport = std::string(VARNHOLT_BINARY_DIR) + "/tools/varnholt-report";
constexpr uid_t kNobody = 65534;

struct Ran {
  std::string out;
  int status = -1;
};

// Runs the tool (kSetup unless told) with args (as nobody, when we are root).
inline Ran setup(const std::string& args, const std::string& tool = kSetup) {
  const std::string prefix = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups -- " : "";
  Ran r;
  FILE* p = popen((prefix + tool + " " + args + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) r.out += buf;
  const int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline void overwrite(const std::string& path, long offset, const std::string& bytes) {
  std::string all = read_file(path);
  all.replace(static_cast<std::size_t>(offset), bytes.size(), bytes);
  write_file(path, all);
}

// n as `bytes` bytes, little-endian.
inline std::string little_endian(long n, int bytes) {
  std::string b(static_cast<std::size_t>(bytes), '\0');
  for (int i = 0; i < bytes; ++i) b[i] = static_cast<char>(n >> (8 * i));
  return b;
}

// The file and its verdict, from the line "CBA3.NDX     missing" (a name longer than the
// column, "CASHB1.DBF.sheet.new left over: ...", is followed by one blank).
inline std::map<std::string, std::string> verdicts(const std::string& out) {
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

inline const char* const kFiles[] = {"OPTION1.DBF", "OPT1.NDX", "CASHB1.DBF", "CBA2.NDX", "CBA3.NDX", "CBA4.NDX",
                                     "CBA5.NDX", "NAMES1.DBF", "NAM1.NDX", "NAM2.NDX", "NAM3.NDX"};
inline const char* const kTables[] = {"OPTION1.DBF", "CASHB1.DBF", "NAMES1.DBF"};
constexpr long kCashHeader = 32 + 12 * 32 + 1;  // CASHB1's header length
constexpr int kCashRecord = 72;
constexpr long kNamesHeader = 32 + 3 * 32 + 1;  // NAMES1's
constexpr int kNameRecord = 21;

// One damaged ledger: what is done to the demo ledger in "books", the verdicts --check must
// give the files named (every other file is "ok..."), and what --repair must leave.
struct Damage {
  const char* name;
  std::function<void()> apply;
  std::map<std::string, std::string> expected;  // a verdict ending in "..." is a prefix
  int check_status;
  int repair_status;
  bool sound_after_repair;  // --check passes after --repair
  std::map<std::string, std::string> repaired = {};  // verdicts --repair must give, as expected
  // The table whose header --repair makes count the records (as in expected, "{items}"): the
  // one write --repair may make to it, the count and the date of bytes 1 to 7.
  const char* recounted = nullptr;
  const char* recount = nullptr;
  // Whole records of CASHB1 past its count that --repair's opening cuts off (a flush cut short).
  int cut = 0;
};

inline void PrintTo(const Damage& d, std::ostream* out) { *out << d.name; }

inline bool verdict_matches(const std::string& got, const std::string& want) {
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

  // The counts of the demo ledger, written into expected verdicts as {items}, {items-1},
  // {items+1}, {names}, {names-1}.
  static std::string fill(std::string text) {
    const std::pair<std::string, long> counts[] = {{"{items}", items_},     {"{items+1}", items_ + 1},
                                                   {"{items-1}", items_ - 1}, {"{names}", names_},
                                                   {"{names-1}", names_ - 1}};
    for (const auto& [mark, n] : counts)
      for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
        text.replace(at, mark.size(), std::to_string(n));
    return text;
  }
  static long items() { return items_; }
  static long names() { return names_; }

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

  static std::map<std::string, std::string> files(const char* const* names, std::size_t n) {
    std::map<std::string, std::string> bytes;
    for (std::size_t i = 0; i < n; ++i) bytes[names[i]] = read_file("books/" + std::string(names[i]));
    return bytes;
  }
  static std::map<std::string, std::string> tables() { return files(kTables, std::size(kTables)); }
  static std::map<std::string, std::string> all_files() { return files(kFiles, std::size(kFiles)); }

  testing_support::ScratchDir dir_;
  inline static testing_support::ScratchDir* template_dir_ = nullptr;
  inline static long items_ = 0, names_ = 0;
};

// Adds an item through the table library, every index taking it.
inline void add_item() {
  dbase::set_error_handler([](int, const std::vector<std::string>&) {});
  ledger::open_ledger();
  dbase::select_table(ledger::CASHB1);
  (void)dbase::go_record(0);
  (void)dbase::write_field(ledger::CASHREF2, "NEW1");
  (void)dbase::write_field(ledger::CB_NO, 1.0);
  (void)dbase::append();
  ledger::close_ledger();
  dbase::set_error_handler(nullptr);
}

// Adds an item, then puts index back as it was: the index lacks the new item.
inline void add_item_behind_an_index(const char* index) {
  const std::string saved = read_file(index);
  add_item();
  write_file(index, saved);
}

inline void set_count(const char* table, long count) { overwrite(table, 4, little_endian(count, 4)); }

inline long count_of(const char* table) {
  const std::string bytes = read_file(table);
  long n = 0;
  for (int i = 3; i >= 0; --i) n = n * 256 + static_cast<unsigned char>(bytes[4 + i]);
  return n;
}

}  // namespace ledger_check
