// What the library opens, and how: only regular files (a FIFO, a directory, a socket or a device
// under a table's or an index's name is refused at once, error 120 saying what it is); never on
// a standard descriptor, even in a process started with them closed; and, in the read-only
// mode of a tool that only reads, nothing written, with what an opening would mend said
// instead of mended.
#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "dbase/dbf_format.h"
#include "dbase/file_io.h"
#include "dbase/standard_descriptors.h"
#include "tests/dbase/special_file.h"
#include "tests/dbase/table_fixture.h"

namespace testing_support {
namespace {

std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs body in a child process first and fails the test if it has not ended within a minute
// (an opening that waits for a FIFO's writer would never end); true when it ended, and body
// can be run here. (A child rather than a thread: a thread's memory would stay reserved in
// this process and count against the memory limits of later tests' children.)
bool ends_within_a_minute(const std::function<void()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    body();
    _exit(0);
  }
  if (child < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    ADD_FAILURE() << "the opening did not end";
    return false;
  }
  return true;
}

class NotAFile : public TableTest, public ::testing::WithParamInterface<SpecialFile> {};

TEST_P(NotAFile, EveryOpeningRefusesItAtOnceSayingWhatItIs) {
  const SpecialFile& special = GetParam();
  make_indexed_items();
  const dbase::RecordLayout layout = dbase::table_object(table)->layout();
  EXPECT_EQ(dbase::close_all(), 0);
  ASSERT_TRUE(make_special_file(special.kind, "THING.DBF"));
  ASSERT_TRUE(make_special_file(special.kind, "THING.NDX"));
  const std::vector<std::string> table_lines = {"THING.DBF", std::string(special.said) + ", not a regular file"};
  const std::vector<std::string> index_lines = {"THING.NDX", table_lines[1]};
  const auto openings_of_both = [&]() {
    dbase::FileSystem& fs = dbase::file_system();
    EXPECT_EQ(fs.not_a_file("THING.DBF"), special.said);
    EXPECT_EQ(fs.not_a_file("ITEMS.DBF"), "");
    EXPECT_EQ(fs.not_a_file("NOTHING.DBF"), "");
    EXPECT_EQ(fs.open("THING.DBF"), nullptr);
    EXPECT_EQ(fs.open_read_only("THING.DBF"), nullptr);
    EXPECT_EQ(fs.create("THING.DBF"), nullptr);  // it is there already
    const std::function<bool()> openings[] = {
        [] { return dbase::Table::open("THING.DBF", true) != nullptr; },
        [] { return dbase::Table::open("THING.DBF", false) != nullptr; },
        [] { return dbase::Table::open_read_only("THING.DBF") != nullptr; },
        [] {
          dbase::Table::CheckState state;
          return dbase::Table::open_to_check("THING.DBF", &state) != nullptr;
        },
        [] { return dbase::open_table("thing") >= 0; },
    };
    for (const auto& opening : openings) {
      reported.clear();
      EXPECT_FALSE(opening());
      ASSERT_EQ(reported.size(), 1u);
      EXPECT_EQ(reported[0].code, dbase::kErrOpen);
      EXPECT_EQ(reported[0].extra, table_lines);
    }
    for (bool read_only : {false, true}) {
      reported.clear();
      EXPECT_EQ(dbase::Index::open("THING.NDX", layout, read_only), nullptr);
      ASSERT_EQ(reported.size(), 1u);
      EXPECT_EQ(reported[0].code, dbase::kErrOpen);
      EXPECT_EQ(reported[0].extra, index_lines);
    }
  };
  if (!ends_within_a_minute(openings_of_both)) return;
  openings_of_both();
  EXPECT_TRUE(is_special_file(special.kind, "THING.DBF"));
  EXPECT_TRUE(is_special_file(special.kind, "THING.NDX"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, NotAFile, ::testing::ValuesIn(kSpecialFiles),
                         [](const testing::TestParamInfo<SpecialFile>& info) { return std::string(info.param.name); });

using Descriptors = TableTest;

// Standard input and error closed while the table and an index are opened and read: neither
// takes their number, which stays free.
TEST_F(Descriptors, TheLibraryNeverHoldsAFileOnAStandardDescriptor) {
  make_indexed_items();
  add("A1", 1, "20250401", 5);
  ASSERT_EQ(dbase::flush(), 0);
  EXPECT_EQ(dbase::close_all(), 0);
  const int saved_in = dup(0), saved_error = dup(2);
  ASSERT_GE(saved_in, 0);
  ASSERT_GE(saved_error, 0);
  close(0);
  close(2);
  open_items();
  const int index = dbase::open_index("BYREF");
  const bool in_free = fcntl(0, F_GETFD) < 0, error_free = fcntl(2, F_GETFD) < 0;
  const long count = dbase::record_count();
  const int top = dbase::go_top();
  const std::string read = dbase::field_text(ref);
  const int closed = dbase::close_all();
  dup2(saved_in, 0);
  dup2(saved_error, 2);
  close(saved_in);
  close(saved_error);
  EXPECT_EQ(closed, 0);
  EXPECT_GE(table, 0);
  EXPECT_GE(index, 0);
  EXPECT_TRUE(in_free) << "a file of the library took descriptor 0";
  EXPECT_TRUE(error_free) << "a file of the library took descriptor 2";
  EXPECT_EQ(count, 1);
  EXPECT_EQ(top, 0);
  EXPECT_EQ(read, "A1    ");
}

// In a child started with 0 and 2 closed: both are /dev/null afterwards and said to have been
// closed; 1, open, is left as it was.
TEST(StandardDescriptors, TheClosedOnesAreOpenedOnDevNullAndSaid) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(0);
    close(2);
    const dbase::ClosedDescriptors closed = dbase::open_standard_descriptors();
    std::error_code ec;
    const bool null_in = std::filesystem::read_symlink("/proc/self/fd/0", ec) == "/dev/null";
    const bool null_error = std::filesystem::read_symlink("/proc/self/fd/2", ec) == "/dev/null";
    const bool said = closed.input && !closed.output && closed.error && closed.any();
    const dbase::ClosedDescriptors again = dbase::open_standard_descriptors();
    _exit((null_in ? 0 : 1) | (null_error ? 0 : 2) | (said ? 0 : 4) | (again.any() ? 8 : 0));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: 0 is not /dev/null, 2: 2 is not, 4: not said, 8: said again";
}

// The read-only mode of a tool that only reads.
class ReadOnlyOpening : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    make_indexed_items();
    for (int i = 0; i < 30; ++i) add("R" + std::to_string(i), i % 4, "20250401", i * 1.5);
    ASSERT_EQ(dbase::flush(), 0);
    ASSERT_EQ(dbase::close_all(), 0);
    dbase::set_notice_handler([this](const std::vector<std::string>& lines) { notices.push_back(lines); });
  }
  void TearDown() override {
    dbase::set_read_only(false);
    dbase::set_notice_handler(nullptr);
    TableTest::TearDown();
  }
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> all;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      all[entry.path().filename().string()] = bytes_of(entry.path().string());
    return all;
  }
  void set_change_flag() {
    std::fstream f("ITEMS.DBF", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(dbase::dbf::kChangeFlag);
    f.put('\1');
  }
  // Opens ITEMS read only with its three indexes; how many opened.
  int open_read_only() {
    dbase::set_read_only(true);
    open_items();
    int opened = 0;
    for (const char* index : {"BYBOOK", "BYDATE", "BYREF"}) opened += dbase::open_index(index) >= 0;
    return opened;
  }

  std::vector<std::vector<std::string>> notices;
};

