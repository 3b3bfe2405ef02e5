// Writes that fail (a full disk) or a process that waits for another one's lock: what was
// stored before stays stored, and nothing is reported as done that was not.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "tests/dbase/faulty_fs.h"
#include "tests/dbase/file_snapshot.h"
#include "tests/dbase/table_fixture.h"

namespace {

using testing_support::TableTest;
using varnholt_test::FaultyFileSystem;
using varnholt_test::ScopedFileSystem;

class TableFaultTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    dbase::set_index_keys_per_block_for_tests(3);  // deep trees: a change splits and joins blocks
    make_indexed_items();
    for (int i = 1; i <= 40; ++i) add("R" + std::to_string(i % 7), i % 5, "20260101", i);
    ASSERT_EQ(dbase::go_record(20), 0);
    ASSERT_EQ(dbase::mark_deleted(), 0);
    (void)dbase::close_all();
  }
  void TearDown() override {
    TableTest::TearDown();
    dbase::set_index_keys_per_block_for_tests(0);
  }
  std::string check() {
    std::string why;
    return dbase::check_indexes(&why) == 0 ? "ok" : why;
  }
};

// A change of the table: the calls that make it (returning the first failure, or what the last
// one returned), and what the table shows once it has been made. Each is stored by the flush
// that follows it (the appends wait in memory for it).
struct Fields {
  dbase::FieldHandle ref, book, date, amount;
};
struct Change {
  const char* name;
  int (*make)(const Fields&);
  std::string (*made)(const Fields&);  // "" when the change is there
  // The change is written by a move, which may fail on its own after the change went
  // through whole (reading the record it moves to).
  bool by_a_move = false;
  // Made before the file calls begin to fail, so that only the flush fails: a change of
  // several steps, each of which stands once it has returned.
  bool flush_alone = false;
};

std::string text_of(dbase::FieldHandle f) { return dbase::field_text(f); }

const Change kChanges[] = {
    {"append",
     [](const Fields& t) {
       if (dbase::go_record(0) != 0 || dbase::write_field(t.ref, "NEW") != 0 ||
           dbase::write_field_integer(t.book, 3) != 0 || dbase::write_field(t.date, "20270303") != 0 ||
           dbase::write_field(t.amount, 99.0) != 0)
         return -1;
       return dbase::append();
     },
     [](const Fields& t) -> std::string {
       if (dbase::record_count() != 41) return "count " + std::to_string(dbase::record_count());
       if (dbase::go_record(41) != 0) return "record 41 cannot be read";
       return text_of(t.ref) == "NEW   " ? "" : "record 41 is " + text_of(t.ref);
     }},
    {"five appends and a write of one of them",
     [](const Fields& t) {
       for (int i = 1; i <= 5; ++i)
         if (dbase::go_record(0) != 0 || dbase::write_field(t.ref, "BATCH" + std::to_string(i)) != 0 ||
             dbase::write_field_integer(t.book, i) != 0 || dbase::write_field(t.date, "20270303") != 0 ||
             dbase::append() != 0)
           return -1;
       if (dbase::go_record(43) != 0 || dbase::write_field(t.ref, "BATCH9") != 0) return -1;
       return dbase::write_record(43);
     },
     [](const Fields& t) -> std::string {
       if (dbase::record_count() != 45) return "count " + std::to_string(dbase::record_count());
       for (int i = 1; i <= 5; ++i) {
         if (dbase::go_record(40 + i) != 0) return "record " + std::to_string(40 + i) + " cannot be read";
         const std::string want = "BATCH" + std::to_string(i == 3 ? 9 : i);
         if (text_of(t.ref) != want) return "record " + std::to_string(40 + i) + " is " + text_of(t.ref);
       }
       return "";
     },
     false, true},
    {"write of a record with new keys",
     [](const Fields& t) {
       if (dbase::go_record(7) != 0) return -1;
       if (dbase::write_field(t.ref, "CHANGE") != 0 || dbase::write_field_integer(t.book, 9) != 0 ||
           dbase::write_field(t.date, "20270101") != 0)
         return -1;
       return dbase::write_record(7);
     },
     [](const Fields& t) -> std::string {
       if (dbase::go_record(7) != 0) return "record 7 cannot be read";
       return text_of(t.ref) == "CHANGE" && dbase::field_integer(t.book) == 9 ? "" : "record 7 is " + text_of(t.ref);
     }},
    {"changed record written on moving",
     [](const Fields& t) {
       if (dbase::go_record(12) != 0) return -1;
       if (dbase::write_field(t.ref, "MOVED") != 0) return -1;
       return dbase::go_record(1);
     },
     [](const Fields& t) -> std::string {
       if (dbase::go_record(12) != 0) return "record 12 cannot be read";
       return text_of(t.ref) == "MOVED " ? "" : "record 12 is " + text_of(t.ref);
     },
     true},
    {"deletion mark",
     [](const Fields&) {
       if (dbase::go_record(5) != 0) return -1;
       return dbase::mark_deleted();
     },
     [](const Fields&) -> std::string {
       if (dbase::go_record(5) != 0) return "record 5 cannot be read";
       return dbase::is_deleted() ? "" : "record 5 is not marked";
     }},
    {"recall",
     [](const Fields&) {
       if (dbase::go_record(20) != 0) return -1;
       return dbase::recall();
     },
     [](const Fields&) -> std::string {
       if (dbase::go_record(20) != 0) return "record 20 cannot be read";
       return dbase::is_deleted() ? "record 20 is still marked" : "";
     }},
};

