// A change log attached to a table (change_log.h): told of each change with the record's
// bytes before and after, the change flag set first and nothing of the change written yet;
// a refusal leaves the table and its indexes byte for byte as they were; a change that fails
// and is taken back is taken back from the log too; flush() makes the log durable while the
// flag is set, and the flag is cleared when the table is closed.
#include <fstream>
#include <iterator>

#include "dbase/change_log.h"
#include "tests/dbase/faulty_fs.h"
#include "tests/dbase/file_snapshot.h"
#include "tests/dbase/table_fixture.h"

namespace {

using testing_support::TableTest;
using varnholt_test::FaultyFileSystem;
using varnholt_test::ScopedFileSystem;

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The bytes of ITEMS.DBF's record recno as the file holds them ("" past its end).
std::string stored_record(long recno) {
  const std::string f = file_bytes("ITEMS.DBF");
  const std::size_t header = static_cast<unsigned char>(f[8]) | static_cast<unsigned char>(f[9]) << 8;
  const std::size_t len = static_cast<unsigned char>(f[10]) | static_cast<unsigned char>(f[11]) << 8;
  const std::size_t at = header + (recno - 1) * len;
  return at + len <= f.size() ? f.substr(at, len) : "";
}
bool flag_in_file() { return file_bytes("ITEMS.DBF")[14] != 0; }

// What the log was told, with what the file held at that moment.
struct Told {
  char what = 0;  // 'C' a change, 'A' an add, 'P' a pack, 'X' abandoned, 'S' sync
  long recno = 0;
  std::string before, after;
  long count_before = 0;
  std::vector<std::pair<long, std::string>> removed;
  bool flag_set = false;          // the change flag was in the file
  std::string stored;             // the record's bytes in the file then
};

class RecordingLog final : public dbase::ChangeLog {
 public:
  int record_changing(const dbase::Table& table, long recno, const char* before, const char* after) override {
    const std::size_t len = table.layout().record_length;
    Told t = kind(before ? 'C' : 'A');
    t.recno = recno;
    if (before) t.before.assign(before, len);
    t.after.assign(after, len);
    return note(std::move(t), recno);
  }
  int records_removing(const dbase::Table& table, long count_before,
                       const std::vector<std::pair<long, std::string>>& removed) override {
    Told t = kind('P');
    t.count_before = count_before;
    t.removed = removed;
    return note(std::move(t), 0);
  }
  void change_abandoned(const dbase::Table&) override { told.push_back(kind('X')); }
  int sync() override {
    Told t = kind('S');
    t.flag_set = flag_in_file();
    told.push_back(t);
    return 0;
  }
  // The told entries of kinds C, A and P and the abandoned ones.
  std::vector<Told> changes() const {
    std::vector<Told> out;
    for (const Told& t : told)
      if (t.what != 'S') out.push_back(t);
    return out;
  }

  std::vector<Told> told;
  bool refuse = false;

 private:
  static Told kind(char what) {
    Told t;
    t.what = what;
    return t;
  }
  int note(Told t, long recno) {
    t.flag_set = flag_in_file();
    if (recno > 0) t.stored = stored_record(recno);
    told.push_back(std::move(t));
    if (!refuse) return 0;
    dbase::report_error(dbase::kErrWrite, {"THE.LOG"});
    return -1;
  }
};

class ChangeLogTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    make_indexed_items();
    for (int i = 1; i <= 6; ++i) add("R" + std::to_string(i), i % 3, "20260101", i, "note " + std::to_string(i));
    ASSERT_EQ(dbase::go_record(5), 0);
    ASSERT_EQ(dbase::mark_deleted(), 0);
    ASSERT_EQ(dbase::flush(), 0);
    reopen();  // the change flag clear again
    attach();
  }
  void attach() { dbase::table_object(table)->set_change_log(&log); }
  std::string check() {
    std::string why;
    return dbase::check_indexes(&why) == 0 ? "ok" : why;
  }
  RecordingLog log;
};

int edit(dbase::FieldHandle f, const char* text, long recno) {
  if (dbase::go_record(recno) != 0 || dbase::write_field(f, text) != 0) return -1;
  return dbase::flush();
}

struct Fields {
  dbase::FieldHandle ref, note;
};
// One change of the ledger's kinds, made through the library's calls.
struct Step {
  const char* name;
  int (*make)(const Fields&);
  const char* kinds;  // the kinds told, in order ("" for none)
  long recno;         // the first record told of; 0 for none, -1 for the one past the count
};

