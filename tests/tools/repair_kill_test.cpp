// Kill loop on varnholt-setup --repair: every round damages the indexes of a ledger of some
// thousands of items in a new way, starts --repair and kills it (SIGKILL) at a random moment,
// then checks that no table changed by a byte, runs --repair again to its end, and
// --check must then find every file sound, with no work file left behind.
//
// The short loop runs in `make test`; `make test-kill` runs the long one. Settings (environment):
//   VARNHOLT_KILL_ROUNDS  rounds (default 12)      VARNHOLT_KILL_ITEMS  items (default 20000)
//   VARNHOLT_KILL_SEED    seed of the damage and the moments (default: from the clock)
// The last line of the test's output gives the figures of the run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "tests/dbase/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kSetup = std::string(VARNHOLT_BINARY_DIR) + "/tools/varnholt-setup";
const char* const kIndexes[] = {"OPT1.NDX", "CBA2.NDX", "CBA3.NDX", "CBA4.NDX",
                                "CBA5.NDX", "NAM1.NDX", "NAM2.NDX", "NAM3.NDX"};
const char* const kTables[] = {"OPTION1.DBF", "CASHB1.DBF", "NAMES1.DBF"};

long setting(const char* name, long fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Starts varnholt-setup with the arguments, its output thrown away.
pid_t start(const char* option, const std::string& dir) {
  const pid_t child = fork();
  if (child == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execl(kSetup.c_str(), kSetup.c_str(), option, dir.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

int finish(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int run(const char* option, const std::string& dir) { return finish(start(option, dir)); }

// Kills child after delay; true when it was still running then.
bool kill_after(pid_t child, Clock::duration delay) {
  const Clock::time_point at = Clock::now() + delay;
  int status = 0;
  while (Clock::now() < at) {
    if (waitpid(child, &status, WNOHANG) == child) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return WIFSIGNALED(status);
}

// Damages each index of the sound ones with a chance of one in two, in one of five ways.
int damage(const std::string& dir, const std::map<std::string, std::string>& sound, std::mt19937_64& random) {
  int damaged = 0;
  for (const char* index : kIndexes) {
    if (random() % 2 == 0) continue;
    const std::string path = dir + "/" + index;
    std::string bytes = sound.at(index);
    switch (random() % 5) {
      case 0: fs::remove(path); break;
      case 1: bytes.resize(random() % bytes.size()); break;
      case 2: bytes[12] = 0; break;  // key length 0
      case 3: bytes = sound.at(index[0] == 'N' ? "CBA3.NDX" : "NAM2.NDX"); break;  // another table's
      default:  // garbage over a block other than the header
        if (bytes.size() > 1024) {
          const std::size_t at = 512 * (1 + random() % (bytes.size() / 512 - 1));
          for (std::size_t i = 0; i < 8; ++i) bytes[at + i] = static_cast<char>(random());
        } else {
          bytes.clear();
        }
    }
    if (fs::exists(path)) write_file(path, bytes);
    ++damaged;
  }
  return damaged;
}

TEST(RepairKill, AKilledRepairChangesNoTableAndTheNextRepairMendsEveryIndex) {
  const long rounds = setting("VARNHOLT_KILL_ROUNDS", 12);
  const long items = setting("VARNHOLT_KILL_ITEMS", 20000);
  const unsigned long seed = static_cast<unsigned long>(
      setting("VARNHOLT_KILL_SEED", static_cast<long>(Clock::now().time_since_epoch().count() % 1000000007)));
  std::mt19937_64 random(seed);
  testing_support::ScratchDir scratch;
  ASSERT_FALSE(scratch.path().empty());
  const std::string dir = scratch.file("books");
  ASSERT_EQ(system((kSetup + " --items " + std::to_string(items) + " " + dir + " >/dev/null 2>&1").c_str()), 0);
  std::map<std::string, std::string> tables;
  for (const char* t : kTables) tables[t] = read_file(dir + "/" + t);
  const auto tables_unchanged = [&]() {
    for (const char* t : kTables)
      if (read_file(dir + "/" + t) != tables[t]) return std::string(t);
    return std::string();
  };

  // One repair of every index run to its end sets the range of the moments.
  for (const char* index : kIndexes) fs::remove(dir + "/" + index);
  const Clock::time_point began = Clock::now();
  ASSERT_EQ(run("--repair", dir), 0);
  const auto whole = Clock::now() - began;
  ASSERT_EQ(run("--check", dir), 0);
  std::map<std::string, std::string> sound;
  for (const char* index : kIndexes) sound[index] = read_file(dir + "/" + index);

  long kills = 0, damaged = 0, sound_between = 0;
  for (long round = 0; round < rounds; ++round) {
    damaged += damage(dir, sound, random);
    const auto delay = std::chrono::duration_cast<Clock::duration>(whole * (random() % 1000) / 1000.0);
    kills += kill_after(start("--repair", dir), delay);
    ASSERT_EQ(tables_unchanged(), "") << "changed by a killed repair, round " << round << ", seed " << seed;
    // Killed at any moment, each index is the old file or a whole new one: --check never
    // finds a table at fault, and may find every index sound already.
    const int between = run("--check", dir);
    ASSERT_TRUE(between == 0 || between == 1) << between;
    sound_between += between == 0;
    ASSERT_EQ(run("--repair", dir), 0) << "round " << round << ", seed " << seed;
    ASSERT_EQ(run("--check", dir), 0) << "round " << round << ", seed " << seed;
    ASSERT_EQ(tables_unchanged(), "");
    long files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename();
      EXPECT_TRUE(name == "AUDIT.LOG" ||
                  (name.size() > 4 && (name.substr(name.size() - 4) == ".DBF" || name.substr(name.size() - 4) == ".NDX")))
          << name << " left behind";
      ++files;
    }
    ASSERT_EQ(files, 12);  // the eleven and the audit trail
  }
  std::printf("repair kill loop: %ld rounds, %ld kills, %ld indexes damaged, %ld times sound between, %ld items, "
              "seed %lu, every table unchanged\n",
              rounds, kills, damaged, sound_between, items, seed);
}

}  // namespace
