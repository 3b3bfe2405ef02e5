// Two processes on one table: the one that waits for the whole-file lock says so through the
// wait handler, may give up, and once it holds the lock works on the table as the other left
// it (whatever that one appended, changed, packed or rebuilt meanwhile).
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace
