/*
 * Reads a ledger's log into entries and a fault text, runs a tool as a child process with captured
 * output, and checks single log entries against record images. The two entry checks share one
 * comparison of kind, actor, table, record number and time, and go on to the bytes only when that
 * holds. Their failures carry both the logged and the expected values. The images of the state
 * before a change must be taken before it is made.
 */
#include "tests/e2e/audit_fixture.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <thread>

namespace e2e {

LogSeen read_log(const std::string& dir) {
  LogSeen seen;
  const std::string path = dir + "/" + ledger::kAuditLogName;
  if (!std::filesystem::exists(path)) return seen;
  ledger::AuditRead read;
  if (ledger::read_audit_log(path, &read) != 0) {
    seen.fault = read.fault.empty() ? "cannot be read" : read.fault;
    return seen;
  }
  // The entries are kept even when a fault follows, so a caller has to look at the fault as well.
  seen.entries = std::move(read.entries);
  if (read.torn_tail) seen.fault = "a torn tail";
  // Set after the torn tail, so a log with both faults reports the broken entry.
  if (read.broken_at >= 0) seen.fault = "broken at entry " + std::to_string(read.broken_at) + ": " + read.fault;
  return seen;
}

std::string tool_path(std::string_view name) {
  return std::string(VARNHOLT_BINARY_DIR) + "/tools/" + std::string(name);
}

// Forks, redirects the child's standard streams and executes the tool, while the parent polls for
// its end and then reads the two output files. The child changes to dir before execv, so a
// relative path is looked up from there.
ToolRun run_tool(const TempDir& dir, const std::string& path, const std::vector<std::string>& args) {
  const std::string out_path = dir.file("tool-run.out"), err_path = dir.file("tool-run.err");
  const pid_t child = fork();
  if (child == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Status 126 means the child could not be set up, and 127 below that the tool could not be
    // executed. _exit leaves without running the exit handlers copied from the test process.
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    for (int fd : {in, out, err})
      if (fd > 2) ::close(fd);
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    setenv("TZ", "UTC", 1);
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  ToolRun run;
  // A failed fork gives status -1 with both outputs empty.
  if (child < 0) return run;
  // A tool that hangs is killed, so that it fails its test instead of holding the suite.
  const auto deadline = std::chrono::steady_clock::now() + scaled_timeout(kTimeout) * 3;
  int status = 0;
  pid_t ended = 0;
  // With WNOHANG, waitpid gives 0 while the child still runs, so ended stays 0 only if the
  // deadline passed first.
  while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (ended == 0) {
    kill(child, SIGKILL);
    // Collects the killed child, so that no zombie is left and status tells of the signal.
    waitpid(child, &status, 0);
  }
  run.status = exit_code(status);
  run.out = dir.read_file("tool-run.out");
  run.err = dir.read_file("tool-run.err");
  // Both files were read above; removing them keeps them out of later looks at the ledger's
  // directory.
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return run;
}

void PrintTo(const ToolRun& run, std::ostream* out) {
  *out << "status " << run.status << "\n--- standard output:\n" << run.out << "--- standard error:\n" << run.err;
}

std::string log_table_name(int table) {
  const std::string file = kTableFiles[table];
  return file.substr(0, file.find('.'));
}

namespace {

// Gathers each mismatch instead of stopping at the first, so one failure shows the whole
// difference.
testing::AssertionResult same_head(const ledger::AuditEntry& e, char kind, const Maker& by, int table,
                                   long recno) {
  testing::AssertionResult wrong = testing::AssertionFailure();
  bool ok = true;
  auto check = [&](bool holds, const std::string& what) {
    if (!holds) {
      ok = false;
      wrong << "\n  " << what;
    }
  };
  check(e.kind == kind, std::string("kind '") + e.kind + "', not '" + kind + "'");
  check(e.actor == by.actor, "actor \"" + e.actor + "\", not \"" + by.actor + "\"");
  check(e.table == log_table_name(table), "table " + e.table + ", not " + log_table_name(table));
  check(e.recno == recno, "record " + std::to_string(e.recno) + ", not " + std::to_string(recno));
  // Both ends count: with the default Maker, from equals to, and just that one second passes.
  check(e.time >= by.from && e.time <= by.to,
        "time " + std::to_string(e.time) + ", not " + std::to_string(by.from) + " to " + std::to_string(by.to));
  if (ok) return testing::AssertionSuccess();
  return wrong << "\n  (entry " << e.id << ")";
}

}  // namespace

testing::AssertionResult entry_is_change(const ledger::AuditEntry& entry, const Maker& by, int table, long recno,
                                         const std::string& before, const std::string& after) {
  // An empty image before means that the record did not exist, so the entry must be an addition.
  const char kind = before.empty() ? 'A' : 'C';
  testing::AssertionResult head = same_head(entry, kind, by, table, recno);
  if (!head) return head;
  if (entry.before != before)
    return testing::AssertionFailure() << "entry " << entry.id << ": before\n  [" << entry.before << "], on disk\n  ["
                                       << before << "]";
  if (entry.after != after)
    return testing::AssertionFailure() << "entry " << entry.id << ": after\n  [" << entry.after << "], on disk\n  ["
                                       << after << "]";
  return testing::AssertionSuccess();
}

testing::AssertionResult entry_is_pack(const ledger::AuditEntry& entry, const Maker& by, int table,
                                       const DbfImage& before) {
  // A pack concerns the whole table, so its record number is 0.
  testing::AssertionResult head = same_head(entry, 'P', by, table, 0);
  if (!head) return head;
  if (entry.count_before != before.header_count)
    return testing::AssertionFailure() << "entry " << entry.id << ": count before " << entry.count_before
                                       << ", not " << before.header_count;
  std::vector<std::pair<long, std::string>> marked;
  // Flags " ", "*", " ", "*" give the pairs 2 and 4, each with its full bytes.
  for (std::size_t i = 0; i < before.records.size(); ++i)
    if (before.records[i][0] == '*') marked.emplace_back(static_cast<long>(i + 1), before.records[i]);
  // Vectors compare in order, so the log must list the removed records by rising number, with none
  // missing or extra.
  if (entry.removed != marked) {
    testing::AssertionResult wrong = testing::AssertionFailure();
    wrong << "entry " << entry.id << " lists removed:";
    for (const auto& [recno, bytes] : entry.removed) wrong << "\n  " << recno << " [" << bytes << "]";
    wrong << "\nthe marked records were:";
    for (const auto& [recno, bytes] : marked) wrong << "\n  " << recno << " [" << bytes << "]";
    return wrong;
  }
  return testing::AssertionSuccess();
}

}  // namespace e2e
