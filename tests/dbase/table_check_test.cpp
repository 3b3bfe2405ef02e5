// Checking a table without changing it (Table::open_to_check, Index::open read only,
// Table::check_index), and making an index again over a file that is missing or damaged
// (Table::make_index), whole or not at all.
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dbase/table.h"
#include "tests/dbase/faulty_fs.h"
#include "tests/dbase/file_snapshot.h"
#include "tests/dbase/table_fixture.h"

namespace {

using dbase::Index;
using dbase::Table;
using testing_support::TableTest;
using varnholt_test::FaultyFileSystem;
using varnholt_test::ScopedFileSystem;

// Goes through a standard stream and not dbase::file_system(), so planting damaged bytes is never
// counted or failed by a FaultyFileSystem in use. The temporary stream closes at the end of the
// statement, so the bytes can be read back as soon as this returns.
void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A file that cannot be opened reads as an empty string; no error is raised.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Whether another process can take the exclusive lock of ITEMS.DBF just now: 0 yes, 1 held.
int other_process_locks() {
  // The child opens the file for itself, so it shares no open file with the parent. It leaves by
  // _exit, which skips the exit handlers and stream buffers inherited from the test program.
  // Status 2 means the file did not open, and 3 is returned when the child did not exit normally.
  const pid_t child = fork();
  if (child == 0) {
    auto f = dbase::file_system().open("ITEMS.DBF");
    _exit(f ? f->lock(dbase::kLockBase, 1, false) : 2);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
}

// Sixty records, R100 down to R41, with BOOK running 0 to 6 over and over, so BYBOOK holds many
// equal keys. SetUp closes everything, because the tests open Table objects of their own on the
// same files.
class TableCheck : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    make_indexed_items();
    for (int i = 0; i < 60; ++i) add("R" + std::to_string(100 - i), i % 7, "20260115", i * 1.25);
    (void)dbase::close_all();
  }
  // Attaches the indexes in a fixed order, which the tests rely on: position 0 is BYREF, 1 BYBOOK,
  // 2 BYDATE. An index that does not open is passed over without a word and the later ones move
  // up, so a test that needs all three has to check the number attached.
  std::unique_ptr<Table> open_checked(Table::CheckState* state) {
    std::unique_ptr<Table> t = Table::open_to_check("ITEMS.DBF", state);
    if (!t) return t;
    for (const char* name : {"BYREF.NDX", "BYBOOK.NDX", "BYDATE.NDX"})
      if (auto index = Index::open(name, t->layout(), true)) (void)t->attach_index(std::move(index));
    return t;
  }
};

TEST_F(TableCheck, ReadsOnlyAndReportsWhatACrashLeftWithoutMendingIt) {
  std::string bytes = read_file("ITEMS.DBF");
  bytes[14] = 1;  // the change flag of a copy that died during a change
  write_file("ITEMS.DBF", bytes);
  write_file("ITEMS.DBF.jnl", "varnholt pack journal 1\nfile\tITEMS.DBF.pack\tITEMS.DBF\n");
  write_file("ITEMS.DBF.pack", "part of a pack");
  write_file("BYREF.NDX.tmp", "part of a rebuild");
  // Taken after the leftovers are planted, so the comparison at the end also shows that the
  // journal, the part pack and the part rebuild were neither used nor removed.
  const testing_support::Snapshot before = testing_support::snapshot();

  // No fault is armed; the object is here to count calls. It is in use before the table is opened,
  // so the opening is counted too.
  FaultyFileSystem fs;
  ScopedFileSystem use(fs);
  Table::CheckState state;
  std::unique_ptr<Table> t = open_checked(&state);
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(state.held);
  EXPECT_TRUE(state.change_cut_short);
  EXPECT_EQ(state.pack, dbase::PackCutShort::kNotCommitted);
  EXPECT_EQ(state.stored, 60);
  ASSERT_EQ(t->indexes().size(), 3u);
  for (std::size_t x = 0; x < 3; ++x) {
    std::string why;
    EXPECT_EQ(t->check_index(x, &why), 0) << why;
  }
  // Calls the forked child makes are counted in its own copy of fs and do not disturb the counts
  // tested below.
  EXPECT_EQ(other_process_locks(), 1) << "a checking copy must keep writers out";
  (void)t->close();
  t.reset();
  EXPECT_EQ(other_process_locks(), 0);
  for (auto op : {FaultyFileSystem::kCreate, FaultyFileSystem::kWrite, FaultyFileSystem::kTruncate,
                  FaultyFileSystem::kSync, FaultyFileSystem::kRename, FaultyFileSystem::kRemove,
                  FaultyFileSystem::kSyncDirectory})
    EXPECT_EQ(fs.calls(op), 0) << "op " << op;
  EXPECT_EQ(testing_support::changed_files(before, testing_support::snapshot()), "");
  EXPECT_TRUE(reported.empty());
}

