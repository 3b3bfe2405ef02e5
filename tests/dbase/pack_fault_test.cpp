// Pack and reindex that fail part-way (a full disk: the nth call that writes fails) leave the
// table and every index reading exactly as before; once nothing fails they do their work.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "tests/dbase/faulty_fs.h"
#include "tests/dbase/file_snapshot.h"
#include "tests/dbase/table_fixture.h"

namespace {

using testing_support::TableTest;
using testing_support::snapshot;
using varnholt_test::FaultyFileSystem;
using varnholt_test::ScopedFileSystem;

class PackFaultTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    make_indexed_items();
    for (int i = 1; i <= 300; ++i) {
      add("R" + std::to_string(i % 37), i % 11, "20260101", i);
      if (i % 4 == 0) {
        ASSERT_EQ(dbase::mark_deleted(), 0);
      }
    }
    (void)dbase::close_all();
    before = snapshot();
  }
  std::string check() {
    std::string why;
    return dbase::check_indexes(&why) == 0 ? "ok" : why;
  }

  testing_support::Snapshot before;
};

TEST_F(PackFaultTest, FullDiskAtAnyWriteLeavesEverythingAsItWas) {
  const unsigned kinds = FaultyFileSystem::kCreate | FaultyFileSystem::kWrite | FaultyFileSystem::kSync |
                         FaultyFileSystem::kTruncate;
  for (long n = 1;; ++n) {
    ASSERT_LT(n, 500) << "pack never succeeded";
    reopen();
    FaultyFileSystem fs;
    int result;
    long injected;
    {
      ScopedFileSystem use(fs);
      fs.fail_nth(kinds, n);
      result = dbase::pack();
      injected = fs.faults_injected();
      fs.disarm();  // files opened meanwhile still go through it until closed
    }
    (void)dbase::close_all();
    if (injected == 0) {
      ASSERT_EQ(result, 0);
      reopen();
      EXPECT_EQ(dbase::record_count(), 225);
      EXPECT_EQ(check(), "ok");
      break;
    }
    EXPECT_NE(result, 0) << "a failure reported as success at call " << n;
    EXPECT_EQ(testing_support::changed_files(before, snapshot()), "") << "after a failure at call " << n;
  }
}

TEST_F(PackFaultTest, KilledAtAnyPointLeavesATableThatReadsWhole) {
  // fail_from: from the nth call on nothing more reaches the disk, as if the process died.
  for (long n = 1;; ++n) {
    ASSERT_LT(n, 500) << "pack never succeeded";
    reopen();
    FaultyFileSystem fs;
    long injected;
    {
      ScopedFileSystem use(fs);
      fs.fail_from(FaultyFileSystem::kMutations, n);
      (void)dbase::pack();
      injected = fs.faults_injected();
      fs.disarm();
    }
    (void)dbase::close_all();
    reported.clear();
    open_items();
    ASSERT_TRUE(reported.empty()) << "the table does not open after a crash at call " << n;
    const long count = dbase::record_count();
    EXPECT_TRUE(count == 300 || count == 225) << count << " records after a crash at call " << n;
    long live = 0;
    for ((void)dbase::go_top(); !dbase::at_eof(); (void)dbase::skip(1)) live += !dbase::is_deleted();
    EXPECT_EQ(live, 225);
    (void)dbase::close_all();
    // Whatever the indexes hold, a reindex makes them agree with the table again.
    reopen();
    if (check() != "ok") {
      ASSERT_EQ(dbase::reindex(), 0);
      EXPECT_EQ(check(), "ok");
    }
    (void)dbase::close_all();
    if (injected == 0) break;
    testing_support::restore(before);  // the next round starts from the same files
  }
}

TEST_F(PackFaultTest, ReindexThatFailsLeavesTheOldIndexes) {
  for (long n = 1;; ++n) {
    ASSERT_LT(n, 500) << "reindex never succeeded";
    reopen();
    FaultyFileSystem fs;
    int result;
    long injected;
    {
      ScopedFileSystem use(fs);
      fs.fail_nth(FaultyFileSystem::kMutations, n);
      result = dbase::reindex();
      injected = fs.faults_injected();
      fs.disarm();
    }
    (void)dbase::close_all();
    if (injected == 0) {
      EXPECT_EQ(result, 0);
      break;
    }
    EXPECT_NE(result, 0) << n;
    const auto now = snapshot();
    EXPECT_EQ(now.at("ITEMS.DBF"), before.at("ITEMS.DBF"));
    reopen();
    EXPECT_EQ(check(), "ok") << "after a failure at call " << n;
  }
}

}  // namespace
