// varnholt-setup --backup, --verify and --restore run as a user runs them: a backup that
// restores to the same files, damaged archives that are refused and leave nothing, a ledger
// held by another copy, a backup taken while another process appends, and backups killed
// part way.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dbase/dbase.h"
#include "ledger/ledger.h"
#include "tests/dbase/scratch_dir.h"
#include "tests/fixtures/ledger_records.h"
#include "tests/tools/tool_process.h"

namespace {

namespace fs = std::filesystem;

using tool_process::kExport;
using tool_process::kSetup;

using tool_process::Ran;
using tool_process::slurp;
constexpr auto run = &tool_process::run_command_line;


// What is in the current folder besides the given names.
std::vector<std::string> others(const std::vector<std::string>& known) {
  // The order of a directory listing is not defined, so the tests compare this list only with an
  // empty one.
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(".")) {
    const std::string name = e.path().filename().string();
    // These two files hold the output of the tool's runs in this folder and are no leftovers of a
    // backup.
    if (std::find(known.begin(), known.end(), name) == known.end() && name != "run.out" && name != "run.err")
      found.push_back(name);
  }
  return found;
}

class Backup : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(std::system((kSetup + " --demo books >/dev/null").c_str()), 0);
    // A change through the table library, so that the ledger's AUDIT.LOG holds an entry.
    ASSERT_EQ(chdir("books"), 0);
    // The handler is silenced while the ledger is open; a failed append still shows in the number
    // it returns.
    dbase::set_error_handler([](int, const std::vector<std::string>&) {});
    ledger::open_ledger();
    const int added = fixtures::append_name("Workshop", 0, 215);
    ledger::close_ledger();
    dbase::set_error_handler(nullptr);
    ASSERT_EQ(chdir(".."), 0);
    // The result is checked only after the folder and the handler are put back. An ASSERT leaves
    // SetUp at once, and an earlier one would leave the process inside books with the silent
    // handler still set.
    ASSERT_EQ(added, 0);
    ASSERT_GT(fs::file_size("books/AUDIT.LOG"), 16u) << "the log holds no entry";
  }
  testing_support::ScratchDir dir_;
};

// Restoring is tried into a folder whose parent is missing, an absent folder, an empty one, and
// one that holds a ledger. Only the absent and the empty one are accepted.
TEST_F(Backup, RestoresTheSameFilesAndNeverWritesOverALedger) {
  Ran r = run(kSetup + " --backup books b.tar.gz");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "varnholt-setup: the ledger in books is backed up in b.tar.gz\n");
  r = run(kSetup + " --verify b.tar.gz");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("b.tar.gz is a whole backup of a sound ledger"), std::string::npos) << r.out;
  r = run(kSetup + " --restore b.tar.gz new/books");
  EXPECT_EQ(r.status, 1) << "the parent folder of new/books is not there";
  // The missing parent folder is not made on the way to failing.
  EXPECT_FALSE(fs::exists("new"));
  const struct {
    const char* dir;
    bool made_first;
  } kInto[] = {{"absent", false}, {"empty", true}};
  for (const auto& c : kInto) {
    SCOPED_TRACE(c.dir);
    if (c.made_first) fs::create_directory(c.dir);
    r = run(kSetup + " --restore b.tar.gz " + c.dir);
    EXPECT_EQ(r.status, 0) << r.err;
    // The contents must match file for file, the audit log with its entry included.
    EXPECT_EQ(tool_process::folder_contents(c.dir), tool_process::folder_contents("books"));
    EXPECT_EQ(run(kSetup + " --check " + c.dir).status, 0);
  }
  const auto before = tool_process::folder_contents("books");
  r = run(kSetup + " --restore b.tar.gz books");
  // A target in use is a wrong request, status 2, while the missing parent folder above gives 1.
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("books is not an empty folder"), std::string::npos) << r.err;
  EXPECT_EQ(tool_process::folder_contents("books"), before);
  // The failed restores must leave nothing behind either, under whatever name.
  EXPECT_EQ(others({"books", "b.tar.gz", "absent", "empty"}), std::vector<std::string>{});
}