TEST_F(TableCheck, ATableThatAnotherProcessHoldsIsHeldAndNothingIsReported) {
  // The child writes to ready once it has tried for the lock, and then keeps the lock while it
  // waits on go. The parent therefore tries the table at a moment when the lock is known to be
  // held, with no sleeping.
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t child = fork();
  if (child == 0) {
    auto f = dbase::file_system().open("ITEMS.DBF");
    char c = f && f->lock(dbase::kLockBase, 1, false) == 0 ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1 || read(go[0], &c, 1) != 1) _exit(2);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  Table::CheckState state;
  EXPECT_EQ(Table::open_to_check("ITEMS.DBF", &state), nullptr);
  EXPECT_TRUE(state.held);
  EXPECT_TRUE(reported.empty());
  ASSERT_EQ(write(go[1], "g", 1), 1);
  // Waiting for the child to end makes sure its lock is gone before the second try. The same state
  // is passed again, so that call must also clear the held flag set by the first.
  waitpid(child, nullptr, 0);
  EXPECT_NE(Table::open_to_check("ITEMS.DBF", &state), nullptr);
  EXPECT_FALSE(state.held);
}

TEST_F(TableCheck, AHeaderThatCountsMoreRecordsThanTheFileHoldsIsDescribedInFigures) {
  std::string bytes = read_file("ITEMS.DBF");
  // The count is four bytes from offset 4, low byte first. Both 60 and 70 fit in the low byte, so
  // changing that one is enough.
  bytes[4] = 70;  // 70 records counted, 60 there
  write_file("ITEMS.DBF", bytes);
  Table::CheckState state;
  EXPECT_EQ(Table::open_to_check("ITEMS.DBF", &state), nullptr);
  EXPECT_EQ(state.fault, "its header counts 70 records of 40 bytes, but the file holds only 60");
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].code, dbase::kErrData);
}

TEST_F(TableCheck, AnEntryWhoseKeyIsNotItsRecordsIsNamed) {
  std::string bytes = read_file("ITEMS.DBF");
  // 32 bytes of header, five field descriptors of 32 and an end byte make 193. In the record come
  // the mark (1), REF (6) and then BOOK, two wide and right-aligned, so the last + 1 reaches its
  // units digit. The index files are not touched, so BYBOOK still has record 1 under 0.
  const std::size_t header = 32 + 5 * 32 + 1;
  bytes[header + 1 + 6 + 1] = '9';  // BOOK of record 1: 0 becomes 9
  write_file("ITEMS.DBF", bytes);
  Table::CheckState state;
  std::unique_ptr<Table> t = open_checked(&state);
  ASSERT_NE(t, nullptr);
  std::string why;
  EXPECT_EQ(t->check_index(0, &why), 0) << why;  // BYREF: its key did not change
  EXPECT_NE(t->check_index(1, &why), 0);
  EXPECT_EQ(why, "the entry of record 1 does not hold its key");
}