// Each change and its flush with the nth file call failing, for n = 1, 2, ... until it goes
// through: a change that fails (in the flush too) is reported as failed and leaves every file
// exactly as before; one that goes through is there whole, in the table and every index.
TEST_F(TableFaultTest, AChangeThatFailsAtAnyCallLeavesEveryFileAsBefore) {
  const testing_support::Snapshot before = testing_support::snapshot();
  for (const Change& change : kChanges) {
    SCOPED_TRACE(change.name);
    long failed = 0;
    for (long n = 1;; ++n) {
      ASSERT_LT(n, 200) << "the change never went through";
      FaultyFileSystem fs;
      long injected;
      int result;
      reported.clear();
      {
        ScopedFileSystem use(fs);
        reopen();  // the files go through the faulty file system from here on
        if (change.flush_alone) {
          ASSERT_EQ(change.make({ref, book, date, amount}), 0);
        }
        fs.fail_nth(FaultyFileSystem::kAll & ~FaultyFileSystem::kLock, n);
        result = change.flush_alone ? 0 : change.make({ref, book, date, amount});
        if (result == 0) result = dbase::flush();
        injected = fs.faults_injected();
        fs.disarm();
        (void)dbase::close_all();
      }
      if (injected == 0) {
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(reported.empty());
        reopen();
        EXPECT_EQ(change.made({ref, book, date, amount}), "");
        EXPECT_EQ(check(), "ok");
        (void)dbase::close_all();
        testing_support::restore(before);
        break;
      }
      SCOPED_TRACE("call " + std::to_string(n) + " failed");
      ++failed;
      EXPECT_LT(result, 0) << "a failure reported as success";
      EXPECT_FALSE(reported.empty()) << "a failure not shown";
      const std::string changed = testing_support::changed_files(before, testing_support::snapshot());
      if (change.by_a_move && !changed.empty()) {  // then the change is there whole
        reopen();
        EXPECT_EQ(change.made({ref, book, date, amount}), "");
        EXPECT_EQ(check(), "ok");
        (void)dbase::close_all();
      } else {
        EXPECT_EQ(changed, "");
      }
      testing_support::restore(before);
    }
    EXPECT_GE(failed, 1);
    std::printf("%s and its flush: %ld failing calls, every file as before after each\n", change.name, failed);
  }
}