TEST_F(ReadOnlyOpening, ReadsAsUsualAndAnyWriteFailsWithoutChangingAByte) {
  const auto before = files();
  ASSERT_EQ(open_read_only(), 3);
  EXPECT_TRUE(dbase::table_object(table)->read_only());
  // Its shared lock is not the exclusive one that lets an opening remove work files.
  EXPECT_FALSE(dbase::table_object(table)->holds_lock());
  EXPECT_EQ(dbase::record_count(), 30);
  EXPECT_EQ(dbase::seek_text("R17"), dbase::kMoved);
  EXPECT_EQ(std::string(dbase::field_text(ref)), "R17   ");
  reported.clear();
  (void)dbase::write_field(note, "changed");  // the buffer takes it; the flush below must fail
  EXPECT_NE(dbase::flush(), 0);
  EXPECT_TRUE(reported_code(dbase::kErrWrite));
  reported.clear();
  (void)dbase::go_record(0);  // the blank buffer of an add
  (void)dbase::write_field(ref, "NEW");
  EXPECT_NE(dbase::append(), 0);
  EXPECT_TRUE(reported_code(dbase::kErrWrite));
  EXPECT_EQ(dbase::close_all(), 0);
  EXPECT_TRUE(files() == before) << "a file changed";
  EXPECT_TRUE(notices.empty());
}