// Changes the count alone, low byte first: 58 is written as 3A 00 00 00. The records past the
// count stay in the file.
void set_header_count(std::uint32_t count) {
  std::string bytes = read_file("ITEMS.DBF");
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>(count >> (8 * i));
  write_file("ITEMS.DBF", bytes);
}

// Indexes that hold records past the count are checked as the table counting them, reading
// only; the format check of a sound table passes, and reads only too.
TEST_F(TableCheck, ATableIsCheckedAsCountingTheRecordsItsIndexesHoldReadingOnly) {
  set_header_count(58);
  const testing_support::Snapshot before = testing_support::snapshot();
  FaultyFileSystem fs;
  ScopedFileSystem use(fs);
  Table::CheckState state;
  std::unique_ptr<Table> t = open_checked(&state);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(state.stored, 60);
  std::string why;
  EXPECT_EQ(t->check_format(&why), 0) << why;
  EXPECT_NE(t->check_index(0, &why), 0);
  EXPECT_EQ(why, "60 entries for 58 records");
  // The count may be set only from the header's 58 up to the 60 records stored, so one step
  // outside each end is tried. Setting it to 60 changes what the open table counts, not the file,
  // as the snapshot at the end shows.
  EXPECT_NE(t->count_for_check(61), 0) << "past the records the file holds";
  EXPECT_NE(t->count_for_check(57), 0) << "below the count";
  ASSERT_EQ(t->count_for_check(60), 0);
  EXPECT_EQ(t->record_count(), 60);
  for (std::size_t x = 0; x < 3; ++x) EXPECT_EQ(t->check_index(x, &why), 0) << why;
  std::vector<char> record(static_cast<std::size_t>(t->layout().record_length));
  ASSERT_EQ(t->read_stored_record(60, record.data()), 0);
  // Record 60 was added with i = 59, so its reference is 100 - 59 = 41. The + 1 steps over the
  // deletion mark.
  EXPECT_EQ(std::string(record.data() + 1, 3), "R41");
  EXPECT_NE(t->read_stored_record(61, record.data()), 0);
  // Closed before the calls are counted, so that a write made while closing would show up as well.
  t.reset();
  for (auto op : {FaultyFileSystem::kCreate, FaultyFileSystem::kWrite, FaultyFileSystem::kTruncate,
                  FaultyFileSystem::kSync, FaultyFileSystem::kRename, FaultyFileSystem::kRemove,
                  FaultyFileSystem::kSyncDirectory})
    EXPECT_EQ(fs.calls(op), 0) << "op " << op;
  EXPECT_EQ(testing_support::changed_files(before, testing_support::snapshot()), "");
}

// The count corrected: one header write, made durable, or the header as it was.
TEST_F(TableCheck, ACountCorrectedIsWrittenWholeOrNotAtAll) {
  set_header_count(58);
  dbase::set_notice_handler([](const std::vector<std::string>&) {});  // the opening's, on the count
  const testing_support::Snapshot before = testing_support::snapshot();
  // Round n fails the nth changing call; the first round in which no fault is reached is the clean
  // run and ends the loop. A failed round must leave the files as they were, so the next starts
  // from the same state without a restore.
  for (long n = 1;; ++n) {
    FaultyFileSystem fs;
    ScopedFileSystem use(fs);
    std::unique_ptr<Table> t = Table::open("ITEMS.DBF", true);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(t->correct_count(61), 0) << "past the records the file holds";
    // Armed after the opening and the refused count, so the fault can only fall in the correction
    // itself.
    fs.fail_nth(FaultyFileSystem::kMutations, n);
    const int result = t->correct_count(60);
    if (fs.faults_injected() == 0) {
      ASSERT_EQ(result, 0);
      EXPECT_EQ(t->record_count(), 60);
      // fs is new in each round, so this one write is the total for the opening and the correction
      // together.
      EXPECT_EQ(fs.calls(FaultyFileSystem::kWrite), 1) << "the header alone is written";
      break;
    }
    EXPECT_NE(result, 0) << n;
    EXPECT_EQ(t->record_count(), 58) << n;
    t.reset();
    EXPECT_EQ(testing_support::changed_files(before, testing_support::snapshot()), "") << "fault " << n;
    ASSERT_LT(n, 10);
  }
  // Opened again without the faulty file system, to show that the count of 60 is in the file and
  // agrees with the untouched indexes.
  std::unique_ptr<Table> t = Table::open("ITEMS.DBF", true);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->record_count(), 60);
  for (const char* name : {"BYREF.NDX", "BYBOOK.NDX", "BYDATE.NDX"}) (void)t->attach_index(Index::open(name, t->layout()));
  std::string why;
  EXPECT_EQ(t->check_indexes(&why), 0) << why;
  dbase::set_notice_handler(nullptr);
}

