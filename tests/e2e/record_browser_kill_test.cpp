// The facility's writes against a killed process: varnholt is killed (SIGKILL) at a series of
// moments after the key that accepts an edit or an addition. Whatever the moment, every other
// record is as it was and the record written is either the old one or the new one. Once the
// screen shows the result, the whole of it is on disk, every index included.
//
// Killed in the middle, an index may hold the record under its old key, under its new one, or
// (the table library moves a key by removing the old entry, then inserting the new one) not at
// all; the other entries of every index are always right, and the table's change flag is then
// set, so that the next opening rebuilds the indexes.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "tests/e2e/disk_check.h"
#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/names_fixture.h"
#include "tests/e2e/record_screens.h"

namespace e2e {
namespace {

// Microseconds between the accepting key and the kill; the last ones land after the write.
constexpr int kDelays[] = {0, 50, 100, 150, 200, 250, 100000};

struct Attempt {
  const char* name;
  std::vector<std::string_view> before;  // keys up to the accepting one
  std::string typed;                    // typed after them
  std::string_view accept;              // the key that ends the edit, accepting it
  long record;                          // the record written (0: an appended one)
  std::string after;                    // its name field once written
};

void PrintTo(const Attempt& a, std::ostream* out) { *out << a.name; }

// Byte 14 of a table's header: set while a change of a record and its index entries is under
// way, so that a copy opening the table after a crash rebuilds its indexes.
bool change_flag_set(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[15] = {};
  return in.read(head, sizeof head) && head[14] != 0;
}

class KilledWhileWriting : public ::testing::TestWithParam<Attempt> {};

TEST_P(KilledWhileWriting, LeavesTheOldOrTheNewRecordAndIndexesThatAgree) {
  const Attempt& a = GetParam();
  TempDir original;
  ASSERT_TRUE(make_names_ledger(original.path()));
  const DbfImage before = read_dbf(original.file("NAMES1.DBF"));
  ASSERT_TRUE(before.valid);
  int written = 0;
  for (int delay : kDelays) {
    SCOPED_TRACE(testing::Message() << a.name << ", killed " << delay << " us after the key");
    TempDir dir;
    ASSERT_EQ(dir.copy_all_from(original.path()), 0);
    {
      Terminal term;
      ASSERT_TRUE(start_varnholt(term, dir.path()));
      ASSERT_TRUE(enter_from_main_menu(term, '1'));
      for (std::string_view key : a.before) ASSERT_TRUE(press_and_settle(term, {key}));
      ASSERT_TRUE(term.type(a.typed));
      ASSERT_TRUE(term.wait_stable());
      ASSERT_TRUE(term.press(a.accept));
      std::this_thread::sleep_for(std::chrono::microseconds(delay));
      term.send_signal(SIGKILL);
      ASSERT_TRUE(term.wait_exit());
    }
    const DbfImage after = read_dbf(dir.file("NAMES1.DBF"));
    ASSERT_TRUE(after.valid);
    // Every record but the one written is as it was.
    const long target = a.record > 0 ? a.record : static_cast<long>(before.records.size()) + 1;
    ASSERT_GE(after.records.size(), before.records.size());
    ASSERT_LE(after.records.size(), before.records.size() + 1);
    for (std::size_t i = 0; i < before.records.size(); ++i)
      if (static_cast<long>(i) + 1 != target) {
        EXPECT_EQ(after.records[i], before.records[i]) << i + 1;
      }
    const bool has_new = static_cast<long>(after.records.size()) >= target &&
                         record_field(after.records[target - 1], kNameOffset, kNameWidth) ==
                             a.after + std::string(kNameWidth - a.after.size(), ' ');
    if (has_new) ++written;
    if (a.record > 0 && !has_new) {
      EXPECT_EQ(after.records[target - 1], before.records[target - 1]);
    }
    // The indexes agree with the table, or with it as it was before this record.
    // Each index agrees with the table, or with it as it was before this record (the indexes
    // are separate files: a kill between two leaves one with the new key and the next with
    // the old), or is right apart from the record's own entry.
    DbfImage old = after;
    if (a.record > 0) {
      old.records[target - 1] = before.records[target - 1];
    } else if (static_cast<long>(old.records.size()) == target) {
      old.records.pop_back();
    }
    for (const IndexKey& index : kNamesIndexes) {
      const std::string agree = indexes_agree(dir.path(), after, {index});
      if (agree == "ok") continue;
      EXPECT_NE(delay, kDelays[std::size(kDelays) - 1]) << "the screen showed the result: " << agree;
      if (indexes_agree(dir.path(), old, {index}) == "ok") continue;
      EXPECT_EQ(indexes_agree(dir.path(), after, {index}, target), "ok") << "with the table: " << agree;
      EXPECT_TRUE(change_flag_set(dir.file("NAMES1.DBF"))) << "an index out of step that nothing will mend: " << agree;
    }
  }
  // The last kill comes long after the write.
  EXPECT_GE(written, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, KilledWhileWriting,
    ::testing::Values(
        // Account 02's name changed, so its key moves in NAM1; Ctrl+W ends the edit, accepted.
        Attempt{"Modify", {"Down", "M", "Ctrl+Y"}, "Moved 02", "Ctrl+W", account_record(2), "Moved 02"},
        Attempt{"AddBlank", {"A"}, "Added", "Ctrl+W", 0, "Added"}),
    [](const testing::TestParamInfo<Attempt>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
