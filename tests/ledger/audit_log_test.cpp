// AUDIT.LOG's format, writer and reader: each kind of entry written and read back, the bytes
// where the format note puts them, a torn tail found and cut, a changed entry found.
#include "ledger/audit_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "dbase/dbase.h"
#include "tests/dbase/faulty_fs.h"
#include "tests/dbase/scratch_dir.h"

namespace {

using ledger::AuditEntry;
using ledger::AuditLog;
using ledger::AuditRead;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void spill(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::uint32_t u32_at(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

// The system's own files (each with its descriptor), on a fixed clock.
class FixedClockFiles final : public dbase::FileSystem {
 public:
  explicit FixedClockFiles(std::time_t t) : now_(t) {
    dbase::FileSystem* current = &dbase::file_system();
    dbase::set_file_system(nullptr);
    base_ = &dbase::file_system();
    dbase::set_file_system(current);
  }
  std::unique_ptr<dbase::File> open(const std::string& path) override { return base_->open(path); }
  std::unique_ptr<dbase::File> open_read_only(const std::string& path) override { return base_->open_read_only(path); }
  std::unique_ptr<dbase::File> create(const std::string& path) override { return base_->create(path); }
  int rename(const std::string& from, const std::string& to) override { return base_->rename(from, to); }
  int remove(const std::string& path) override { return base_->remove(path); }
  bool exists(const std::string& path) override { return base_->exists(path); }
  int sync_directory(const std::string& path) override { return base_->sync_directory(path); }
  std::time_t now() override { return now_; }

 private:
  dbase::FileSystem* base_;
  std::time_t now_;
};

class AuditLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    ASSERT_EQ(dbase::Table::create("NAMES1.DBF", {{"ALLNAMES", 'C', 5, 0}, {"CASHB_NO", 'N', 2, 0}}), 0);
    table_ = dbase::Table::open("NAMES1.DBF", true);
    ASSERT_NE(table_, nullptr);
    clock_.fix_clock(1767225600);  // 2026-01-01 00:00 UTC
    ledger::set_audit_actor("varnholt entry 4");
  }
  void TearDown() override { ledger::set_audit_actor(""); }

  std::unique_ptr<AuditLog> open_log(bool create = true) {
    std::string why;
    std::unique_ptr<AuditLog> log = AuditLog::open(ledger::kAuditLogName, create, &why);
    EXPECT_NE(log, nullptr) << why;
    return log;
  }
  AuditRead read() {
    AuditRead r;
    EXPECT_EQ(ledger::read_audit_log(ledger::kAuditLogName, &r), 0) << r.fault;
    return r;
  }
  // Writes n changes of record 1, "NAMEi" to "NAMEi+1" for i = 0 .. n-1.
  void write_changes(AuditLog& log, int n) {
    for (int i = 0; i < n; ++i) {
      const std::string before = " NAME" + std::to_string(i) + " 1", after = " NAME" + std::to_string(i + 1) + " 1";
      ASSERT_EQ(log.record_changing(*table_, 1, before.c_str(), after.c_str()), 0);
    }
  }

  testing_support::ScratchDir dir_;
  varnholt_test::FaultyFileSystem clock_;
  varnholt_test::ScopedFileSystem use_clock_{clock_};
  std::unique_ptr<dbase::Table> table_;
};

// Each kind of entry comes back as it was told, with its id, time, actor and table.
TEST_F(AuditLogTest, EachKindOfEntryIsReadBackAsItWasWritten) {
  const std::string rec_a = " ALICE 1", rec_b = "*BOB   2", rec_c = " CAROL12";
  {
    std::unique_ptr<AuditLog> log = open_log();
    ASSERT_NE(log, nullptr);
    ASSERT_EQ(log->record_changing(*table_, 3, nullptr, rec_a.c_str()), 0);
    ledger::set_audit_actor("varnholt-reconcile");
    ASSERT_EQ(log->record_changing(*table_, 3, rec_a.c_str(), rec_c.c_str()), 0);
    ledger::set_audit_actor("");
    ASSERT_EQ(log->records_removing(*table_, 9, {{2, rec_b}, {7, rec_b}}), 0);
    ASSERT_EQ(log->records_removing(*table_, 4, {}), 0);
    ASSERT_EQ(log->sync(), 0);
  }
  const AuditRead r = read();
  EXPECT_FALSE(r.torn_tail);
  EXPECT_EQ(r.broken_at, -1);
  EXPECT_EQ(r.whole_bytes, std::filesystem::file_size(ledger::kAuditLogName));
  ASSERT_EQ(r.entries.size(), 4u);
  struct Expect {
    char kind;
    const char* actor;
    long recno;
    std::string before, after;
    long count_before;
    std::vector<std::pair<long, std::string>> removed;
  } expect[] = {
      {'A', "varnholt entry 4", 3, "", rec_a, 0, {}},
      {'C', "varnholt-reconcile", 3, rec_a, rec_c, 0, {}},
      {'P', "", 0, "", "", 9, {{2, rec_b}, {7, rec_b}}},
      {'P', "", 0, "", "", 4, {}},
  };
  for (std::size_t i = 0; i < r.entries.size(); ++i) {
    SCOPED_TRACE(i);
    const AuditEntry& e = r.entries[i];
    EXPECT_EQ(e.kind, expect[i].kind);
    EXPECT_EQ(e.id, i + 1);
    EXPECT_EQ(e.time, 1767225600);
    EXPECT_EQ(e.actor, expect[i].actor);
    EXPECT_EQ(e.table, "NAMES1");
    EXPECT_EQ(e.recno, expect[i].recno);
    EXPECT_EQ(e.before, expect[i].before);
    EXPECT_EQ(e.after, expect[i].after);
    EXPECT_EQ(e.count_before, expect[i].count_before);
    EXPECT_EQ(e.removed, expect[i].removed);
  }
}

// The bytes are where the format note says, and the writer's entries are what
// encode_audit_entry makes, chained hash after hash.
TEST_F(AuditLogTest, TheBytesAreAsTheFormatNoteSays) {
  const std::string before = " ALICE 1", after = " ALICE 2";
  {
    std::unique_ptr<AuditLog> log = open_log();
    ASSERT_NE(log, nullptr);
    ASSERT_EQ(log->record_changing(*table_, 258, before.c_str(), after.c_str()), 0);
    ASSERT_EQ(log->record_changing(*table_, 1, nullptr, after.c_str()), 0);
  }
  const std::string bytes = slurp(ledger::kAuditLogName);
  ASSERT_EQ(bytes.substr(0, 16), "VARNHOLT AUDIT 1");
  const std::size_t n = 1 + 8 + 8 + 2 + 16 + 1 + 6 + 4 + 4 + 2 * 8;
  ASSERT_GE(bytes.size(), 16 + n + 40);
  EXPECT_EQ(u32_at(bytes, 16), n);
  const std::string payload = bytes.substr(20, n);
  EXPECT_EQ(payload[0], 'C');
  EXPECT_EQ(payload.substr(1, 8), std::string("\1\0\0\0\0\0\0\0", 8));
  EXPECT_EQ(u32_at(payload, 9), 1767225600u);
  EXPECT_EQ(u32_at(payload, 13), 0u);
  EXPECT_EQ(payload.substr(17, 2), std::string("\x10\0", 2));
  EXPECT_EQ(payload.substr(19, 16), "varnholt entry 4");
  EXPECT_EQ(payload.substr(35, 7), "\x06NAMES1");
  EXPECT_EQ(u32_at(payload, 42), 258u);
  EXPECT_EQ(u32_at(payload, 46), 8u);
  EXPECT_EQ(payload.substr(50), before + after);
  EXPECT_EQ(u32_at(bytes, 16 + 4 + n + 32), n);

  AuditEntry first{'C', 1, 1767225600, "varnholt entry 4", "NAMES1", 258, before, after, 0, {}};
  AuditEntry second{'A', 2, 1767225600, "varnholt entry 4", "NAMES1", 1, "", after, 0, {}};
  const unsigned char zero[32] = {};
  unsigned char hash[32];
  std::string frames = ledger::encode_audit_entry(first, zero, hash);
  frames += ledger::encode_audit_entry(second, hash);
  EXPECT_EQ(bytes.substr(16), frames);
}

// On the system's own files the entries are copied into room taken ahead and mapped, a
// window at a time: while the log is open its file is longer than its entries (zeros), which
// the reader passes over; an entry larger than a window is written; closed, the file is the
// entries alone, the same bytes as when every entry is written.
TEST_F(AuditLogTest, EntriesCopiedIntoRoomAreTheSameBytesAndTheRoomGoesAtTheClose) {
  const std::string written_path = "written.log";
  std::vector<std::pair<long, std::string>> many;
  for (long r = 1; r <= 150000; ++r) many.emplace_back(r, "*REMOVED");  // a pack's entry of 1.8 MB
  const auto write_all = [&](AuditLog& log) {
    write_changes(log, 7000);  // past the first window of room
    ASSERT_EQ(log.records_removing(*table_, 200000, many), 0);
    write_changes(log, 10);
  };
  {
    std::string why;
    std::unique_ptr<AuditLog> log = AuditLog::open(written_path, true, &why);  // through the test's files: written
    ASSERT_NE(log, nullptr) << why;
    write_all(*log);
  }
  FixedClockFiles own(1767225600);
  varnholt_test::ScopedFileSystem use_own(own);  // the system's own files: copied into room
  {
    std::unique_ptr<AuditLog> log = open_log();
    ASSERT_NE(log, nullptr);
    write_all(*log);
    ASSERT_EQ(log->sync(), 0);
    AuditRead r = read();
    EXPECT_EQ(r.entries.size(), 7011u);
    EXPECT_FALSE(r.torn_tail);
    EXPECT_EQ(r.broken_at, -1);
    EXPECT_GT(std::filesystem::file_size(ledger::kAuditLogName), r.whole_bytes) << "room taken ahead";
  }
  EXPECT_TRUE(slurp(ledger::kAuditLogName) == slurp(written_path));
}

// A write cut short at any byte of the newest entry is a torn tail to the reader, and the
// next opening of the writer cuts it off; the entry after takes the id the torn one had.
TEST_F(AuditLogTest, ATornTailIsReadAsSuchAndCutAtTheNextOpening) {
  {
    std::unique_ptr<AuditLog> log = open_log();
    ASSERT_NE(log, nullptr);
    write_changes(*log, 3);
  }
  const std::string whole = slurp(ledger::kAuditLogName);
  AuditRead full = read();
  ASSERT_EQ(full.entries.size(), 3u);
  const std::size_t frame = whole.size() - (16 + 2 * (whole.size() - 16) / 3);
  const std::size_t two = whole.size() - frame;
  std::string copied_in_part = whole;  // into room taken ahead: its middle not there yet
  std::fill(copied_in_part.begin() + static_cast<long>(two) + 40, copied_in_part.end() - 8, '\0');
  struct Case {
    const char* what;
    std::string bytes;
    bool torn;
  } cases[] = {
      {"one byte of the newest entry", whole.substr(0, two + 1), true},
      {"its length and part of its payload", whole.substr(0, two + 30), true},
      {"all but its last byte", whole.substr(0, whole.size() - 1), true},
      {"its start and end, zeros between", copied_in_part, true},
      {"part of it, then zeros of room", whole.substr(0, two + 50) + std::string(3000, '\0'), true},
      {"zeros of room in its place", whole.substr(0, two) + std::string(frame, '\0'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    spill(ledger::kAuditLogName, c.bytes);
    AuditRead r = read();
    EXPECT_EQ(r.torn_tail, c.torn);
    EXPECT_EQ(r.broken_at, -1);
    EXPECT_EQ(r.entries.size(), 2u);
    EXPECT_EQ(r.whole_bytes, two);
    {
      std::unique_ptr<AuditLog> log = open_log(false);
      ASSERT_NE(log, nullptr);
      EXPECT_EQ(log->cut_bytes(), c.bytes.size() - two);
      EXPECT_EQ(log->next_id(), 3u);
      EXPECT_EQ(std::filesystem::file_size(ledger::kAuditLogName), two);
      const std::string before = " NAME2 1", after = " NAME3 1";
      ASSERT_EQ(log->record_changing(*table_, 1, before.c_str(), after.c_str()), 0);
    }
    EXPECT_EQ(slurp(ledger::kAuditLogName), whole) << "the same third entry again";
  }
  // A copy into room stopped after any of its bytes (it copies them in order): a torn tail.
  // (Its last three bytes are the high bytes of its length, zeros: without them it is whole.)
  for (std::size_t k = 1; k < frame - 3; ++k) {
    SCOPED_TRACE("the first " + std::to_string(k) + " bytes of the newest entry, then room");
    spill(ledger::kAuditLogName, whole.substr(0, two + k) + std::string(4096, '\0'));
    AuditRead r = read();
    ASSERT_TRUE(r.torn_tail);
    ASSERT_EQ(r.entries.size(), 2u);
    std::unique_ptr<AuditLog> log = open_log(false);
    ASSERT_NE(log, nullptr);
    ASSERT_EQ(log->next_id(), 3u);
    ASSERT_EQ(std::filesystem::file_size(ledger::kAuditLogName), two);
  }
  // Room after a whole newest entry is no entry and nothing torn; the writer cuts it off.
  spill(ledger::kAuditLogName, whole + std::string(5000, '\0'));
  AuditRead r = read();
  EXPECT_FALSE(r.torn_tail);
  EXPECT_EQ(r.entries.size(), 3u);
  std::unique_ptr<AuditLog> log = open_log(false);
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(log->next_id(), 4u);
  EXPECT_EQ(slurp(ledger::kAuditLogName), whole);
}

// A changed byte of a middle entry, or of its length, is found by the reader at that entry;
// the entries before it are read, and the writer still finds the log's end.
TEST_F(AuditLogTest, AChangedMiddleEntryIsReported) {
  {
    std::unique_ptr<AuditLog> log = open_log();
    ASSERT_NE(log, nullptr);
    write_changes(*log, 4);
  }
  const std::string whole = slurp(ledger::kAuditLogName);
  const std::size_t frame = (whole.size() - 16) / 4, second = 16 + frame;
  struct Case {
    const char* what;
    std::size_t at;
    char to;
    long broken_at;
  } cases[] = {
      {"a byte of the second entry's after-image", second + frame - 41, 'X', 2},
      {"the second entry's hash", second + frame - 20, '\x55', 2},
      {"the second entry's first length", second, '\x7f', 2},
      {"the third entry's trailing length", second + 2 * frame - 4, '\x01', 3},
      {"the first entry's kind", 16 + 4, 'Q', 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = whole;
    bytes[c.at] = c.to;
    spill(ledger::kAuditLogName, bytes);
    AuditRead r = read();
    EXPECT_EQ(r.broken_at, c.broken_at) << r.fault;
    EXPECT_FALSE(r.fault.empty());
    EXPECT_EQ(r.entries.size(), static_cast<std::size_t>(c.broken_at - 1));
    EXPECT_EQ(r.whole_bytes, 16 + (c.broken_at - 1) * frame);
    std::string why;
    std::unique_ptr<AuditLog> log = AuditLog::open(ledger::kAuditLogName, false, &why);
    ASSERT_NE(log, nullptr) << why;
    EXPECT_EQ(log->next_id(), 5u);
    EXPECT_EQ(log->cut_bytes(), 0u);
  }
}

// What is not an audit log is refused by the reader and the writer, and changed by neither.
TEST_F(AuditLogTest, AFileThatIsNotAnAuditLogIsRefused) {
  for (const std::string& bytes : {std::string("VARNHOLT AUDIT 2"), std::string("hello"), std::string(100, 'x')}) {
    SCOPED_TRACE(bytes);
    spill(ledger::kAuditLogName, bytes);
    AuditRead r;
    EXPECT_EQ(ledger::read_audit_log(ledger::kAuditLogName, &r), -1);
    EXPECT_NE(r.fault.find("is not an audit log"), std::string::npos) << r.fault;
    std::string why;
    EXPECT_EQ(AuditLog::open(ledger::kAuditLogName, true, &why), nullptr);
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(slurp(ledger::kAuditLogName), bytes);
  }
  std::filesystem::remove(ledger::kAuditLogName);
  AuditRead r;
  EXPECT_EQ(ledger::read_audit_log(ledger::kAuditLogName, &r), -1) << "no file";
  std::string why;
  EXPECT_EQ(AuditLog::open(ledger::kAuditLogName, false, &why), nullptr);
  EXPECT_FALSE(std::filesystem::exists(ledger::kAuditLogName)) << "not made unless asked";
}

// A log made by create() or by open(create) holds the magic alone; a log whose magic a stop
// cut short is finished by the writer.
TEST_F(AuditLogTest, ANewLogHoldsOnlyItsMagic) {
  ASSERT_EQ(AuditLog::create(ledger::kAuditLogName), 0);
  EXPECT_EQ(slurp(ledger::kAuditLogName), "VARNHOLT AUDIT 1");
  EXPECT_EQ(AuditLog::create(ledger::kAuditLogName), -1) << "not over one that is there";
  AuditRead r = read();
  EXPECT_TRUE(r.entries.empty());
  EXPECT_FALSE(r.torn_tail);
  EXPECT_EQ(r.whole_bytes, 16u);
  spill(ledger::kAuditLogName, "VARNHOLT AU");
  {
    std::unique_ptr<AuditLog> log = open_log(false);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->next_id(), 1u);
  }
  EXPECT_EQ(slurp(ledger::kAuditLogName), "VARNHOLT AUDIT 1");
}

// The newest entry is read back and cut off from the end, one after the other; an abandoned
// change takes its entry back; a failed write leaves the log as it was and is reported.
TEST_F(AuditLogTest, TheNewestEntryIsCutAndAFailedWriteLeavesNothing) {
  std::vector<int> errors;
  dbase::set_error_handler([&](int code, const std::vector<std::string>& extra) {
    errors.push_back(code);
    EXPECT_EQ(extra, std::vector<std::string>{"AUDIT.LOG"});
  });
  std::unique_ptr<AuditLog> log = open_log();
  ASSERT_NE(log, nullptr);
  write_changes(*log, 3);
  const std::string three = slurp(ledger::kAuditLogName);
  AuditEntry e;
  ASSERT_EQ(log->newest(&e), 0);
  EXPECT_EQ(e.id, 3u);
  EXPECT_EQ(e.after, " NAME3 1");
  log->change_abandoned(*table_);
  ASSERT_EQ(log->newest(&e), 0);
  EXPECT_EQ(e.id, 2u);
  ASSERT_EQ(log->cut_newest(), 0);
  ASSERT_EQ(log->cut_newest(), 0);
  EXPECT_EQ(log->newest(&e), 1);
  EXPECT_EQ(slurp(ledger::kAuditLogName), "VARNHOLT AUDIT 1");
  write_changes(*log, 3);
  EXPECT_EQ(slurp(ledger::kAuditLogName), three) << "the same ids and hashes again";

  clock_.set_filter("AUDIT.LOG");
  clock_.fail_nth(varnholt_test::FaultyFileSystem::kWrite, 1);
  const std::string before = " NAME3 1", after = " NAME4 1";
  EXPECT_LT(log->record_changing(*table_, 1, before.c_str(), after.c_str()), 0);
  EXPECT_EQ(errors, std::vector<int>{dbase::kErrWrite});
  EXPECT_EQ(slurp(ledger::kAuditLogName), three);
  clock_.fail_nth(varnholt_test::FaultyFileSystem::kSync, 1);
  EXPECT_LT(log->sync(), 0);
  EXPECT_EQ(errors, (std::vector<int>{dbase::kErrWrite, dbase::kErrWrite}));
  clock_.disarm();
  ASSERT_EQ(log->record_changing(*table_, 1, before.c_str(), after.c_str()), 0);
  EXPECT_EQ(read().entries.size(), 4u);
  log.reset();
  dbase::set_error_handler({});
}

}  // namespace
