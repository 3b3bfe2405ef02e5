// Two processes on one table: the one that waits for the whole-file lock says so through the
// wait handler, may give up, and once it holds the lock works on the table as the other left
// it (whatever that one appended, changed, packed or rebuilt meanwhile).
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/dbase/table_fixture.h"

namespace {

using testing_support::TableTest;

// A child process that holds ITEMS.DBF's whole-file lock until told to let go.
class Holder {
 public:
  Holder() {
    if (pipe(ready_) != 0 || pipe(go_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      auto f = dbase::file_system().open("ITEMS.DBF");
      char c = f && f->lock(dbase::kLockBase, 1, false) == 0 ? 'y' : 'n';
      if (write(ready_[1], &c, 1) != 1 || read(go_[0], &c, 1) != 1) _exit(2);
      _exit(0);
    }
    char c = 0;
    held_ = read(ready_[0], &c, 1) == 1 && c == 'y';
  }
  ~Holder() { release(); }
  bool held() const { return held_; }
  void release() {
    if (pid_ <= 0) return;
    const char c = 'g';
    if (write(go_[1], &c, 1) != 1) kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  int ready_[2] = {-1, -1}, go_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool held_ = false;
};

class WaitHandlerTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    make_items_table();
  }
  void TearDown() override {
    dbase::set_lock_wait_handler(nullptr);
    TableTest::TearDown();
  }
};

TEST_F(WaitHandlerTest, IsToldWhenTheWaitStartsGoesOnAndEnds) {
  Holder holder;
  ASSERT_TRUE(holder.held());
  std::vector<dbase::LockWait> calls;
  dbase::set_lock_wait_handler([&](const std::string& file, dbase::LockWait state) {
    EXPECT_EQ(file, "ITEMS.DBF");
    calls.push_back(state);
    if (calls.size() == 3) holder.release();  // the other process lets go while we wait
    return true;
  });
  EXPECT_GE(dbase::open_table("ITEMS"), 0);
  EXPECT_TRUE(reported.empty());
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls.front(), dbase::LockWait::kStarted);
  for (std::size_t i = 1; i + 1 < calls.size(); ++i) EXPECT_EQ(calls[i], dbase::LockWait::kStill) << i;
  EXPECT_EQ(calls.back(), dbase::LockWait::kEnded);
}

TEST_F(WaitHandlerTest, GivingUpFailsTheOpeningWithoutAReport) {
  Holder holder;
  ASSERT_TRUE(holder.held());
  std::vector<dbase::LockWait> calls;
  dbase::set_lock_wait_handler([&](const std::string&, dbase::LockWait state) {
    calls.push_back(state);
    return false;
  });
  EXPECT_EQ(dbase::open_table("ITEMS"), -1);
  EXPECT_TRUE(reported.empty());
  EXPECT_EQ(calls, (std::vector<dbase::LockWait>{dbase::LockWait::kStarted, dbase::LockWait::kEnded}));
  // Nobody waits when nobody holds it.
  holder.release();
  calls.clear();
  EXPECT_GE(dbase::open_table("ITEMS"), 0);
  EXPECT_TRUE(calls.empty());
}

// A table open without its lock (as the names table is at start-up), opened again with it
// while another process holds it: giving up the wait fails that opening too.
TEST_F(WaitHandlerTest, GivingUpFailsTheOpeningOfATableOpenWithoutItsLock) {
  ASSERT_GE(dbase::open_table("ITEMS", false), 0);
  Holder holder;
  ASSERT_TRUE(holder.held());
  dbase::set_lock_wait_handler([](const std::string&, dbase::LockWait) { return false; });
  EXPECT_EQ(dbase::open_table("ITEMS"), -1);
  EXPECT_TRUE(reported.empty());
  holder.release();
  EXPECT_GE(dbase::open_table("ITEMS"), 0);
}

// --- two copies of the program's engine, one waiting for the other -------------------------