TEST_F(Backup, WrongArgumentsEndWithStatusTwo) {
  // An option is not counted as a name, so --backup --no-wait books is still one name short. The
  // quoted empty string reaches the tool as an argument of no length, and it is refused as a
  // folder or archive name would be if it were missing.
  for (const char* args : {"--backup", "--backup books", "--backup --no-wait books", "--backup books a b",
                           "--verify", "--verify a b", "--restore a", "--restore '' books2"}) {
    SCOPED_TRACE(args);
    const Ran r = run(kSetup + " " + args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(" takes "), std::string::npos) << r.err;
  }
  EXPECT_EQ(others({"books"}), std::vector<std::string>{});
}

// Builds a damaged copy of good.tar.gz as bad.tar.gz.
using Damage = void (*)();

// Unpacks the good archive, drops one file and packs the rest again. The result is a well-formed
// archive, so what is wrong with it can be found only from the manifest. It returns void because
// ASSERT needs that.
void repack_without(const char* left_out) {
  fs::create_directory("unpacked");
  ASSERT_EQ(std::system("tar xzf good.tar.gz -C unpacked"), 0);
  fs::remove(std::string("unpacked/") + left_out);
  // Packing from inside the folder keeps the member names free of a leading folder.
  ASSERT_EQ(std::system("cd unpacked && tar czf ../bad.tar.gz *"), 0);
  // Removed so that the next case can make it again and the search for leftovers does not find it.
  fs::remove_all("unpacked");
}

void repack_with_a_changed_byte() {
  fs::create_directory("unpacked");
  ASSERT_EQ(std::system("tar xzf good.tar.gz -C unpacked"), 0);
  {
    // Opening for both reading and writing keeps the file's contents. The inner block closes the
    // stream, so the byte is on disk before tar reads the file.
    std::fstream f("unpacked/CASHB1.DBF", std::ios::in | std::ios::out | std::ios::binary);
    // One byte is overwritten and the size stays the same. Packing again gives new tar and gzip
    // checksums that hold, which leaves the manifest as the only thing that can tell.
    f.seekp(1000);
    f.put('#');
  }
  ASSERT_EQ(std::system("cd unpacked && tar czf ../bad.tar.gz *"), 0);
  fs::remove_all("unpacked");
}