class MakeIndex : public TableCheck {
 protected:
  // The table open for use, without indexes.
  std::unique_ptr<Table> open_for_use() { return Table::open("ITEMS.DBF", true); }
  // Takes what make_index or attach_index returned, where a negative position means failure.
  // Expression and key type are checked as well, since a rebuilt index must carry its definition
  // and not just the right entries.
  void expect_sound(Table& t, int position) {
    std::string why;
    ASSERT_GE(position, 0);
    EXPECT_EQ(t.check_index(static_cast<std::size_t>(position), &why), 0) << why;
    EXPECT_EQ(t.indexes()[position]->expression(), "BOOK");
    EXPECT_EQ(t.indexes()[position]->key_type(), 'N');
  }
};

TEST_F(MakeIndex, OverAMissingFileOrOneThatDoesNotOpen) {
  for (const std::string& old : {std::string(), std::string("not an index at all")}) {
    if (old.empty())
      std::remove("BYBOOK.NDX");
    else
      write_file("BYBOOK.NDX", old);
    std::unique_ptr<Table> t = open_for_use();
    ASSERT_NE(t, nullptr);
    expect_sound(*t, t->make_index("BYBOOK.NDX", "BOOK"));
    (void)t->close();
    // The new table is opened before the assignment destroys the old one, hence the close just
    // above. Reading the index back from disk shows that the file is sound, not merely the object
    // make_index attached.
    t = open_for_use();
    auto reopened = Index::open("BYBOOK.NDX", t->layout());
    ASSERT_NE(reopened, nullptr);
    expect_sound(*t, t->attach_index(std::move(reopened)));
  }
  EXPECT_FALSE(std::ifstream("BYBOOK.NDX.tmp").good());
}

TEST_F(MakeIndex, AFailureAtAnyStepLeavesTheOldFileAsItWasAndNothingAttached) {
  write_file("BYBOOK.NDX", "a damaged index");
  const testing_support::Snapshot before = testing_support::snapshot();
  for (long n = 1;; ++n) {
    FaultyFileSystem fs;
    ScopedFileSystem use(fs);
    std::unique_ptr<Table> t = open_for_use();
    ASSERT_NE(t, nullptr);
    fs.fail_nth(FaultyFileSystem::kMutations, n);
    const int position = t->make_index("BYBOOK.NDX", "BOOK");
    if (fs.faults_injected() == 0) {
      expect_sound(*t, position);
      break;
    }
    // Unlike a corrected count, an injected fault does not always mean failure here, so the result
    // decides which state to expect: nothing attached and the old files, or a sound new index.
    if (position < 0) {
      EXPECT_TRUE(t->indexes().empty()) << n;
      (void)t->close();
      EXPECT_EQ(testing_support::changed_files(before, testing_support::snapshot()), "") << "fault " << n;
    } else {
      // Only making the rename durable failed: the new index is in place.
      expect_sound(*t, position);
      (void)t->close();
      // This round replaced the damaged file, so it is put back for the next one. The other branch
      // has just shown that nothing changed.
      testing_support::restore(before);
    }
    ASSERT_LT(n, 100);
  }
}

}  // namespace