// Each change stopped at every point: from the nth file call on nothing more reaches the disk,
// either for good (a crash) or until the disk works again before the table is flushed and
// closed (space freed), so that taking the change back failed too and the flush must not clear
// the change flag over indexes that may be out of step. Either way the next opening finds the
// table with the change whole or not there at all, and indexes that agree with it (mended as
// they are opened); the change flag is clear again once the table is closed.
TEST_F(TableFaultTest, AChangeCutShortAtAnyPointIsWholeOrAbsentAtTheNextOpening) {
  const testing_support::Snapshot before = testing_support::snapshot();
  for (const bool disk_comes_back : {false, true}) {
    SCOPED_TRACE(disk_comes_back ? "the disk works again before closing" : "a crash");
    for (const Change& change : kChanges) {
      SCOPED_TRACE(change.name);
      for (long n = 1;; ++n) {
        ASSERT_LT(n, 200) << "the change never went through";
        SCOPED_TRACE("stopped at call " + std::to_string(n));
        FaultyFileSystem fs;
        long injected;
        {
          ScopedFileSystem use(fs);
          reopen();
          if (change.flush_alone) {
            ASSERT_EQ(change.make({ref, book, date, amount}), 0);
          }
          fs.fail_from(FaultyFileSystem::kMutations, n);
          if (change.flush_alone || change.make({ref, book, date, amount}) == 0) (void)dbase::flush();
          injected = fs.faults_injected();
          if (disk_comes_back) fs.disarm();
          (void)dbase::close_all();  // what it still tries to write is lost too, unless the disk came back
          // A crash may also come while the close writes the indexes back: those points too.
          if (!disk_comes_back) injected = fs.faults_injected();
        }
        reported.clear();
        reopen();
        EXPECT_TRUE(reported.empty()) << reported.front().code;
        EXPECT_EQ(check(), "ok");
        const std::string made = change.made({ref, book, date, amount});
        (void)dbase::close_all();
        const testing_support::Snapshot after = testing_support::snapshot();
        EXPECT_EQ(after.at("ITEMS.DBF")[14], 0) << "the change flag is still set";
        if (!made.empty()) {  // not there: then the table reads as before
          reopen();
          dbase::select_index(-1);
          EXPECT_EQ(dbase::record_count(), 40);
          (void)dbase::close_all();
        }
        testing_support::restore(before);
        if (injected == 0) {
          std::printf("%s, %s: cut at each of %ld points, whole or absent after each\n", change.name,
                      disk_comes_back ? "the disk back before the close" : "a crash", n - 1);
          break;
        }
      }
    }
  }
}

// A crash between a record and its index entries (record 41 written and counted, the change
// flag set, no entry for it in any index), then an opening on a disk that fails at each point
// of the opening's rebuilds in turn. Whatever index could not be rebuilt, the flag stays set
// when the table closes, so that the next opening, with the disk working again, rebuilds every
// index and each holds record 41 (before, the first opening cleared the flag all the same, and
// the indexes stayed without the record for good).
TEST_F(TableFaultTest, AnOpeningWhoseRebuildFailsKeepsTheChangeFlagForTheNext) {
  ASSERT_EQ(dbase::close_all(), 0);
  open_items();  // without its indexes
  add("NEW", 3, "20270303", 99.0);
  ASSERT_EQ(dbase::close_all(), 0);
  {
    std::fstream f("ITEMS.DBF", std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(14);
    f.put('\1');
  }
  const testing_support::Snapshot crashed = testing_support::snapshot();
  const struct {
    const char* name;
    const char* filter;  // the files whose calls fail
    unsigned ops;
    bool from;  // the nth call and every one after it, else the nth alone
  } kDisks[] = {
      {"full for the rebuilt indexes from their nth write on", ".tmp", FaultyFileSystem::kWrite, true},
      {"failing the nth call that changes it, alone", "", FaultyFileSystem::kMutations, false},
  };
  for (const auto& disk : kDisks) {
    SCOPED_TRACE(disk.name);
    long failed = 0;
    for (long n = 1;; ++n) {
      ASSERT_LT(n, 200) << "the opening never went through";
      SCOPED_TRACE("call " + std::to_string(n));
      testing_support::restore(crashed);
      FaultyFileSystem fs;
      long injected;
      reported.clear();
      {
        ScopedFileSystem use(fs);
        fs.set_filter(disk.filter);
        if (disk.from) fs.fail_from(disk.ops, n); else fs.fail_nth(disk.ops, n);
        reopen();  // each index is rebuilt as it is attached
        (void)dbase::close_all();  // may fail on this disk too; what it reported is looked at below
        injected = fs.faults_injected();
      }
      if (!reported.empty()) {
        ++failed;
        EXPECT_NE(testing_support::snapshot().at("ITEMS.DBF")[14], 0) << "a failed rebuild cleared the change flag";
      }
      reported.clear();
      reopen();
      EXPECT_TRUE(reported.empty()) << reported.front().code;
      EXPECT_EQ(check(), "ok");
      dbase::select_index(dbase::find_index("BYREF"));
      EXPECT_EQ(dbase::seek_text("NEW"), dbase::kMoved);
      EXPECT_EQ(dbase::record_number(), 41);
      EXPECT_EQ(dbase::close_all(), 0);
      EXPECT_EQ(testing_support::snapshot().at("ITEMS.DBF")[14], 0) << "the change flag is still set";
      if (injected == 0) {
        std::printf("opening on a disk %s: %ld points, %ld with a failure reported and the flag kept\n",
                    disk.name, n - 1, failed);
        break;
      }
    }
    EXPECT_GE(failed, 3) << "no rebuild failed";
  }
  testing_support::restore(crashed);
}

TEST_F(TableFaultTest, OpeningWaitsWhileAnotherProcessHoldsTheTable) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    auto f = dbase::file_system().open("ITEMS.DBF");
    const bool locked = f && f->lock(dbase::kLockBase, 1, false) == 0;
    char c = locked ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1) _exit(2);
    usleep(1500 * 1000);  // hold it for a while, then end (which releases it)
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  const auto start = std::chrono::steady_clock::now();
  EXPECT_GE(dbase::open_table("ITEMS"), 0);  // waits until the other process lets go
  const auto waited = std::chrono::steady_clock::now() - start;
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_GE(waited, std::chrono::milliseconds(1000)) << "opened while the other process held the lock";
  EXPECT_TRUE(reported.empty());
}

}  // namespace