TEST_F(ReadOnlyOpening, AChangeCutShortIsSaidAndEachIndexIsUsedOnlyIfItAgrees) {
  set_change_flag();
  const auto before = files();
  ASSERT_EQ(open_read_only(), 3);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0][0], "A change of ITEMS.DBF was cut short, so its indexes may be out of step with it.");
  EXPECT_EQ(dbase::seek_text("R5"), dbase::kMoved);
  EXPECT_EQ(dbase::close_all(), 0);
  EXPECT_TRUE(files() == before) << "a file changed: the flag must stay for an opening that may write";

  // BYBOOK as it was before the last record: one entry short.
  dbase::set_read_only(false);
  open_items();
  EXPECT_TRUE(dbase::table_object(table)->holds_lock());  // the exclusive lock of a writer
  const dbase::RecordLayout layout = dbase::table_object(table)->layout();
  EXPECT_EQ(dbase::close_all(), 0);
  std::filesystem::remove("BYBOOK.NDX");
  ASSERT_EQ(dbase::Index::create("BYBOOK.NDX", "BOOK", layout), 0);
  set_change_flag();
  const auto short_index = files();
  reported.clear();
  notices.clear();
  EXPECT_EQ(open_read_only(), 2);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].code, dbase::kErrIndexOutOfDate);
  ASSERT_EQ(reported[0].extra.size(), 2u);
  EXPECT_EQ(reported[0].extra[0], "BYBOOK.NDX");
  EXPECT_NE(reported[0].extra[1].find("0 entries"), std::string::npos) << reported[0].extra[1];
  EXPECT_EQ(dbase::find_index("BYBOOK"), -1);
  EXPECT_EQ(dbase::close_all(), 0);
  EXPECT_TRUE(files() == short_index) << "a file changed";
}

TEST_F(ReadOnlyOpening, APackCutShortIsSaidAndTheTableIsNotUsed) {
  std::ofstream("ITEMS.DBF.jnl") << "varnholt pack journal 1\nfile\tITEMS.DBF.pack\tITEMS.DBF\n";
  const auto before = files();
  dbase::set_read_only(true);
  reported.clear();
  EXPECT_LT(dbase::open_table("items"), 0);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0][0], "A pack of ITEMS.DBF was cut short before its commit.");
  EXPECT_EQ(notices[0].back(),
            "Opened to be read only, the table is not used until an opening that may write undoes it.");
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].code, dbase::kErrOpen);
  EXPECT_TRUE(files() == before) << "a file changed";
  // An opening that may write undoes it, after which a read-only one goes ahead.
  dbase::set_read_only(false);
  EXPECT_GE(dbase::open_table("items"), 0);
  EXPECT_EQ(dbase::close_all(), 0);
  EXPECT_FALSE(std::filesystem::exists("ITEMS.DBF.jnl"));
  EXPECT_EQ(open_read_only(), 3);
}

}  // namespace
}  // namespace testing_support
