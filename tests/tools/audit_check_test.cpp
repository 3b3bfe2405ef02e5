// The line of AUDIT.LOG in varnholt-setup --check and --repair, run as a user runs them: a sound
// log, a torn end (and --repair cutting it), a changed middle entry (which --repair cannot
// mend), a record whose stored bytes are not its newest entry's, an entry whose change a
// crash cut short, no log at all, a held ledger; and a backup that carries the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/audit_fixture.h"

namespace audit_test {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kCashHeader = 32 + 12 * 32 + 1, kCashRecord = 72;

// The line --check or --repair gave a file, without its name; "" when it gave none.
std::string line_of(const std::string& out, const std::string& file) {
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(file + " ", 0) == 0) return line.substr(line.find_first_not_of(' ', file.size()));
  return "";
}

// The last line: the summary.
std::string summary(const std::string& out) {
  const std::size_t end = out.find_last_not_of('\n');
  return out.substr(out.rfind('\n', end) + 1, end - out.rfind('\n', end));
}

void overwrite(const std::string& path, std::size_t at, const std::string& bytes) {
  std::string all = slurp(path);
  all.replace(at, bytes.size(), bytes);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << all;
}

class AuditCheck : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(make_ledger("books")); }
  testing_support::ScratchDir dir_;
};

const char* const kSound = "ok: 6 entries, whole and chained, and every record is as its newest entry left it";

