// varnholt-setup --check and --repair, run as a user runs them, on a table of damaged ledgers
// (ledger_check_fixture.h): the verdict line of every file and the exit status of --check;
// then --repair of the same ledger, its exit status and verdicts, --check afterwards, and the
// tables byte for byte as they were (all eleven files, where --repair may write nothing).
// The damages of indexes and of whole tables are here; those of a table's count, header and
// fields in ledger_check_table_test.cpp.
#include "tests/tools/ledger_check_fixture.h"

#include "ledger/audit_log.h"
#include "ledger/clearing_journal.h"

namespace ledger_check {
namespace {

// Today's date as header bytes 1 to 3 hold it (year - 1900, month, day).
std::string header_date_today() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return std::string{static_cast<char>(tm.tm_year % 256), static_cast<char>(tm.tm_mon + 1),
                     static_cast<char>(tm.tm_mday)};
}

}  // namespace

TEST_P(LedgerCheck, GivesEachFileItsVerdictThenRepairMendsTheIndexesAndNoTable) {
  const Damage& d = GetParam();
  const std::map<std::string, std::string> before = tables(), before_all = all_files();
  const Ran check = setup("--check books");
  EXPECT_EQ(check.status, d.check_status) << check.out;
  const std::map<std::string, std::string> got = verdicts(check.out);
  // And AUDIT.LOG's, which the case names when it is not "ok...", and one for each work file
  // the case leaves.
  std::size_t lines = std::size(kFiles) + 1;
  for (const auto& [file, verdict] : d.expected)
    lines += std::find(std::begin(kFiles), std::end(kFiles), file) == std::end(kFiles) && file != ledger::kAuditLogName;
  ASSERT_EQ(got.size(), lines) << check.out;
  for (const auto& [file, verdict] : d.expected) {
    if (std::find(std::begin(kFiles), std::end(kFiles), file) == std::end(kFiles)) {
      EXPECT_TRUE(got.count(file) && verdict_matches(got.at(file), fill(verdict))) << file << "\n" << check.out;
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
  if (!d.expected.count(ledger::kAuditLogName)) {
    EXPECT_EQ(got.count(ledger::kAuditLogName) ? got.at(ledger::kAuditLogName).substr(0, 4) : "", "ok: ") << check.out;
  }
  EXPECT_EQ(all_files(), before_all) << "--check changed a file";

  const Ran repair = setup("--repair books");
  EXPECT_EQ(repair.status, d.repair_status) << repair.out;
  const std::map<std::string, std::string> repaired = verdicts(repair.out);
  for (const auto& [file, want] : d.repaired)
    EXPECT_TRUE(repaired.count(file) && verdict_matches(repaired.at(file), fill(want)))
        << file << ": " << (repaired.count(file) ? repaired.at(file) : "no verdict") << "\nwant: " << fill(want);
  const std::map<std::string, std::string> after = tables();
  for (const char* t : kTables) {
    // A change cut short: the flag that says so (header byte 14) is the one byte repair clears.
    std::string was = before.at(t);
    if (std::string(d.name).find("ChangeCutShort") == 0 && std::string(t) == "CASHB1.DBF") was[14] = '\0';
    // A flush cut short: the records it left past the count are cut off, the end mark kept.
    if (d.cut > 0 && std::string(t) == "CASHB1.DBF") was.erase(was.size() - 1 - d.cut * kCashRecord, d.cut * kCashRecord);
    // A count corrected: the count and the date of the header are the bytes repair writes.
    if (d.recounted && std::string(t) == d.recounted) {
      was.replace(1, 3, header_date_today());
      was.replace(4, 4, little_endian(std::stol(fill(d.recount)), 4));
    }
    EXPECT_TRUE(after.at(t) == was) << t << " was changed by --repair";
  }
  // A repair that cannot mend everything writes nothing at all.
  if (d.repair_status != 0) {
    EXPECT_EQ(all_files(), before_all) << repair.out;
  }
  const Ran again = setup("--check books");
  if (d.sound_after_repair)
    EXPECT_EQ(again.status, 0) << repair.out << "\n" << again.out;
  else
    EXPECT_EQ(again.status, d.check_status) << again.out;
  // Nothing but the ledger's files is left behind (its audit trail among them, and a posting's
  // journal, which the next start of the program finishes).
  for (const auto& entry : fs::directory_iterator("books")) {
    const std::string name = entry.path().filename();
    EXPECT_TRUE(std::find(std::begin(kFiles), std::end(kFiles), name) != std::end(kFiles) ||
                name == ledger::kPostingJournal || name == ledger::kAuditLogName)
        << name << " left behind\n" << repair.out;
  }
  for (const auto& [file, verdict] : d.expected) {
    if (verdict.rfind("left over", 0) == 0) {
      EXPECT_NE(repair.out.find(file + " removed: a work file"), std::string::npos) << repair.out;
    }
  }
}

namespace {

void remove_file(const char* name) { fs::remove(name); }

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
    // Every index holds the records past the count: --repair makes the header count them.
    {"HeaderCountsTooFew", [] { overwrite("CASHB1.DBF", 4, std::string("\x05\0\0\0", 4)); },
     {{"CASHB1.DBF",
       "damaged: the header counts 5 records, the file holds {items} whole records and the indexes refer to record "
       "{items}"}},
     1, 0, true,
     {{"CASHB1.DBF",
       "count corrected: the header counted 5 records and now counts the {items} that the indexes refer to; no "
       "record was written"},
      {"CBA2.NDX", "ok: {items} entries, kept"}},
     "CASHB1.DBF", "{items}"},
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
       write_file(ledger::kClearingJournalDraft, "VARNHOLT CLEARING JOURNAL 1\nCASHB1 3");
     },
     {{"OPTION1.DBF.pack", "left over: a work file of a copy of Varnholt that stopped before it finished; the next "
                           "start of varnholt or varnholt-setup --repair removes it"},
      {"CBA4.NDX.tmp", "left over: a work file of a copy of Varnholt that stopped before it finished; ..."},
      {"NAM2.NDX.tmp", "left over: a work file of a copy of Varnholt that stopped before it finished; ..."},
      {"CASHB1.DBF.sheet.new", "left over: a work file of a copy of Varnholt that stopped before it finished; ..."},
      {"CASHB1.DBF.clear.new", "left over: a work file of a copy of Varnholt that stopped before it finished; ..."}},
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
}  // namespace ledger_check