TEST_F(Backup, ADamagedArchiveFailsVerifyAndRestoreAndWritesNothing) {
  ASSERT_EQ(run(kSetup + " --backup books good.tar.gz").status, 0);
  const std::string good = slurp("good.tar.gz");
  // The first two cases break the compressed stream, the next three are sound archives with wrong
  // contents, and the last is no archive at all. Each one writes bad.tar.gz afresh.
  const struct {
    const char* name;
    std::function<void()> damage;
    const char* said;
  } kCases[] = {
      {"truncated", [&] { std::ofstream("bad.tar.gz", std::ios::binary) << good.substr(0, good.size() / 2); },
       "is damaged"},
      {"one compressed byte changed",
       [&] {
         std::string b = good;
         // Flipping a bit is sure to change the byte, whatever it was. The damage may show in more
         // than one way, so the case asks only that the message names the archive.
         b[b.size() / 2] = static_cast<char>(b[b.size() / 2] ^ 0x40);
         std::ofstream("bad.tar.gz", std::ios::binary) << b;
       },
       "bad.tar.gz"},
      {"one byte of a file changed", [] { repack_with_a_changed_byte(); },
       "CASHB1.DBF is not the file its manifest lists"},
      {"a file missing", [] { repack_without("CBA4.NDX"); }, "is missing CBA4.NDX, which its manifest lists"},
      {"the manifest missing", [] { repack_without("MANIFEST"); }, "has no manifest"},
      {"not an archive", [] { std::ofstream("bad.tar.gz") << "hello"; }, "is damaged or is no backup"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    c.damage();
    Ran r = run(kSetup + " --verify bad.tar.gz");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    r = run(kSetup + " --restore bad.tar.gz out");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("nothing was restored"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists("out"));
    // No half-made folder may remain under another name, such as one used while unpacking.
    EXPECT_EQ(others({"books", "good.tar.gz", "bad.tar.gz"}), std::vector<std::string>{});
  }
}

// A second process holding the ledger open until told (a byte on the pipe) to end.
class Holder {
 public:
  // The constructor returns only after the child reports that the ledger is open, so a test can
  // count on the lock from its next line on.
  explicit Holder(const std::string& dir) {
    // One pipe tells the child to end, the other tells the parent that the child is ready.
    int go[2], ready[2];
    if (pipe(go) != 0 || pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // The child leaves through _exit here and below, so it never returns into the test runner or
      // runs the cleanup it shares with its parent.
      if (chdir(dir.c_str()) != 0) _exit(1);
      ledger::open_ledger();
      // Sent only after open_ledger has returned; sent earlier, it would let the test run before
      // the ledger was held.
      char c = 'r';
      (void)!write(ready[1], &c, 1);
      (void)!read(go[0], &c, 1);
      ledger::close_ledger();
      _exit(0);
    }
    // The parent keeps this one end of the pipes and closes the others below.
    release_ = go[1];
    char c;
    (void)!read(ready[0], &c, 1);
    close(go[0]);
    close(ready[0]);
    close(ready[1]);
  }
  // May be called twice, as when a test releases the holder and its destructor follows: the second
  // call finds release_ at -1 and returns. It waits for the child to end, so the ledger is closed
  // by the time it is back.
  void release() {
    if (release_ < 0) return;
    (void)!write(release_, "x", 1);
    close(release_);
    release_ = -1;
    waitpid(pid_, nullptr, 0);
  }
  ~Holder() { release(); }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
};

TEST_F(Backup, AHeldLedgerIsWaitedForOrWithNoWaitEndsWithStatusThree) {
  Holder holder("books");
  Ran r = run(kSetup + " --backup --no-wait books b.tar.gz");
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("is held by another copy of Varnholt"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists("b.tar.gz"));
  // A thread does the releasing because the run below blocks this one until the ledger is free.
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    holder.release();
  });
  r = run(kSetup + " --backup books b.tar.gz");
  // Joined before anything goes out of scope: the thread uses holder, and destroying a thread that
  // was not joined ends the program.
  later.join();
  EXPECT_EQ(r.status, 0) << r.err;
  // The message shows that the backup met the lock and waited. It would be absent if the ledger
  // were already free when the tool started.
  EXPECT_NE(r.err.find("is held by another copy of Varnholt; waiting for it"), std::string::npos) << r.err;
  EXPECT_EQ(run(kSetup + " --verify b.tar.gz").status, 0);
}

// The references of the ledger's items, in CBA3 then record order.
std::vector<std::string> references(const std::string& dir) {
  const Ran r = run(kExport + " " + dir + " --format csv");
  std::vector<std::string> refs;
  std::istringstream in(r.out);
  std::string line;
  // The first line holds the column names and is dropped.
  std::getline(in, line);
  while (std::getline(in, line)) {
    // The reference is the second column. In a line that starts 1,A0007, the commas are at 1 and
    // 7, so the text starts at 2 and is 7 - 1 - 1 = 5 characters long.
    const std::size_t a = line.find(',');
    refs.push_back(line.substr(a + 1, line.find(',', a + 1) - a - 1));
  }
  return refs;
}