namespace {

TEST_F(TableFaultTest, ALockRefusedForAnyOtherReasonIsError400WithErrno) {
  FaultyFileSystem fs;
  ScopedFileSystem use(fs);
  fs.fail_nth(FaultyFileSystem::kLock, 1);  // fails with EIO
  EXPECT_EQ(dbase::open_table("ITEMS"), -1);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].code, 400);
  EXPECT_EQ(reported[0].extra, (std::vector<std::string>{"errno", std::to_string(EIO)}));
  EXPECT_GE(dbase::open_table("ITEMS"), 0);  // granted the next time
  (void)dbase::close_all();  // while its files still have the file system they were opened on
}

// A table open without its lock, opened again with it, whose lock is then refused: the opening
// fails, as for a table that could not be opened, instead of handing out a table unlocked.
TEST_F(TableFaultTest, ALockRefusedToATableOpenWithoutItFailsTheOpening) {
  FaultyFileSystem fs;
  ScopedFileSystem use(fs);
  ASSERT_GE(dbase::open_table("ITEMS", false), 0);
  fs.fail_nth(FaultyFileSystem::kLock, 1);
  EXPECT_EQ(dbase::open_table("ITEMS"), -1);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].code, 400);
  EXPECT_GE(dbase::open_table("ITEMS"), 0);  // granted the next time
  (void)dbase::close_all();
}

// A flush writes the indexes' blocks without syncing them; closing makes every index reach the
// disk, and an index that cannot is a close that failed, not only a failure shown, and leaves
// the change flag set for the next opening.
TEST_F(TableFaultTest, AnIndexThatCannotReachTheDiskAtTheCloseFailsIt) {
  FaultyFileSystem fs;
  {
    ScopedFileSystem use(fs);
    reopen();
    add("CLOSE", 4, "20270404", 4.0);
    ASSERT_EQ(dbase::flush(), 0);
    fs.set_filter("BYBOOK.NDX");
    fs.fail_nth(FaultyFileSystem::kSync, 1);  // the close's sync of BYBOOK.NDX
    reported.clear();
    EXPECT_EQ(dbase::close_all(), -1);
    EXPECT_EQ(fs.faults_injected(), 1);
    EXPECT_TRUE(reported_code(dbase::kErrWrite));
  }
  EXPECT_NE(testing_support::snapshot().at("ITEMS.DBF")[14], 0) << "the change flag was cleared";
  reported.clear();
  reopen();  // rebuilds the indexes
  EXPECT_TRUE(reported.empty());
  EXPECT_EQ(check(), "ok");
  EXPECT_EQ(dbase::record_count(), 41);
}

}  // namespace
