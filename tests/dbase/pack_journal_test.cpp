// A pack cut short at any point (every call that changes the disk, in turn, is the last one
// that reaches it) is finished or undone by the next opening of the table: the table and its
// indexes are then of one generation, with no reindex, and a notice says which way it went.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "tests/dbase/faulty_fs.h"
#include "tests/dbase/table_fixture.h"

namespace {

using testing_support::TableTest;
using varnholt_test::FaultyFileSystem;
using varnholt_test::ScopedFileSystem;

std::map<std::string, std::string> folder() {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

void put_back(const std::map<std::string, std::string>& files) {
  for (const auto& entry : std::filesystem::directory_iterator(".")) std::filesystem::remove(entry.path());
  for (const auto& [name, bytes] : files) std::ofstream(name, std::ios::binary) << bytes;
}

std::set<std::string> names_of(const std::map<std::string, std::string>& files) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : files) names.insert(name);
  return names;
}

class PackJournalTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    dbase::set_notice_handler([this](const std::vector<std::string>& lines) { notices.push_back(lines); });
    make_indexed_items();
    for (int i = 1; i <= 300; ++i) {
      add("R" + std::to_string(i), i % 11, "20260101", i);
      if (i % 4 == 0) {
        ASSERT_EQ(dbase::mark_deleted(), 0);
      }
    }
    (void)dbase::close_all();
    before = folder();
  }
  void TearDown() override {
    dbase::set_notice_handler(nullptr);
    TableTest::TearDown();
  }
  // The references of the table's records in record order, and how many are marked.
  std::multiset<std::string> refs(long* marked) {
    std::multiset<std::string> out;
    *marked = 0;
    dbase::select_index(-1);
    for ((void)dbase::go_top(); !dbase::at_eof(); (void)dbase::skip(1)) {
      if (dbase::is_deleted())
        ++*marked;
      else
        out.insert(dbase::field_text(ref));
    }
    return out;
  }

  std::map<std::string, std::string> before;
  std::vector<std::vector<std::string>> notices;
};

TEST_F(PackJournalTest, ACrashAtAnyPointIsFinishedOrUndoneAtTheNextOpening) {
  reopen();
  long marked = 0;
  const std::multiset<std::string> live = refs(&marked);
  ASSERT_EQ(marked, 75);
  (void)dbase::close_all();
  int finished = 0, undone = 0;
  for (long n = 1;; ++n) {
    ASSERT_LT(n, 500) << "pack never succeeded";
    put_back(before);
    reopen();
    FaultyFileSystem fs;
    long injected;
    {
      ScopedFileSystem use(fs);
      fs.fail_from(FaultyFileSystem::kMutations, n);  // the process dies after n - 1 calls
      (void)dbase::pack();
      (void)dbase::close_all();  // nothing of what a closing would tidy reaches the disk either
      injected = fs.faults_injected();
      fs.disarm();
    }
    const bool journal_left = std::filesystem::exists("ITEMS.DBF.jnl");
    reported.clear();
    notices.clear();
    reopen();
    ASSERT_TRUE(reported.empty()) << "reported " << reported[0].code << " after a crash at call " << n;
    std::string why;
    EXPECT_EQ(dbase::check_indexes(&why), 0) << why << ", after a crash at call " << n;
    EXPECT_EQ(refs(&marked), live) << "after a crash at call " << n;
    const long count = dbase::record_count();
    EXPECT_TRUE((count == 225 && marked == 0) || (count == 300 && marked == 75))
        << count << " records, " << marked << " marked, after a crash at call " << n;
    // Said once when there was something to finish or undo, never otherwise.
    ASSERT_EQ(notices.size(), journal_left ? 1u : 0u) << "after a crash at call " << n;
    if (journal_left) {
      const std::string& said = notices[0][0];
      const bool was_finished = said.find("finished") != std::string::npos;
      EXPECT_EQ(said, std::string("The pack of ITEMS.DBF was cut short; it has now been ") +
                          (was_finished ? "finished." : "undone."));
      EXPECT_EQ(was_finished, count == 225) << "after a crash at call " << n;
      (was_finished ? finished : undone) += 1;
    }
    (void)dbase::close_all();
    EXPECT_EQ(names_of(folder()), names_of(before)) << "files left after a crash at call " << n;
    if (injected == 0) break;
  }
  // Crashes came both before and after the point of no return.
  EXPECT_GT(finished, 0);
  EXPECT_GT(undone, 0);
}

}  // namespace
