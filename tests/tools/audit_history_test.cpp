// varnholt-setup --history run as a user runs it, on a small ledger whose changes went through
// the table library with the audit log attached: the exact lines, each filter, a log whose end
// a write cut short or whose middle is damaged, a ledger without a log, a held ledger (its log
// read alone), and wrong arguments (of --undo too).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/tools/audit_fixture.h"

namespace audit_test {
namespace {

namespace fs = std::filesystem;

// The fixture's six entries of the first day, and four of the third.
class History : public ::testing::Test {
 protected:
  // The four changes made here become entries 7 to 10, because make_ledger already leaves six in
  // the log. The expected text and the id lists below depend on that order, so a change added or
  // moved here renumbers them.
  void SetUp() override {
    ASSERT_TRUE(make_ledger("books"));
    Open o("books", kSecondDay, "varnholt entry 1");
    ASSERT_EQ(edit(ledger::NAMES1, 2, ledger::ALLNAMES, "Salse"), 0);
    ASSERT_EQ(mark(ledger::NAMES1, 3, true), 0);
    // Marking and recalling the same record gives two entries, 8 and 9, and leaves record 3
    // undeleted, so the log shows both directions of the mark.
    ASSERT_EQ(mark(ledger::NAMES1, 3, false), 0);
    o.actor("varnholt entry 4");
    dbase::select_table(ledger::CASHB1);
    ASSERT_EQ(dbase::go_record(2), 0);
    // Two fields are written before one flush, and the log shows them as the single entry 10 with
    // two field lines. A flush between them would change the count that the tests rely on.
    ASSERT_EQ(dbase::write_field(ledger::DETAILS, std::string("Timber & nails")), 0);
    ASSERT_EQ(dbase::write_field_integer(ledger::NL_NO, 100), 0);
    ASSERT_EQ(dbase::flush(), 0);
    ASSERT_EQ(o.errors(), "");
  }
  testing_support::ScratchDir dir_;
};

// The names in brackets are those NAMES1 holds when the history is read, not when the entry was
// made. Entry 5 was logged while account 100 was still Sales, yet it shows 100 (Salse), because
// entry 7 renamed the account before the tool ran. The ALLNAMES lines show the logged values
// themselves, so entry 3 still says Sales.
const char* const kWholeHistory =
    "entry 1 at 2026-02-01 09:05:03 by varnholt-setup: OPTION1 record 1 added\n"
    "    OPTION: 1\n"
    "    YOURN: Hollin Joinery\n"
    "    TO_ACC: 999\n"
    "    FROM_PER: 1\n"
    "    TO_PER: 12\n"
    "    VAT1: 20.00\n"
    "entry 2 at 2026-02-01 09:05:03 by varnholt entry 1: NAMES1 record 1 added\n"
    "    ALLNAMES: Bank Account\n"
    "    CASHB_NO: 1\n"
    "    NOMINAL_NO: 0\n"
    "entry 3 at 2026-02-01 09:05:03 by varnholt entry 1: NAMES1 record 2 added\n"
    "    ALLNAMES: Sales\n"
    "    CASHB_NO: 0\n"
    "    NOMINAL_NO: 100\n"
    "entry 4 at 2026-02-01 09:05:03 by varnholt entry 1: NAMES1 record 3 added\n"
    "    ALLNAMES: Purchases\n"
    "    CASHB_NO: 0\n"
    "    NOMINAL_NO: 200\n"
    "entry 5 at 2026-02-01 09:05:03 by varnholt entry 2: CASHB1 record 1 added\n"
    "    CASHREF2: D00500\n"
    "    CB_NO: 1 (Bank Account)\n"
    "    DATE: 2026-01-15\n"
    "    PERIOD: 1\n"
    "    DETAILS: Joinery work\n"
    "    VAT_CODE: 1\n"
    "    NETRECD: 400.00\n"
    "    VATRECD: 80.00\n"
    "    NETPAID: 0.00\n"
    "    VATPAID: 0.00\n"
    "    NL_NO: 100 (Salse)\n"
    "    BANK_REC: 0\n"
    "entry 6 at 2026-02-01 09:05:03 by varnholt entry 2: CASHB1 record 2 added\n"
    "    CASHREF2: 100200\n"
    "    CB_NO: 1 (Bank Account)\n"
    "    DATE: 2026-01-20\n"
    "    PERIOD: 1\n"
    "    DETAILS: Timber\n"
    "    VAT_CODE: 1\n"
    "    NETRECD: 0.00\n"
    "    VATRECD: 0.00\n"
    "    NETPAID: 120.00\n"
    "    VATPAID: 24.00\n"
    "    NL_NO: 200 (Purchases)\n"
    "    BANK_REC: 0\n"
    "entry 7 at 2026-02-03 14:30:00 by varnholt entry 1: NAMES1 record 2 changed\n"
    "    ALLNAMES: Sales -> Salse\n"
    "entry 8 at 2026-02-03 14:30:00 by varnholt entry 1: NAMES1 record 3 marked deleted\n"
    "    deleted: no -> yes\n"
    "entry 9 at 2026-02-03 14:30:00 by varnholt entry 1: NAMES1 record 3 recalled\n"
    "    deleted: yes -> no\n"
    "entry 10 at 2026-02-03 14:30:00 by varnholt entry 4: CASHB1 record 2 changed\n"
    "    DETAILS: Timber -> Timber & nails\n"
    "    NL_NO: 200 (Purchases) -> 100 (Salse)\n";

TEST_F(History, ShowsEveryEntryFieldByFieldAndWritesNothing) {
  // Taken after SetUp has made its changes, so any difference found at the end comes from the
  // tool's own run.
  const auto before = tool_process::folder_contents("books");
  const Ran r = setup({"--history", "books"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kWholeHistory);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(tool_process::changed_files(before, tool_process::folder_contents("books")), "");
}

// Filters narrow together, and --last counts what the others leave: NAMES1 with --last 2 gives 8
// and 9, although 10 is the newest entry in the log. --record without --table matches that number
// in whichever table has it. --since includes the day named, and 03/02/2026 is read day first, as
// 3 February.
TEST_F(History, ChoosesTheEntriesAskedFor) {
  const struct {
    std::vector<std::string> args;
    std::vector<long> ids;
  } kCases[] = {
      {{"--table", "NAMES1"}, {2, 3, 4, 7, 8, 9}},
      {{"--table", "cashb1.dbf"}, {5, 6, 10}},
      {{"--table", "NAMES1", "--record", "3"}, {4, 8, 9}},
      {{"--record", "2"}, {3, 6, 7, 10}},
      {{"--since", "03/02/2026"}, {7, 8, 9, 10}},
      {{"--since", "2026-02-03"}, {7, 8, 9, 10}},
      {{"--since", "3 Feb 2026"}, {7, 8, 9, 10}},
      {{"--since", "02/02/2026", "--table", "OPTION1"}, {}},
      {{"--last", "2"}, {9, 10}},
      {{"--last", "20"}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {{"--table", "NAMES1", "--last", "2"}, {8, 9}},
      {{"--last", "1", "--since", "2026-02-01", "--table", "CASHB1"}, {10}},
      {{"--wait", "--record", "1", "--table", "OPTION1"}, {1}},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> args = {"--history"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The folder comes after the options here and before them in the run at the end of the test,
    // so both orders are tried.
    args.push_back("books");
    std::string words;
    for (const std::string& a : c.args) words += a + " ";
    SCOPED_TRACE(words);
    const Ran r = setup(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(shown_ids(r.out), c.ids) << r.out;
    // Finding nothing is no failure: the status stays 0, and a sentence on standard output takes
    // the place of the entries.
    if (c.ids.empty()) {
      EXPECT_EQ(r.out, "varnholt-setup: no entry of the audit log is of those asked for\n");
    }
  }
  // A record's lines are the whole history's: the entry with its field lines.
  const Ran one = setup({"--history", "books", "--table", "CASHB1", "--last", "1"});
  // Entry 10 is the last one, so the expected output is the tail of the whole history from its
  // heading. The space after the number is part of the search; the actors' names end in a colon
  // and so cannot match it.
  EXPECT_EQ(one.out, std::string(kWholeHistory).substr(std::string(kWholeHistory).find("entry 10 ")));
}

// The byte offset of entry k (1 first) in a log's bytes: each frame is 4 + n + 32 + 4 bytes.
std::size_t entry_offset(const std::string& log, int k) {
  // Entries start straight after the file's magic bytes. The walk reads each length in turn, so
  // the log must hold at least k - 1 whole frames.
  std::size_t at = ledger::kAuditMagicSize;
  for (int i = 1; i < k; ++i) {
    std::uint32_t n = 0;
    // The length is stored lowest byte first, so the loop starts from the fourth byte. Bytes 50 00
    // 00 00 give 80, and the next frame is then 80 + 40 = 120 bytes further on. The cast keeps a
    // byte of 0x80 or more from counting as negative where char is signed.
    for (int b = 3; b >= 0; --b) n = n * 256 + static_cast<unsigned char>(log[at + static_cast<std::size_t>(b)]);
    at += 4 + n + 32 + 4;
  }
  // Asking for one entry more than the log holds gives the offset just past the last frame, which
  // is the file's size when nothing follows it.
  return at;
}

TEST_F(History, ShowsTheWholeEntriesBeforeATornEndOrADamagedOne) {
  // The undamaged bytes are kept in memory, so the second case starts from them and not from the
  // file with the torn end.
  const std::string log = slurp("books/AUDIT.LOG");
  ASSERT_EQ(entry_offset(log, 11), log.size()) << "the frames of the ten entries fill the log";
  // A write cut short: the length of an entry and a few of its bytes.
  std::ofstream("books/AUDIT.LOG", std::ios::binary | std::ios::app) << std::string("\x50\0\0\0CA", 6);
  Ran r = setup({"--history", "books"});
  // A torn end costs no whole entry, so the run succeeds with the full history and mentions the
  // cut on standard error.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kWholeHistory);
  EXPECT_NE(r.err.find("varnholt-setup: AUDIT.LOG ends in a write cut short"), std::string::npos) << r.err;

  // A byte of entry 8's time changed: its hash no longer holds.
  std::string changed = log;
  // One bit is flipped 13 bytes into the frame, past its four length bytes. The length stays
  // right, so the frames still line up and the fault is found in entry 8 itself.
  changed[entry_offset(log, 8) + 4 + 1 + 8] ^= 1;
  std::ofstream("books/AUDIT.LOG", std::ios::binary | std::ios::trunc) << changed;
  r = setup({"--history", "books"});
  // Damage inside the log gives status 1, unlike a torn end, though entries 1 to 7 are still
  // printed.
  EXPECT_EQ(r.status, 1);
  const std::string whole(kWholeHistory);
  EXPECT_EQ(r.out, whole.substr(0, whole.find("entry 8 ")));
  // A search backwards from position 0 can match only at the start, so this tests how the message
  // begins and leaves the reason in brackets open.
  EXPECT_EQ(r.err.rfind("varnholt-setup: AUDIT.LOG is damaged at entry 8 (", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("only the entries before it are shown"), std::string::npos) << r.err;
}

TEST_F(History, SaysSoOfALedgerWithoutALog) {
  fs::remove("books/AUDIT.LOG");
  Ran r = setup({"--history", "books"});
  // A missing log is an ordinary answer with status 0, given on standard output.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "varnholt-setup: the ledger in books has no audit log\n");
  EXPECT_FALSE(fs::exists("books/AUDIT.LOG")) << "reading made a log";

}

// While another copy holds the ledger, the log is read alone: every entry, no name beside a
// number (NAMES1 is not read), and standard error says why.
TEST_F(History, ShowsTheLogAloneWithoutNamesWhileTheLedgerIsHeld) {
  // The false asks for locks that are not shared. The object lives to the end of the test, so the
  // ledger is still held while the tool runs.
  tool_process::TableLocks held("books", false);
  ASSERT_TRUE(held.held());
  const Ran r = setup({"--history", "books", "--table", "CASHB1", "--last", "1"});
  // A held ledger does not fail the history: the status is 0, where --undo in the same position
  // ends with 3.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "entry 10 at 2026-02-03 14:30:00 by varnholt entry 4: CASHB1 record 2 changed\n"
            "    DETAILS: Timber -> Timber & nails\n"
            "    NL_NO: 200 -> 100\n");
  EXPECT_EQ(r.err,
            "varnholt-setup: OPTION1.DBF is held by another copy of Varnholt; nothing was written (--wait waits for it)\n"
            "varnholt-setup: so the history is read from AUDIT.LOG alone, without the names of cash books and "
            "accounts\n");
}

// The problem on one line, then the usage; nothing is opened.
TEST(AuditArguments, NamesWhatIsWrong) {
  testing_support::ScratchDir dir;
  // An option that belongs to the other command is told apart from one that is unknown: --entry is
  // no option of --history, while --apply is an unknown option. 31/02/2026 has the right form but
  // is no day of the calendar, and -1 is taken as the value of --last and then refused.
  const struct {
    std::vector<std::string> args;
    const char* problem;
  } kCases[] = {
      {{"--history"}, "--history needs the folder of a ledger"},
      {{"--history", "books", "more"}, "one folder only, not both books and more"},
      {{"--history", "books", "--table", "CASH"}, "--table takes OPTION1, CASHB1 or NAMES1, not \"CASH\""},
      {{"--history", "books", "--record", "0"}, "--record takes a record number from 1, not \"0\""},
      {{"--history", "books", "--record", "x1"}, "--record takes a record number from 1, not \"x1\""},
      {{"--history", "books", "--since", "31/02/2026"},
       "--since takes a date as DD/MM/YYYY, YYYY-MM-DD or DD Mon YYYY, not \"31/02/2026\""},
      {{"--history", "books", "--last"}, "--last needs a value"},
      {{"--history", "books", "--last", "-1"}, "--last takes a number of entries from 1, not \"-1\""},
      {{"--history", "books", "--entry", "3"}, "--entry is no option of --history"},
      {{"--history", "books", "--apply"}, "unknown option --apply of --history"},
      {{"--undo", "books"}, "--undo needs --last K or --entry ID"},
      {{"--undo", "books", "--last", "1", "--entry", "2"}, "--undo takes --last K or --entry ID, not both"},
      {{"--undo", "books", "--table", "NAMES1", "--last", "1"}, "--table is no option of --undo"},
      {{"--undo", "books", "--entry", "0"}, "--entry takes the number of an entry of the audit log, not \"0\""},
  };
  // The usage is taken from a run of --help, which prints it on standard error, so the test needs
  // no copy of the text to keep in step.
  const Ran help = setup({"--help"});
  ASSERT_EQ(help.status, 0);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.problem);
    const Ran r = setup(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "varnholt-setup: " + std::string(c.problem) + "\n" + help.err);
  }
  // The folder books never exists in this test, yet no message complains of that, so the arguments
  // are judged before the folder is looked for.
  EXPECT_FALSE(fs::exists("books"));
}

}  // namespace
}  // namespace audit_test