// A child process running `body` with a line to the parent each way: one byte per message.
class Copy {
 public:
  explicit Copy(std::function<int(Copy&)> body) {
    if (pipe(up_) != 0 || pipe(down_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) _exit(body(*this));
  }
  ~Copy() {
    if (pid_ > 0) kill(pid_, SIGKILL), waitpid(pid_, nullptr, 0);
  }
  // From the child: tell the parent / wait for the parent.
  bool tell_parent(char c) { return write(up_[1], &c, 1) == 1; }
  bool await_parent(char c) {
    char got = 0;
    return read(down_[0], &got, 1) == 1 && got == c;
  }
  // From the parent.
  bool tell(char c) { return write(down_[1], &c, 1) == 1; }
  bool await(char c) {
    char got = 0;
    return read(up_[0], &got, 1) == 1 && got == c;
  }
  // The child's exit status (-1 unless it exited).
  int finish() {
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  int up_[2] = {-1, -1}, down_[2] = {-1, -1};
  pid_t pid_ = -1;
};

enum class HolderDoes { kAppend, kModify, kPack, kReindex };
enum class WaiterFirst { kOpensLocked, kOpensUnlockedThenLocks };

struct TwoCopiesCase {
  const char* name;
  HolderDoes holder;
  WaiterFirst waiter;
};

void PrintTo(const TwoCopiesCase& c, std::ostream* out) { *out << c.name; }

constexpr int kItems = 20;  // R01 .. R20; every fourth is marked for deletion

class TwoCopies : public TableTest, public ::testing::WithParamInterface<TwoCopiesCase> {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    make_indexed_items();
    for (int i = 1; i <= kItems; ++i) {
      add(ref_of(i), i % 3, "20260101", i);
      if (i % 4 == 0) {
        ASSERT_EQ(dbase::mark_deleted(), 0);
      }
    }
    (void)dbase::close_all();
  }
  void TearDown() override {
    dbase::set_lock_wait_handler(nullptr);
    TableTest::TearDown();
  }
  static std::string ref_of(int i) { return (i < 10 ? "R0" : "R") + std::to_string(i); }

  // Both copies report success only when the library reported nothing to them.
  int status() const { return reported.empty() ? 0 : 1; }

  int holder_body(Copy& me) {
    reopen();
    if (!me.tell_parent('h') || !me.await_parent('g')) return 2;
    switch (GetParam().holder) {
      case HolderDoes::kAppend: add_plain("HOLD"); break;
      case HolderDoes::kModify:
        dbase::select_index(-1);
        (void)dbase::go_record(2);
        (void)dbase::write_field(ref, "CHANGE");
        break;
      case HolderDoes::kPack: (void)dbase::pack(); break;
      case HolderDoes::kReindex: (void)dbase::reindex(); break;
    }
    (void)dbase::flush();
    (void)dbase::close_all();
    return status();
  }

  int waiter_body(Copy& me) {
    dbase::set_lock_wait_handler([&](const std::string&, dbase::LockWait state) {
      if (state == dbase::LockWait::kStarted) me.tell_parent('w');
      if (state != dbase::LockWait::kEnded) usleep(20 * 1000);
      return true;
    });
    if (GetParam().waiter == WaiterFirst::kOpensUnlockedThenLocks) {
      if (dbase::open_table("ITEMS", false) < 0) return 3;
      for (const char* index : {"BYBOOK", "BYDATE", "BYREF"}) (void)dbase::open_index(index);
      dbase::select_index(-1);
      (void)dbase::go_top();  // reads a record page and the index blocks it walks
      if (!me.tell_parent('o') || !me.await_parent('l')) return 2;
    }
    reopen_keeping_open();
    add_plain("WAIT");
    (void)dbase::flush();
    (void)dbase::close_all();
    return status();
  }

  // Opens ITEMS (with its lock) and its indexes; those open already stay as they are.
  void reopen_keeping_open() {
    open_items();
    for (const char* index : {"BYBOOK", "BYDATE", "BYREF"}) (void)dbase::open_index(index);
  }
  void add_plain(const std::string& r) {
    (void)dbase::go_record(0);
    (void)dbase::write_field(ref, r);
    (void)dbase::write_field_integer(book, 7);
    (void)dbase::write_field(date, "20260202");
    (void)dbase::append();
  }
};

TEST_P(TwoCopies, TheWaiterWorksOnTheTableAsTheHolderLeftIt) {
  const TwoCopiesCase& c = GetParam();
  std::unique_ptr<Copy> waiter;
  if (c.waiter == WaiterFirst::kOpensUnlockedThenLocks) {
    waiter = std::make_unique<Copy>([this](Copy& me) { return waiter_body(me); });
    ASSERT_TRUE(waiter->await('o'));
  }
  Copy holder([this](Copy& me) { return holder_body(me); });
  ASSERT_TRUE(holder.await('h'));
  if (waiter)
    ASSERT_TRUE(waiter->tell('l'));
  else
    waiter = std::make_unique<Copy>([this](Copy& me) { return waiter_body(me); });
  ASSERT_TRUE(waiter->await('w')) << "the second copy did not wait";
  ASSERT_TRUE(holder.tell('g'));
  EXPECT_EQ(holder.finish(), 0);
  EXPECT_EQ(waiter->finish(), 0);

  reopen();
  EXPECT_TRUE(reported.empty());
  std::string why;
  EXPECT_EQ(dbase::check_indexes(&why), 0) << why;
  std::multiset<std::string> refs, expected;
  dbase::select_index(-1);
  for ((void)dbase::go_top(); !dbase::at_eof(); (void)dbase::skip(1)) refs.insert(dbase::field_text(ref));
  for (int i = 1; i <= kItems; ++i)
    if (c.holder != HolderDoes::kPack || i % 4 != 0) expected.insert(ref_of(i) + "   ");
  if (c.holder == HolderDoes::kModify) expected.erase(expected.find("R02   ")), expected.insert("CHANGE");
  if (c.holder == HolderDoes::kAppend) expected.insert("HOLD  ");
  expected.insert("WAIT  ");
  EXPECT_EQ(refs, expected);
  EXPECT_EQ(dbase::record_count(), static_cast<long>(expected.size()));
}

const TwoCopiesCase kTwoCopiesCases[] = {
    {"HolderAppends", HolderDoes::kAppend, WaiterFirst::kOpensLocked},
    {"HolderModifies", HolderDoes::kModify, WaiterFirst::kOpensLocked},
    {"HolderPacks", HolderDoes::kPack, WaiterFirst::kOpensLocked},
    {"HolderReindexes", HolderDoes::kReindex, WaiterFirst::kOpensLocked},
    {"HolderAppendsAfterAnUnlockedOpening", HolderDoes::kAppend, WaiterFirst::kOpensUnlockedThenLocks},
    {"HolderModifiesAfterAnUnlockedOpening", HolderDoes::kModify, WaiterFirst::kOpensUnlockedThenLocks},
    {"HolderPacksAfterAnUnlockedOpening", HolderDoes::kPack, WaiterFirst::kOpensUnlockedThenLocks},
    {"HolderReindexesAfterAnUnlockedOpening", HolderDoes::kReindex, WaiterFirst::kOpensUnlockedThenLocks},
};

INSTANTIATE_TEST_SUITE_P(Cases, TwoCopies, ::testing::ValuesIn(kTwoCopiesCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