std::vector<char> batch_of(int n, long first_number) {
  const dbase::Table* t = dbase::table_object(dbase::selected_table());
  std::vector<char> records;
  for (int i = 0; i < n; ++i) {
    std::string r(t->layout().record_length, ' ');
    const std::string ref = "B" + std::to_string(first_number + i);
    r.replace(1, ref.size(), ref);
    r.replace(7, 2, " 1");
    r.replace(9, 8, "20260202");
    records.insert(records.end(), r.begin(), r.end());
  }
  return records;
}

const Step kSteps[] = {
    {"an edit of a field that is no key", [](const Fields& f) { return edit(f.note, "edited", 2); }, "C", 2},
    {"an edit of a key", [](const Fields& f) { return edit(f.ref, "NEWREF", 3); }, "C", 3},
    {"a deletion mark",
     [](const Fields&) { return dbase::go_record(4) == 0 && dbase::mark_deleted() == 0 ? dbase::flush() : -1; }, "C", 4},
    {"a recall", [](const Fields&) { return dbase::go_record(5) == 0 && dbase::recall() == 0 ? dbase::flush() : -1; },
     "C", 5},
    {"a write of record 1 from the buffer",
     [](const Fields& f) {
       if (dbase::go_record(6) != 0 || dbase::write_field(f.note, "copied") != 0) return -1;
       return dbase::write_record(1) == 0 ? dbase::flush() : -1;
     },
     "C", 1},
    {"an add",
     [](const Fields& f) {
       if (dbase::go_record(0) != 0 || dbase::write_field(f.ref, "ADDED") != 0) return -1;
       return dbase::append() == 0 ? dbase::flush() : -1;
     },
     "A", -1},
    {"an add of three in one batch",
     [](const Fields&) {
       const std::vector<char> records = batch_of(3, 1);
       return dbase::table_object(dbase::selected_table())->append_batch(records.data(), 3) == 0 ? dbase::flush() : -1;
     },
     "AAA", -1},
    {"a write of the same bytes",
     [](const Fields& f) {
       if (dbase::go_record(2) != 0) return -1;
       const std::string same = dbase::field_text(f.note);
       return dbase::write_field(f.note, same) == 0 ? dbase::flush() : -1;
     },
     "", 0},
    {"a pack", [](const Fields&) { return dbase::pack() == 0 ? dbase::flush() : -1; }, "P", 0},
    {"a pack that removes nothing", [](const Fields&) { return dbase::pack(); }, "", 0},
};

// Each change is told once, with the record's bytes before it (as the file held them) and
// after it (as the file holds them now), with the change flag set and nothing written yet.
TEST_F(ChangeLogTest, EachChangeIsToldWithItsBytesBeforeAnythingIsWritten) {
  const Fields fields{ref, note};
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.name);
    log.told.clear();
    const long count = dbase::record_count();
    std::vector<std::string> before;
    for (long r = 1; r <= count; ++r) before.push_back(stored_record(r));
    ASSERT_EQ(step.make(fields), 0);
    const std::vector<Told> told = log.changes();
    std::string kinds;
    for (const Told& t : told) kinds += t.what;
    ASSERT_EQ(kinds, step.kinds);
    for (std::size_t i = 0; i < told.size(); ++i) {
      const Told& t = told[i];
      if (t.what == 'P') {  // a pack writes a new file; the count tells whether it was put in place
        EXPECT_EQ(t.count_before, count);
        std::vector<std::pair<long, std::string>> marked;
        for (long r = 1; r <= count; ++r)
          if (before[r - 1][0] == '*') marked.emplace_back(r, before[r - 1]);
        EXPECT_EQ(t.removed, marked);
        EXPECT_FALSE(marked.empty());
        EXPECT_EQ(dbase::record_count(), count - static_cast<long>(marked.size()));
        continue;
      }
      EXPECT_TRUE(t.flag_set) << "the change flag is set before the log is told";
      EXPECT_EQ(t.recno, (step.recno < 0 ? count + 1 : step.recno) + static_cast<long>(i));
      EXPECT_EQ(t.after, stored_record(t.recno)) << "the after-image is what is stored";
      if (t.what == 'C') {
        EXPECT_EQ(t.before, before[t.recno - 1]);
        EXPECT_EQ(t.stored, t.before) << "nothing was written when the log was told";
        EXPECT_NE(t.before, t.after);
      } else {
        EXPECT_GT(t.recno, count);
        EXPECT_NE(t.stored, t.after) << "the add was not written when the log was told";
      }
    }
    // flush() made the log durable while the flag was set, which stays set until the close.
    if (!told.empty() && told.back().what != 'P') {
      ASSERT_FALSE(log.told.empty());
      EXPECT_EQ(log.told.back().what, 'S');
      EXPECT_TRUE(log.told.back().flag_set);
      EXPECT_TRUE(flag_in_file());
    }
    EXPECT_EQ(check(), "ok");
  }
  ASSERT_EQ(dbase::close_all(), 0);
  EXPECT_FALSE(flag_in_file());
}