TEST_F(Backup, ABackupTakenWhileAnotherProcessAppendsHoldsAWholePrefixOfTheAppends) {
  // Made without --demo, so the ledger has no items of its own and the first reference in it is
  // A0000.
  ASSERT_EQ(std::system((kSetup + " appending >/dev/null").c_str()), 0);
  constexpr int kAppends = 200;
  const pid_t child = fork();
  if (child == 0) {
    if (chdir("appending") != 0) _exit(1);
    // Waits for the backups' locks quietly.
    dbase::set_lock_wait_handler([](const std::string&, dbase::LockWait) {
      // Returning true after a short sleep makes the library try the lock again, so the child
      // outlasts a backup and does not fail on it.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return true;
    });
    for (int i = 0; i < kAppends; ++i) {
      // The ledger is opened and closed for each item, which gives the backups gaps to get in
      // between two appends.
      ledger::open_ledger();
      char ref[8];
      std::snprintf(ref, sizeof ref, "A%04d", i);
      fixtures::CashItem item;
      item.ref = ref;
      item.net_received = 1.00;
      if (fixtures::append_item(item) != 0) _exit(2);
      ledger::close_ledger();
    }
    _exit(0);
  }
  std::vector<std::string> archives;
  int status = 0;
  // With WNOHANG the call returns 0 while the child still runs, so backups go on until the appends
  // are finished or forty are made.
  while (waitpid(child, &status, WNOHANG) == 0 && archives.size() < 40) {
    const std::string name = "b" + std::to_string(archives.size()) + ".tar.gz";
    const Ran r = run(kSetup + " --backup appending " + name);
    ASSERT_EQ(r.status, 0) << r.err;
    archives.push_back(name);
  }
  // When the loop stops at forty the child may still be appending, and its status has to be
  // collected before it is tested.
  if (archives.size() == 40) waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Fewer than two archives would mean that the backups hardly overlapped the appends, and the
  // test would show little.
  ASSERT_GE(archives.size(), 2u);
  for (const std::string& a : archives) {
    SCOPED_TRACE(a);
    // Names the folder after the archive: b3.tar.gz is restored into r-b3.
    const std::string into = "r-" + a.substr(0, a.find('.'));
    ASSERT_EQ(run(kSetup + " --restore " + a + " " + into).status, 0);
    EXPECT_EQ(run(kSetup + " --check " + into).status, 0) << slurp("run.out");
    const std::vector<std::string> refs = references(into);
    // Item i must carry number i, so a gap, a repeat or a wrong order fails at once. The length is
    // not tested, since a backup may fall anywhere among the 200 appends, even before the first.
    for (std::size_t i = 0; i < refs.size(); ++i) {
      char want[8];
      std::snprintf(want, sizeof want, "A%04d", static_cast<int>(i));
      ASSERT_EQ(refs[i], want);
    }
  }
}

// VARNHOLT_KILL_ROUNDS kills (make test-kill); a few in make test.
TEST(BackupKill, ABackupKilledPartWayLeavesNoArchiveOrAWholeOne) {
  testing_support::ScratchDir scratch;
  // Many items make a backup last long enough for kills to fall in the middle of it.
  ASSERT_EQ(std::system((kSetup + " --items 30000 books >/dev/null").c_str()), 0);
  const char* env = std::getenv("VARNHOLT_KILL_ROUNDS");
  const int rounds = env && *env ? std::atoi(env) : 6;
  // Kills fall anywhere in the time a whole backup takes, and a little after.
  const auto started = std::chrono::steady_clock::now();
  // One undisturbed backup is timed first, so the kills suit the speed of the machine.
  ASSERT_EQ(run(kSetup + " --backup books timed.tar.gz").status, 0);
  const long took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
  // The fixed seed gives the same series of numbers in each run, though the delays still depend on
  // the time measured.
  std::mt19937 random(20);
  int whole = 0, none = 0;
  for (int round = 0; round < rounds; ++round) {
    // The archive of the round before is removed, so one found below was made in this round.
    fs::remove("b.tar.gz");
    const pid_t child = fork();
    if (child == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      // The tool replaces the child directly, with no shell between, so the signal reaches the
      // tool itself. The 127 below is reached only if it could not be started.
      execl(kSetup.c_str(), kSetup.c_str(), "--backup", "books", "b.tar.gz", static_cast<char*>(nullptr));
      _exit(127);
    }
    // The delay runs from 0 to one and a quarter times the measured time: with 400000 microseconds
    // measured, from 0 to 500000. Delays near the end let some backups finish.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % (took + took / 4 + 1)));
    // SIGKILL cannot be caught, so the tool gets no chance to tidy up. If it has already ended,
    // its process number is still reserved until waitpid, and the signal can hit no other process.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // No archive is a good outcome too. What must not happen is an archive under the final name
    // that fails --verify.
    if (!fs::exists("b.tar.gz")) {
      ++none;
      continue;
    }
    ++whole;
    const Ran r = run(kSetup + " --verify b.tar.gz");
    ASSERT_EQ(r.status, 0) << "round " << round << ": " << r.err;
  }
  // Leftovers of a kill carry another name, and never the archive's.
  std::printf("BackupKill: %d rounds, %d archives whole, %d none\n", rounds, whole, none);
  // Backups cut off at any point must leave the ledger they were reading sound.
  EXPECT_EQ(run(kSetup + " --check books").status, 0);
}

}  // namespace
