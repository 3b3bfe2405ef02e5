// A second process appends, changes and marks items in a table with three indexes and is
// killed (SIGKILL) at a random moment, round after round on the same files. After each kill
// the next opening finds the table and every index agreeing, every change the child had
// flushed there as done, and the others as the engine keeps them: the appends since the last
// flush all there (a kill after the flush's count was written) or none, a write or a mark of
// a record the file already counted there once it returned, and the change it was making
// whole or not there at all.
//
// VARNHOLT_KILL_ROUNDS sets the number of kills (a short loop by default; `make kill-loops`
// runs a long one).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "tests/dbase/table_fixture.h"

namespace {

using testing_support::TableTest;

struct Item {
  std::string ref;
  long book = 0;
  bool deleted = false;
};

// What the child does, one line to the parent each: "begin <op> <recno> <ref> <book>" before a
// change and "done" after it; op is a (append: recno is the new record), w (write) or d (mark);
// "flush" before a flush and "flushed" after it.
struct Op {
  char kind = 0;
  long recno = 0;
  Item item;
};

long kill_rounds() {
  const char* v = std::getenv("VARNHOLT_KILL_ROUNDS");
  const long n = v ? std::atol(v) : 0;
  return n > 0 ? n : 30;
}

class ChangeKillLoop : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    dbase::set_index_keys_per_block_for_tests(3);  // deep trees: most changes split or join
    make_indexed_items();
    (void)dbase::close_all();
  }
  void TearDown() override {
    TableTest::TearDown();
    dbase::set_index_keys_per_block_for_tests(0);
  }

  // The child: changes the table for ever, telling the parent about each change.
  [[noreturn]] void child(int out, unsigned seed) {
    std::mt19937 rng(seed);
    // Every change flushed at once, as the screens do, or many changes between flushes, as a
    // bulk load does.
    const long flush_every = seed % 2 ? 1 : 8;
    reopen();
    const auto say = [out](const std::string& line) {
      if (write(out, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(3);
    };
    say("ready\n");
    long flushed_count = dbase::record_count();
    bool appended = false;  // since the last flush
    const auto flush = [&]() {
      say("flush\n");
      if (dbase::flush() != 0) _exit(6);
      say("flushed\n");
      flushed_count = dbase::record_count();
      appended = false;
    };
    for (long step = 0;; ++step) {
      const long count = dbase::record_count();
      Op op;
      op.kind = count == 0 || rng() % 3 == 0 ? 'a' : rng() % 4 == 0 ? 'd' : 'w';
      op.recno = op.kind == 'a' ? count + 1 : 1 + static_cast<long>(rng() % count);
      op.item.ref = std::string(1, static_cast<char>('A' + rng() % 26)) + std::to_string(rng() % 10000);
      op.item.book = static_cast<long>(rng() % 90);
      // A write of a record the file counts stores the appends before it first (the engine
      // would, for a write that moves keys): so that the test knows when, it does so itself.
      if (op.kind == 'w' && appended && op.recno <= flushed_count) flush();
      say("begin " + std::string(1, op.kind) + " " + std::to_string(op.recno) + " " + op.item.ref + " " +
          std::to_string(op.item.book) + "\n");
      int r = 0;
      if (op.kind == 'd') {
        r = dbase::go_record(op.recno) == 0 ? dbase::mark_deleted() : -1;
      } else {
        if (dbase::go_record(op.kind == 'a' ? 0 : op.recno) != 0) _exit(4);
        (void)dbase::write_field(ref, op.item.ref);
        (void)dbase::write_field_integer(book, op.item.book);
        (void)dbase::write_field(date, "20260101");
        r = op.kind == 'a' ? dbase::append() : dbase::write_record(op.recno);
      }
      if (r != 0) _exit(5);
      appended = appended || op.kind == 'a';
      say("done\n");
      if (step % flush_every == 0) flush();
    }
  }

  // What the child's lines say of the table after the kill: the model as the last flush left
  // it, the changes done since (in order), whether a flush of them had begun, and the change
  // begun and not done (kind 0 when none).
  struct Reports {
    std::vector<Op> since;
    bool flushing = false;
    Op open;
  };
  Reports apply_reports(const std::string& text, std::map<long, Item>& model) {
    std::istringstream in(text);
    std::string word;
    Reports r;
    while (in >> word) {
      if (word == "begin") {
        r.open = Op{};
        in >> r.open.kind >> r.open.recno >> r.open.item.ref >> r.open.item.book;
      } else if (word == "done") {
        r.since.push_back(r.open);
        r.open = Op{};
      } else if (word == "flush") {
        r.flushing = true;
      } else if (word == "flushed") {
        for (const Op& op : r.since) apply(op, model);
        r.since.clear();
        r.flushing = false;
      }
    }
    return r;
  }
  // The table after the kill when the changes since the last flush are there (whole) or not:
  // without them, the writes and marks of records the last flush had counted stay, since each
  // was written to the file as it was made.
  static std::map<long, Item> expected(std::map<long, Item> model, const Reports& r, bool flushed) {
    const long counted = static_cast<long>(model.size());
    for (const Op& op : r.since)
      if (flushed || (op.kind != 'a' && op.recno <= counted)) apply(op, model);
    return model;
  }
  static void apply(const Op& op, std::map<long, Item>& model) {
    if (op.kind == 'd') model[op.recno].deleted = true;
    if (op.kind == 'a' || op.kind == 'w') {
      const bool deleted = model.count(op.recno) && model[op.recno].deleted;
      model[op.recno] = op.item;
      model[op.recno].deleted = deleted;
    }
  }
  // "" when record recno reads as item, else what it reads.
  std::string differs(long recno, const Item& item) {
    dbase::select_index(-1);
    if (dbase::go_record(recno) != 0) return "record " + std::to_string(recno) + " cannot be read";
    std::string ref_text = dbase::field_text(ref);
    ref_text.erase(ref_text.find_last_not_of(' ') + 1);
    if (ref_text == item.ref && dbase::field_integer(book) == item.book && dbase::is_deleted() == item.deleted)
      return "";
    return "record " + std::to_string(recno) + " reads " + ref_text + " " + std::to_string(dbase::field_integer(book)) +
           (dbase::is_deleted() ? " marked" : "");
  }
};

TEST_F(ChangeKillLoop, KilledAtAnyMomentTheTableAndIndexesAgreeAndNothingDoneIsLost) {
  const long rounds = kill_rounds();
  std::mt19937 rng(20260101);
  std::map<long, Item> model;  // recno -> what the table must hold
  long checked = 0, mid_change = 0, in_flight_made = 0, in_flush = 0, flush_whole = 0;
  for (long round = 0; round < rounds; ++round) {
    SCOPED_TRACE("kill " + std::to_string(round + 1));
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const unsigned seed = static_cast<unsigned>(rng());
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(pipe_fds[0]);
      child(pipe_fds[1], seed);
    }
    close(pipe_fds[1]);
    char first[6] = {};
    ASSERT_EQ(read(pipe_fds[0], first, sizeof first), static_cast<ssize_t>(sizeof first));
    ASSERT_EQ(std::string(first, 6), "ready\n");
    usleep(static_cast<useconds_t>(500 + rng() % 40000));  // the child works on meanwhile
    kill(pid, SIGKILL);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(pipe_fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    close(pipe_fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself, status " << WEXITSTATUS(status);

    const Reports reports = apply_reports(text, model);
    {
      std::ifstream dbf("ITEMS.DBF", std::ios::binary);
      char head[15] = {};
      dbf.read(head, sizeof head);
      mid_change += head[14] != 0;
    }
    reported.clear();
    reopen();  // mends the indexes if the child died in a change
    EXPECT_TRUE(reported.empty()) << reported.front().code;
    std::string why;
    ASSERT_EQ(dbase::check_indexes(&why), 0) << why;
    const long count = dbase::record_count();
    // Killed in a flush: its changes are there when its count is; otherwise they are not.
    const std::map<long, Item> without = expected(model, reports, false), with = expected(model, reports, true);
    // (Without appends the two are the same: the writes and marks were made in the file.)
    const bool whole = reports.flushing && count == static_cast<long>(with.size());
    if (reports.flushing && with.size() != without.size()) ++in_flush, flush_whole += whole;
    std::map<long, Item> want = whole ? with : without;
    ASSERT_EQ(count, static_cast<long>(want.size()))
        << count << " records; " << model.size() << " flushed, " << with.size() << " with the changes since";
    bool open_made = false;
    for (const auto& [recno, item] : want) {
      std::string d = differs(recno, item);
      if (!d.empty() && recno == reports.open.recno && reports.open.kind != 'a') {
        // the change in flight: whole or not there
        std::map<long, Item> made = want;
        apply(reports.open, made);
        if (differs(recno, made[recno]).empty()) d.clear(), open_made = true;
      }
      EXPECT_EQ(d, "");
      ++checked;
    }
    if (open_made) apply(reports.open, want), ++in_flight_made;
    model = want;
    (void)dbase::close_all();
    if (HasFailure()) break;
    if (round % 100 == 99) {  // a fresh table now and then keeps each round's checks short
      for (const char* name : {"ITEMS.DBF", "BYREF.NDX", "BYBOOK.NDX", "BYDATE.NDX"}) std::remove(name);
      make_indexed_items();
      (void)dbase::close_all();
      model.clear();
    }
  }
  std::printf("change kill loop: %ld kills, %ld record checks, %ld kills with the change flag set (indexes mended), "
              "%ld changes in flight found made, %ld kills in a flush of appends (%ld of them found whole, the "
              "others absent), nothing lost%s\n",
              rounds, checked, mid_change, in_flight_made, in_flush, flush_whole, HasFailure() ? " (FAILED)" : "");
}

}  // namespace