// A refusal of the log: the change is not made, the table and its indexes are byte for byte as
// they were, the failure is the log's report, and the same change goes through once the log
// lets it.
TEST_F(ChangeLogTest, ARefusalLeavesTableAndIndexesAsTheyWere) {
  const Fields fields{ref, note};
  for (const Step& step : kSteps) {
    if (step.kinds[0] == '\0') continue;
    SCOPED_TRACE(step.name);
    const testing_support::Snapshot files = testing_support::snapshot();
    const long count = dbase::record_count();
    log.refuse = true;
    reported.clear();
    EXPECT_NE(step.make(fields), 0);
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported[0].code, dbase::kErrWrite);
    EXPECT_EQ(reported[0].extra, std::vector<std::string>{"THE.LOG"});
    EXPECT_EQ(dbase::record_count(), count);
    (void)dbase::flush();
    EXPECT_EQ(testing_support::changed_files(files, testing_support::snapshot()), "");
    (void)dbase::close_all();
    EXPECT_EQ(testing_support::changed_files(files, testing_support::snapshot()), "");
    reopen();
    EXPECT_EQ(check(), "ok");
    attach();
    log.refuse = false;
    log.told.clear();
    EXPECT_EQ(step.make(fields), 0) << "once the log lets it";
    EXPECT_FALSE(log.changes().empty());
    reopen();  // the flag the change set is cleared at the close
    attach();
  }
}

// A change whose write fails at the nth write is taken back whole; the log is told that it
// was abandoned exactly when the table is as it was, and keeps the entry when it went through.
TEST_F(ChangeLogTest, AFailedChangeTakenBackIsAbandonedInTheLog) {
  const Fields fields{ref, note};
  for (const Step& step : kSteps) {
    if (step.kinds[0] == '\0') continue;
    SCOPED_TRACE(step.name);
    // The files are put back with no table open on them: an open table writes its indexes and
    // clears its change flag when it is closed.
    const long records_now = dbase::record_count();
    ASSERT_EQ(dbase::close_all(), 0);
    const testing_support::Snapshot start = testing_support::snapshot();
    std::vector<std::string> records;  // the records as the step finds them
    for (long r = 1; r <= records_now; ++r) records.push_back(stored_record(r));
    for (long n = 1;; ++n) {
      SCOPED_TRACE(n);
      ASSERT_LT(n, 200);
      (void)dbase::close_all();
      testing_support::restore(start);
      FaultyFileSystem fs;
      long kept = 0, injected = 0, count = 0;
      int made = 0;
      {
        ScopedFileSystem use(fs);
        reopen();
        attach();
        log.told.clear();
        count = dbase::record_count();
        fs.fail_nth(FaultyFileSystem::kWrite | FaultyFileSystem::kSync | FaultyFileSystem::kTruncate |
                        FaultyFileSystem::kRename,
                    n);
        made = step.make(fields);
        injected = fs.faults_injected();
        for (const Told& t : log.changes()) kept += t.what == 'X' ? -1 : 1;
        (void)dbase::close_all();
      }
      reopen();  // finishes or undoes a pack cut short, rebuilds indexes a failure left unsure
      bool unchanged = dbase::record_count() == count;
      for (long r = 1; unchanged && r <= count; ++r) unchanged = stored_record(r) == records[r - 1];
      EXPECT_EQ(check(), "ok");
      if (made == 0 || !unchanged) EXPECT_EQ(kept, static_cast<long>(std::string(step.kinds).size()));
      else EXPECT_EQ(kept, 0) << "taken back from the log with the table";
      if (injected == 0) break;
    }
    (void)dbase::close_all();
    testing_support::restore(start);
    reopen();
    attach();
    ASSERT_EQ(step.make(fields), 0) << "on to the next step";
  }
}

// Without a log the library writes no change flag for a change of no key (as it always did),
// and with one it does, until the table is closed.
TEST_F(ChangeLogTest, TheFlagIsSetForEveryChangeOnlyWithALog) {
  dbase::table_object(table)->set_change_log(nullptr);
  ASSERT_EQ(dbase::go_record(2), 0);
  ASSERT_EQ(dbase::write_field(note, "no log"), 0);
  ASSERT_EQ(dbase::go_record(3), 0);
  EXPECT_FALSE(flag_in_file());
  attach();
  ASSERT_EQ(dbase::write_field(note, "a log"), 0);
  ASSERT_EQ(dbase::go_record(2), 0);
  EXPECT_TRUE(flag_in_file());
  ASSERT_EQ(dbase::flush(), 0);
  EXPECT_TRUE(flag_in_file());
  ASSERT_EQ(dbase::close_all(), 0);
  EXPECT_FALSE(flag_in_file());
}

}  // namespace
