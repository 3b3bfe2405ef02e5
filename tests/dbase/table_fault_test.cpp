// Writes that fail (a full disk) or a process that waits for another one's lock: what was
// stored before stays stored, and nothing is reported as done that was not.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "tests/dbase/faulty_fs.h"
#include "tests/dbase/table_fixture.h"

namespace {

using testing_support::TableTest;
using varnholt_test::FaultyFileSystem;
using varnholt_test::ScopedFileSystem;

class TableFaultTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    make_indexed_items();
    for (int i = 1; i <= 40; ++i) add("R" + std::to_string(i % 7), i % 5, "20260101", i);
    dbase::close_all();
  }
  // The first 40 records read as they were written.
  void expect_original_records() {
    dbase::select_index(-1);
    for (long n = 1; n <= 40; ++n) {
      ASSERT_EQ(dbase::go_record(n), 0);
      EXPECT_STREQ(dbase::field_text(ref), ("R" + std::to_string(n % 7) + std::string(6, ' ')).substr(0, 6).c_str());
      EXPECT_EQ(dbase::field_number(amount), n);
    }
  }
};

TEST_F(TableFaultTest, AppendOrModifyThatFailsNeverHarmsStoredRecords) {
  for (int kind = 0; kind < 2; ++kind) {
    for (long n = 1;; ++n) {
      ASSERT_LT(n, 100);
      FaultyFileSystem fs;
      long injected;
      int result;
      {
        ScopedFileSystem use(fs);
        reopen();  // the files go through the faulty file system from here on
        fs.fail_nth(FaultyFileSystem::kWrite | FaultyFileSystem::kSync, n);
        if (kind == 0) {
          dbase::go_record(0);
          dbase::write_field(ref, "NEW");
          dbase::write_field(amount, 99.0);
          result = dbase::append();
          if (dbase::flush() != 0) result = -1;
        } else {
          ASSERT_EQ(dbase::go_record(41 - 1), 0);
          dbase::write_field(ref, "CHANGE");
          result = dbase::flush();
        }
        injected = fs.faults_injected();
        fs.disarm();
        dbase::close_all();
      }
      const std::vector<testing_support::Reported> during = reported;
      reported.clear();
      reopen();
      ASSERT_TRUE(reported.empty()) << "kind " << kind << ", failure at call " << n;
      reported = during;
      if (injected == 0) {
        EXPECT_EQ(result, 0);
        EXPECT_GT(n, 2) << "the fault loop never reached the writes";
        break;
      }
      EXPECT_NE(result, 0) << "a failure reported as success at call " << n;
      EXPECT_TRUE(reported_code(160)) << "no write error shown at call " << n;
      reported.clear();
      const long count = dbase::record_count();
      EXPECT_TRUE(count == 40 || count == 41) << count;
      if (kind == 1) {
        ASSERT_EQ(dbase::go_record(40), 0);
        const std::string now = dbase::field_text(ref);
        EXPECT_TRUE(now == "R5    " || now == "CHANGE") << now;
      }
      // Whatever the failure left in the indexes, a reindex makes them agree again.
      std::string why;
      if (dbase::check_indexes(&why) != 0) {
        ASSERT_EQ(dbase::reindex(), 0);
      }
      EXPECT_EQ(dbase::check_indexes(&why), 0) << why;
      dbase::select_index(-1);
      if (kind == 0) expect_original_records();
      dbase::close_all();
      // Put the table back as SetUp left it for the next round.
      if (count == 41 || kind == 1) {
        reopen();
        if (kind == 0) {
          ASSERT_EQ(dbase::go_record(41), 0);
          ASSERT_EQ(dbase::mark_deleted(), 0);
          ASSERT_EQ(dbase::pack(), 0);
        } else {
          ASSERT_EQ(dbase::go_record(40), 0);
          dbase::write_field(ref, "R5");
          ASSERT_EQ(dbase::flush(), 0);
        }
        dbase::close_all();
      }
    }
  }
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
}

}  // namespace