TEST_F(AuditCheck, PassesASoundLogAndALedgerWithout) {
  Ran r = setup({"--check", "books"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(line_of(r.out, "AUDIT.LOG"), kSound);
  EXPECT_EQ(summary(r.out), "varnholt-setup: the ledger in books has no faults");
  r = setup({"--repair", "books"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(line_of(r.out, "AUDIT.LOG"), "ok: 6 entries, kept");
  EXPECT_EQ(summary(r.out), "varnholt-setup: every index of the ledger in books was sound; nothing was changed");

  fs::remove("books/AUDIT.LOG");
  r = setup({"--check", "books"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(line_of(r.out, "AUDIT.LOG"), "ok: no audit log; the next start of varnholt makes one");
  r = setup({"--repair", "books"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(fs::exists("books/AUDIT.LOG")) << "--repair made a log";
}

TEST_F(AuditCheck, FindsATornEndThatRepairCutsOff) {
  const std::string whole = slurp("books/AUDIT.LOG");
  std::ofstream("books/AUDIT.LOG", std::ios::binary | std::ios::app) << std::string("\x50\0\0\0CA", 6);
  Ran r = setup({"--check", "books"});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(line_of(r.out, "AUDIT.LOG"),
            "cut short: 6 entries, whole and chained, then 6 bytes of a write cut short; the next start of varnholt or "
            "varnholt-setup --repair cuts them off");
  EXPECT_EQ(summary(r.out),
            "varnholt-setup: 1 of the 12 files of the ledger in books has a fault; varnholt-setup --repair books cuts "
            "off the end of AUDIT.LOG that a write cut short");
  const auto tables = tool_process::folder_contents("books");
  r = setup({"--repair", "books"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(line_of(r.out, "AUDIT.LOG"), "mended: cut off the end that a write cut short; 6 entries kept");
  EXPECT_EQ(summary(r.out),
            "varnholt-setup: every index of the ledger in books was sound; no table or index was changed, and the end "
            "of AUDIT.LOG was cut off");
  EXPECT_EQ(slurp("books/AUDIT.LOG"), whole);
  EXPECT_EQ(tool_process::changed_files(tables, tool_process::folder_contents("books")), "AUDIT.LOG changed\n");
  r = setup({"--check", "books"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(line_of(r.out, "AUDIT.LOG"), kSound);
}

TEST_F(AuditCheck, NamesAChangedMiddleEntryWhichNoRepairMends) {
  std::string log = slurp("books/AUDIT.LOG");
  // Entry 3's name "Sales" as "Sal5s": its hash no longer holds.
  const std::size_t at = log.find("Sales");
  ASSERT_NE(at, std::string::npos);
  log[at + 3] = '5';
  std::ofstream("books/AUDIT.LOG", std::ios::binary | std::ios::trunc) << log;
  const auto before = tool_process::folder_contents("books");
  Ran r = setup({"--check", "books"});
  EXPECT_EQ(r.status, 1) << r.out;
  const std::string line = line_of(r.out, "AUDIT.LOG");
  EXPECT_EQ(line.rfind("damaged: entry 3 is not whole or not chained to the one before it (", 0), 0u) << line;
  EXPECT_NE(line.find("), so it and every later entry cannot be trusted"), std::string::npos) << line;
  EXPECT_NE(summary(r.out).find("a damaged AUDIT.LOG, or one that the tables no longer agree with, cannot be "
                                "repaired: restore the ledger from a backup"),
            std::string::npos)
      << r.out;
  r = setup({"--repair", "books"});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(line_of(r.out, "AUDIT.LOG").rfind("not repaired: entry 3 is not whole or not chained", 0), 0u) << r.out;
  EXPECT_NE(line_of(r.out, "AUDIT.LOG").find("; a damaged audit log cannot be repaired"), std::string::npos);
  EXPECT_EQ(tool_process::changed_files(before, tool_process::folder_contents("books")), "");
}

TEST_F(AuditCheck, NamesARecordNotAsItsNewestEntryLeftIt) {
  {
    Open o("books", kSecondDay, "varnholt entry 4");
    ASSERT_EQ(edit(ledger::CASHB1, 1, ledger::DETAILS, "Joinery"), 0);  // entry 7
  }
  // Written beside the library: a letter of DETAILS (no index's key) of items 1 and 2.
  overwrite("books/CASHB1.DBF", kCashHeader + 19, "j");
  overwrite("books/CASHB1.DBF", kCashHeader + kCashRecord + 19, "t");
  const Ran r = setup({"--check", "books"});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(line_of(r.out, "AUDIT.LOG"),
            "damaged: record 1 of CASHB1.DBF is not as entry 7 left it, and 1 other record differs: changed without the "
            "audit log, or the log is not this ledger's");
  EXPECT_EQ(line_of(r.out, "CASHB1.DBF"), "ok: 2 records");
  // Nothing to rebuild, and no record is written by --repair: the log still disagrees.
  EXPECT_EQ(setup({"--repair", "books"}).status, 0);
  EXPECT_EQ(setup({"--check", "books"}).status, 1);
}

// An entry is written before its change: a copy killed in between leaves the newest entry
// without it, and the table's change flag set. No fault: the next opening cuts it off, and so
// does --repair.
TEST_F(AuditCheck, CutsOffTheEntryOfAChangeACrashCutShort) {
  const std::string log = slurp("books/AUDIT.LOG");
  const std::vector<std::string> kFiles = {"NAMES1.DBF", "NAM1.NDX", "NAM2.NDX", "NAM3.NDX"};
  std::vector<std::string> saved;
  for (const std::string& f : kFiles) saved.push_back(slurp("books/" + f));
  {
    Open o("books", kSecondDay, "varnholt entry 1");
    ASSERT_EQ(edit(ledger::NAMES1, 2, ledger::ALLNAMES, "Salse"), 0);  // entry 7
  }
  for (std::size_t i = 0; i < kFiles.size(); ++i)
    std::ofstream("books/" + kFiles[i], std::ios::binary | std::ios::trunc) << saved[i];
  overwrite("books/NAMES1.DBF", 14, "\x01");  // the change flag

  Ran r = setup({"--check", "books"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(line_of(r.out, "AUDIT.LOG"),
            "ok: 7 entries, whole and chained; the newest entry (7) is of a change a crash cut short, which the next "
            "start of varnholt or varnholt-setup --repair cuts off");
  r = setup({"--repair", "books"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(line_of(r.out, "AUDIT.LOG"), "mended: cut off entry 7, of a change a crash cut short; 6 entries kept");
  EXPECT_EQ(slurp("books/AUDIT.LOG"), log);
  r = setup({"--check", "books"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(line_of(r.out, "AUDIT.LOG"), kSound);
}

TEST_F(AuditCheck, ReadsTheLogOfAHeldLedgerWithoutTheTables) {
  tool_process::TableLocks held("books", false);
  ASSERT_TRUE(held.held());
  const Ran r = setup({"--check", "books"});
  EXPECT_EQ(r.status, 3) << r.out;
  EXPECT_EQ(line_of(r.out, "AUDIT.LOG"),
            "not checked: 6 entries, whole and chained; not compared with the tables, which another copy of Varnholt "
            "holds");
}

TEST_F(AuditCheck, BackupCarriesTheLogAndVerifyChecksIt) {
  {
    Open o("books", kSecondDay, "varnholt entry 1");
    ASSERT_EQ(edit(ledger::NAMES1, 2, ledger::ALLNAMES, "Salse"), 0);
  }
  const std::string log = slurp("books/AUDIT.LOG");
  Ran r = setup({"--backup", "books", "b.tar.gz"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp("books/AUDIT.LOG"), log) << "the backup changed the log";
  r = setup({"--restore", "b.tar.gz", "again"});
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_EQ(slurp("again/AUDIT.LOG"), log);
  EXPECT_EQ(setup({"--history", "again"}).out, setup({"--history", "books"}).out);
  r = setup({"--check", "again"});
  EXPECT_EQ(r.status, 0) << r.out;

  // A backup of a ledger whose log is damaged does not verify. The byte changed is in the
  // first entry: a last entry that does not agree with its hash reads as a write cut short.
  std::string damaged = log;
  damaged[ledger::kAuditMagicSize + 8] ^= 1;
  std::ofstream("books/AUDIT.LOG", std::ios::binary | std::ios::trunc) << damaged;
  r = setup({"--backup", "books", "d.tar.gz"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = setup({"--verify", "d.tar.gz"});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(line_of(r.out, "AUDIT.LOG").rfind("damaged: entry 1 is not whole", 0), 0u) << r.out;
  EXPECT_NE(r.err.find("d.tar.gz holds a ledger that does not pass the check"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace audit_test
