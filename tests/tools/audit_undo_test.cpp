// varnholt-setup --undo run as a user runs it: each kind of change taken back, alone and several
// at once (newest first), leaving the tables byte for byte as before them with every index in
// step and the undo itself in the log; and each refusal, which names the entry and writes
// nothing at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/tools/audit_fixture.h"

namespace audit_test {
namespace {

namespace fs = std::filesystem;

// The log and the indexes are left out on purpose. An undo adds to the log, so that file cannot
// return to its old bytes, and the indexes are checked for agreement with the tables by
// indexes_fault.
const char* const kTables[] = {"OPTION1.DBF", "CASHB1.DBF", "NAMES1.DBF"};

// Gives the bytes of each table under its file name, so that two states of a ledger can be
// compared with one ==.
std::map<std::string, std::string> tables_of(const std::string& dir) {
  std::map<std::string, std::string> bytes;
  for (const char* t : kTables) bytes[t] = slurp(dir + "/" + t);
  return bytes;
}

// The arguments are taken by value because the option and the folder are put in front of them; the
// caller's list stays as it was.
Ran undo(const std::string& dir, std::vector<std::string> args) {
  args.insert(args.begin(), {"--undo", dir});
  return setup(args);
}

class Undo : public ::testing::Test {
 protected:
  // The new ledger's log holds six entries, so the first change a test makes is entry 7.
  void SetUp() override { ASSERT_TRUE(make_ledger("books")); }
  // Makes changes in the ledger on the third day, by "varnholt entry 1".
  void change(const std::function<void()>& changes) {
    // The ledger is open only while this function runs. It has to be let go before a test starts
    // the tool, which ends with status 3 when another process holds the ledger.
    Open o("books", kSecondDay, "varnholt entry 1");
    changes();
    EXPECT_EQ(o.errors(), "");
  }
  testing_support::ScratchDir dir_;
};

// Each case makes one change, undoes it with --last 1, and then looks at the tables, the indexes
// and the log in turn.
TEST_F(Undo, TakesBackEachKindOfChangeThroughEveryIndex) {
  fs::copy("books", "base", fs::copy_options::recursive);
  const struct {
    const char* name;
    std::function<void()> change;
    const char* what;  // the heading's end of the entry undone
  } kCases[] = {
      {"a name edited", [] { ASSERT_EQ(edit(ledger::NAMES1, 2, ledger::ALLNAMES, "Salse"), 0); }, "NAMES1 record 2 changed"},
      {"a key of the cash book", [] { ASSERT_EQ(edit(ledger::CASHB1, 1, ledger::CASHREF2, "D00999"), 0); },
       "CASHB1 record 1 changed"},
      {"an account moved", [] { ASSERT_EQ(edit_number(ledger::CASHB1, 2, ledger::NL_NO, 100), 0); },
       "CASHB1 record 2 changed"},
      {"an item marked deleted", [] { ASSERT_EQ(mark(ledger::CASHB1, 1, true), 0); }, "CASHB1 record 1 marked deleted"},
      {"the options", [] { ASSERT_EQ(edit(ledger::OPTION1, 1, ledger::YOURN, "Hollin & Sons"), 0); },
       "OPTION1 record 1 changed"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh copy of the base, so its change is entry 7 again and nothing
    // left by the case before can hide a fault.
    fs::remove_all("books");
    fs::copy("base", "books", fs::copy_options::recursive);
    const auto before = tables_of("books");
    change(c.change);
    // Proves that the change reached the files. Without this, a change that did nothing would make
    // the comparison after the undo pass for no reason.
    ASSERT_NE(tables_of("books"), before);
    const Ran r = undo("books", {"--last", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("undone: entry 7 at 2026-02-03 14:30:00 by varnholt entry 1: " + std::string(c.what) + "\n", 0),
              0u)
        << r.out;
    EXPECT_NE(r.out.find("varnholt-setup: 1 entry undone in the ledger in books, newest first;"), std::string::npos)
        << r.out;
    // Compared with == inside EXPECT_TRUE so that a failure prints one sentence and not the raw
    // bytes of three tables.
    EXPECT_TRUE(tables_of("books") == before) << "the tables are not as before the change";
    EXPECT_EQ(indexes_fault("books"), "");
    // The undo is an entry of its own, the change reversed.
    const ledger::AuditRead log = read_log("books");
    // Six entries from the fixture, the change, and its undo make eight. Entry numbers start at 1
    // and the vector at 0, so entries 7 and 8 are elements 6 and 7.
    ASSERT_EQ(log.entries.size(), 8u);
    const ledger::AuditEntry &done = log.entries[6], &undone = log.entries[7];
    EXPECT_EQ(undone.actor, "varnholt-setup undo of entry 7");
    // The undo is logged as a change whatever it took back, the deletion mark among the cases
    // included.
    EXPECT_EQ(undone.kind, 'C');
    EXPECT_EQ(undone.table, done.table);
    EXPECT_EQ(undone.recno, done.recno);
    // The two record images are swapped, so the undo entry holds what is needed to reverse it in
    // turn.
    EXPECT_EQ(undone.before, done.after);
    EXPECT_EQ(undone.after, done.before);
  }
}

// The added record stays in the file with its deletion mark set, so NAMES1 does not return to its
// old bytes and is compared piece by piece below.
TEST_F(Undo, TakesBackAnAdditionByMarkingItsRecordDeleted) {
  const auto before = tables_of("books");
  change([] { ASSERT_EQ(fixtures::append_name("Rent", 0, 210), 0); });
  const Ran r = undo("books", {"--entry", "7"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("undone: entry 7 at 2026-02-03 14:30:00 by varnholt entry 1: NAMES1 record 4 added\n"
                        "    ALLNAMES: Rent\n",
                        0),
            0u)
      << r.out;
  const ledger::AuditRead log = read_log("books");
  ASSERT_EQ(log.entries.size(), 8u);
  const ledger::AuditEntry &added = log.entries[6], &marked = log.entries[7];
  EXPECT_EQ(marked.actor, "varnholt-setup undo of entry 7");
  EXPECT_EQ(marked.kind, 'C');
  EXPECT_EQ(marked.recno, 4);
  EXPECT_EQ(marked.before, added.after);
  // The first byte of a record is its deletion flag. Only that byte becomes an asterisk; the name
  // and the numbers after it are kept.
  EXPECT_EQ(marked.after, "*" + added.after.substr(1));
  // The three names before it are as they were; the fourth is stored after them, marked.
  const std::string names = slurp("books/NAMES1.DBF"), was = before.at("NAMES1.DBF");
  // The new record begins where the old end-of-file mark stood, so that last byte is left out of
  // the comparison.
  const std::size_t records_end = was.size() - 1;  // before the end-of-file mark
  // The first eight bytes of a table's header hold the date of the last update and the record
  // count, and the count has gone from 3 to 4. Comparison starts after them and runs to the end of
  // record 3.
  EXPECT_EQ(names.substr(8, records_end - 8), was.substr(8, records_end - 8));
  EXPECT_EQ(names.substr(records_end, marked.after.size()), marked.after);
  EXPECT_EQ(tables_of("books").at("CASHB1.DBF"), before.at("CASHB1.DBF"));
  EXPECT_EQ(indexes_fault("books"), "");
}

// Entries 7 and 8 change the same name, so the order matters: entry 7 left Salse, and the record
// matches that again only once entry 8, which made it Sale, has been taken back.
TEST_F(Undo, TakesBackSeveralNewestFirstAsOne) {
  const auto before = tables_of("books");
  change([] {
    ASSERT_EQ(edit(ledger::NAMES1, 2, ledger::ALLNAMES, "Salse"), 0);       // 7
    ASSERT_EQ(edit(ledger::NAMES1, 2, ledger::ALLNAMES, "Sale"), 0);        // 8: the same record again
    ASSERT_EQ(mark(ledger::CASHB1, 2, true), 0);                            // 9
    ASSERT_EQ(edit(ledger::CASHB1, 1, ledger::CASHREF2, "D00777"), 0);      // 10
  });
  const Ran r = undo("books", {"--last", "4"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<long> order;
  // The text searched for is 14 characters long, so the number starts at at + 14, and stol stops
  // at the space behind it. The numbers are gathered in the order the tool printed them.
  for (std::size_t at = r.out.find("undone: entry "); at != std::string::npos; at = r.out.find("undone: entry ", at + 1))
    order.push_back(std::stol(r.out.substr(at + 14)));
  EXPECT_EQ(order, (std::vector<long>{10, 9, 8, 7}));
  EXPECT_TRUE(tables_of("books") == before);
  EXPECT_EQ(indexes_fault("books"), "");
  const ledger::AuditRead log = read_log("books");
  // Six entries from the fixture, four changes and four undos: each entry undone gets an undo
  // entry of its own.
  ASSERT_EQ(log.entries.size(), 14u);
  // The undo entries are logged in the order they were done. Element 10, which is entry 11, undoes
  // entry 10, and element 13, which is entry 14, undoes entry 7.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(log.entries[10 + static_cast<std::size_t>(i)].actor, "varnholt-setup undo of entry " + std::to_string(10 - i));

  // The same entries named, in any order, are undone newest first too; and a later change of
  // the record undone with it lets an earlier one go.
  change([] {
    ASSERT_EQ(edit(ledger::NAMES1, 1, ledger::ALLNAMES, "Bank"), 0);        // 15
    ASSERT_EQ(edit(ledger::NAMES1, 1, ledger::ALLNAMES, "Bank a/c"), 0);    // 16
  });
  // The older entry is named first, so the order of the arguments cannot be what puts 16 before 15
  // in the output.
  const Ran both = undo("books", {"--entry", "15", "--entry", "16"});
  EXPECT_EQ(both.status, 0) << both.err;
  EXPECT_LT(both.out.find("undone: entry 16 "), both.out.find("undone: entry 15 "));
  EXPECT_TRUE(tables_of("books") == before);
}

// Each refusal names the entry, says why, and leaves every file of the ledger as it was.
TEST_F(Undo, RefusesNamingTheEntryAndWritesNothing) {
  fs::copy("books", "base", fs::copy_options::recursive);
  const std::string kNothing = "; nothing was undone\n";
  const struct {
    const char* name;
    std::function<void()> prepare;  // in the ledger's folder, the ledger not open
    std::vector<std::string> args;
    // A request that is refused ends with 2, and a log that cannot be read through ends with 1.
    int status;
    std::string err;  // the whole of standard error, or its start when it ends in "..."
  } kCases[] = {
      {"a later change not undone with it",
       [this] {
         // The two edits are entries 7 and 8. Entry 7 is asked for alone, so the later change to
         // the same record stands in its way.
         change([] {
           ASSERT_EQ(edit(ledger::NAMES1, 2, ledger::ALLNAMES, "Salse"), 0);
           ASSERT_EQ(edit(ledger::NAMES1, 2, ledger::ALLNAMES, "Sale"), 0);
         });
       },
       {"--entry", "7"}, 2,
       "varnholt-setup: entry 7 cannot be undone: record 2 of NAMES1 has changed since (entry 8), and that change is "
       "not undone with it" + kNothing},
      {"a change made without the log",
       [this] {
         change([] { ASSERT_EQ(edit(ledger::NAMES1, 2, ledger::ALLNAMES, "Salse"), 0); });
         std::string names = slurp("books/NAMES1.DBF");
         // The header is 32 bytes, three field descriptors of 32 and one closing byte, 129 in all.
         // Record 1 takes the next 21 bytes, record 2 starts at 150 with its deletion flag, and
         // its name starts at 151.
         names[32 + 3 * 32 + 1 + 21 + 1] = 'x';  // record 2, its name's first letter
         // The file is written directly and not through the table library, so the log gets no
         // entry and still describes the record as Salse.
         std::ofstream("books/NAMES1.DBF", std::ios::binary | std::ios::trunc) << names;
       },
       {"--last", "1"}, 2,
       "varnholt-setup: entry 7 cannot be undone: record 2 of NAMES1 is not as the entry left it; it was changed "
       "without the audit log" + kNothing},
      {"a pack",
       [this] {
         // The mark is entry 7 and the pack entry 8, so --last 1 picks the pack itself.
         change([] {
           ASSERT_EQ(mark(ledger::CASHB1, 1, true), 0);
           dbase::select_table(ledger::CASHB1);
           ASSERT_EQ(dbase::pack(), 0);
         });
       },
       {"--last", "1"}, 2, "varnholt-setup: entry 8 (a pack of CASHB1) cannot be undone: restore a backup made before it" + kNothing},
      {"a change before a pack of its table",
       [this] {
         // The edit, the mark and the pack are entries 7, 8 and 9. The pack removes record 1, so
         // the item edited as record 2 is now record 1 and the number in entry 7 points elsewhere.
         change([] {
           ASSERT_EQ(edit(ledger::CASHB1, 2, ledger::DETAILS, "Oak"), 0);
           ASSERT_EQ(mark(ledger::CASHB1, 1, true), 0);
           dbase::select_table(ledger::CASHB1);
           ASSERT_EQ(dbase::pack(), 0);
         });
       },
       {"--entry", "7"}, 2,
       "varnholt-setup: entry 7 cannot be undone: CASHB1 was packed after it (entry 9), which moved its record numbers" +
           kNothing},
      {"a cash-book item in a locked VAT return",
       [this] {
         // The edit comes before the filing, which then locks its period. Entry 7 is still the
         // last one afterwards, so the filing adds no entry to this log.
         change([] { ASSERT_EQ(edit(ledger::CASHB1, 1, ledger::DETAILS, "Joinery"), 0); });
         const Ran filed = tool_process::run({kVat, "books", "--periods", "1-3", "--file"});
         ASSERT_EQ(filed.status, 0) << filed.err;
       },
       {"--last", "1"}, 2, "varnholt-setup: entry 7 cannot be undone: Period 1 is in the VAT return filed ..."},
      {"an entry that is not there", [] {}, {"--entry", "3", "--entry", "99"}, 2,
       "varnholt-setup: there is no entry 99 in the audit log" + kNothing},
      {"more entries than the log holds", [] {}, {"--last", "7"}, 2,
       "varnholt-setup: --last 7: the audit log holds only 6 entries" + kNothing},
      {"a damaged log",
       [] {
         std::string log = slurp("books/AUDIT.LOG");
         // Undoing entry 6 is refused although the damage is in entry 1: the log must read through
         // before anything is taken back.
         log[ledger::kAuditMagicSize + 4 + 1 + 8] ^= 1;  // entry 1's time
         std::ofstream("books/AUDIT.LOG", std::ios::binary | std::ios::trunc) << log;
       },
       {"--last", "1"}, 1, "varnholt-setup: AUDIT.LOG is damaged at entry 1 (..."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove_all("books");
    fs::copy("base", "books", fs::copy_options::recursive);
    c.prepare();
    // A failed ASSERT inside prepare returns only from that lambda, so the test has to stop itself
    // here before it runs the tool on a ledger that is not ready.
    if (::testing::Test::HasFatalFailure()) return;
    // Taken after prepare, so the comparison at the end covers what the refused undo did and not
    // the preparation.
    const auto before = tool_process::folder_contents("books");
    const Ran r = undo("books", c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    // A message ending in three dots is compared only up to them, for text that is cut off in the
    // table. The size test comes first because a shorter string would make size() - 3 wrap round.
    if (c.err.size() > 3 && c.err.compare(c.err.size() - 3, 3, "...") == 0) {
      EXPECT_EQ(r.err.rfind(c.err.substr(0, c.err.size() - 3), 0), 0u) << r.err;
    } else {
      EXPECT_EQ(r.err, c.err);
    }
    // The whole folder is compared, so a refusal may not add to the log or touch an index either.
    EXPECT_EQ(tool_process::changed_files(before, tool_process::folder_contents("books")), "");
  }
}

TEST_F(Undo, ListsThePackItRefuses) {
  change([] {
    ASSERT_EQ(mark(ledger::CASHB1, 2, true), 0);
    dbase::select_table(ledger::CASHB1);
    ASSERT_EQ(dbase::pack(), 0);
  });
  const Ran r = undo("books", {"--last", "1"});
  EXPECT_EQ(r.status, 2);
  // The refused entry is described on standard output, with the values of the record the pack
  // removed, so a user can see what a backup would have to bring back.
  EXPECT_EQ(r.out,
            "refused: entry 8 at 2026-02-03 14:30:00 by varnholt entry 1: CASHB1 packed: 1 record removed\n"
            "    record 2: CASHREF2 100200, CB_NO 1 (Bank Account), DATE 2026-01-20, PERIOD 1, DETAILS Timber, "
            "VAT_CODE 1, NETRECD 0.00, VATRECD 0.00, NETPAID 120.00, VATPAID 24.00, NL_NO 200 (Purchases), BANK_REC 0\n");
  // --history shows it so too, under its record.
  const Ran h = setup({"--history", "books", "--table", "CASHB1", "--record", "2"});
  // A pack counts as an entry of each record it removed: record 2 was added in entry 6, marked in
  // 7 and packed away in 8.
  EXPECT_EQ(shown_ids(h.out), (std::vector<long>{6, 7, 8}));
}

// BANK_REC may be changed back in a locked period, unlike DETAILS in the refusals above.
TEST_F(Undo, LetsAClearingMarkInALockedPeriodGo) {
  change([] { ASSERT_EQ(edit_number(ledger::CASHB1, 1, ledger::BANK_REC, 1), 0); });
  const Ran filed = tool_process::run({kVat, "books", "--periods", "1-3", "--file"});
  ASSERT_EQ(filed.status, 0) << filed.err;
  // Read after the filing, so the difference found below is the work of the undo alone.
  const auto before = slurp("books/CASHB1.DBF");
  const Ran r = undo("books", {"--last", "1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(slurp("books/CASHB1.DBF"), before);
  EXPECT_EQ(indexes_fault("books"), "");
}

TEST_F(Undo, WaitsForNoOtherCopyUnlessAsked) {
  change([] { ASSERT_EQ(edit(ledger::NAMES1, 2, ledger::ALLNAMES, "Salse"), 0); });
  const auto before = tool_process::folder_contents("books");
  {
    // The block ends the exclusive lock before the files are compared and before the shared one is
    // taken.
    tool_process::TableLocks held("books", false);
    ASSERT_TRUE(held.held());
    const Ran r = undo("books", {"--last", "1"});
    // Status 3 tells a ledger that is busy from an undo that is refused, which ends with 2.
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err,
              "varnholt-setup: OPTION1.DBF is held by another copy of Varnholt; nothing was written (--wait waits for "
              "it)\n");
  }
  EXPECT_EQ(tool_process::changed_files(before, tool_process::folder_contents("books")), "");
  // A reader's shared lock keeps it out too.
  tool_process::TableLocks reading("books", true);
  ASSERT_TRUE(reading.held());
  // The undo fails even against a shared lock, so it needs the ledger to itself.
  EXPECT_EQ(undo("books", {"--last", "1"}).status, 3);
}

}  // namespace
}  // namespace audit_test
