// Running the programs and tools as a user's shell would, with the standard descriptors a test
// chooses (any of them closed), under a watchdog: a run that has not ended after a minute is
// killed and counted as hung, so that a program that blocks fails its test instead of holding
// the suite. Also what the tests of the ledger's files share: the files of a folder byte for
// byte, and the whole-file locks another copy holds.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dbase/table.h"

namespace tool_process {

inline const std::string kSetup = std::string(VARNHOLT_BINARY_DIR) + "/tools/varnholt-setup";
inline const std::string kReport = std::string(VARNHOLT_BINARY_DIR) + "/tools/varnholt-report";
inline const std::string kExport = std::string(VARNHOLT_BINARY_DIR) + "/tools/varnholt-export";
inline const std::string kProgram = std::string(VARNHOLT_BINARY_DIR) + "/app/varnholt";

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every file of a folder (not its subfolders) by name, with its bytes.
inline std::map<std::string, std::string> folder_contents(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.is_regular_file()) files[entry.path().filename().string()] = slurp(entry.path().string());
  return files;
}

// The names of the files that differ between two readings of a folder (changed, made or gone),
// one a line; "" when none does.
inline std::string changed_files(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
  std::string names;
  for (const auto& [name, bytes] : before) {
    const auto it = after.find(name);
    if (it == after.end()) names += name + " is gone\n";
    else if (it->second != bytes) names += name + " changed\n";
  }
  for (const auto& [name, bytes] : after)
    if (!before.count(name)) names += name + " was made\n";
  return names;
}

struct Ran {
  int status = -1;    // the exit status; 128 + the signal when a signal ended it
  bool hung = false;  // killed by the watchdog
  std::string out, err;
};

struct Start {
  std::vector<std::string> argv;  // argv[0] is the program's path (or a name found on PATH)
  std::vector<int> closed;        // standard descriptors closed when it starts
  std::vector<std::pair<std::string, std::string>> env;  // set in its environment
  std::string dir;  // where it runs; empty: the current directory
};

// Runs start.argv; standard input is /dev/null, standard output and error go to files in the
// current directory (run.out, run.err) whose text is returned, except those closed.
inline Ran run(const Start& start) {
  const std::string out_path = "run.out", err_path = "run.err";
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  const pid_t child = fork();
  if (child == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    for (int fd : {in, out, err})
      if (fd > 2) ::close(fd);
    for (int fd : start.closed) ::close(fd);
    for (const auto& [name, value] : start.env) setenv(name.c_str(), value.c_str(), 1);
    if (!start.dir.empty() && chdir(start.dir.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    for (const std::string& a : start.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  Ran r;
  if (child < 0) return r;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    r.hung = true;
  }
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = slurp(out_path);
  r.err = slurp(err_path);
  return r;
}

// Runs a shell command line with the standard descriptors open; its standard output and
// error kept apart (in run.out and run.err of the current directory).
inline Ran run_command_line(const std::string& command) {
  const int status = std::system((command + " >run.out 2>run.err").c_str());
  Ran r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = slurp("run.out");
  r.err = slurp("run.err");
  return r;
}

// Runs argv with the standard descriptors open.
inline Ran run(std::vector<std::string> argv) {
  Start start;
  start.argv = std::move(argv);
  return run(start);
}

// A report's bytes without the date and time of its headings, which move on between runs.
inline std::string without_clock(const std::string& report) {
  std::string out;
  std::size_t at = 0;
  while (at < report.size()) {
    std::size_t end = report.find('\n', at);
    end = end == std::string::npos ? report.size() : end + 1;
    const std::string line = report.substr(at, end - at);
    out += line.rfind(" Date & Time ", 0) == 0 ? std::string(" Date & Time\r\n") : line;
    at = end;
  }
  return out;
}

// The whole-file locks of the ledger's three tables in dir, held by this process as another
// copy would hold them: exclusive as the program (a writer) holds them, or shared as a copy
// that only reads. The descriptors stay open until the object goes; note that closing any
// other descriptor of one of these files in this process would let its lock go, so read
// the files before taking the locks or after letting them go.
class TableLocks {
 public:
  TableLocks(const std::string& dir, bool shared) {
    for (const char* table : {"OPTION1.DBF", "CASHB1.DBF", "NAMES1.DBF"}) {
      const int fd = ::open((dir + "/" + table).c_str(), shared ? O_RDONLY : O_RDWR);
      struct flock fl {};
      fl.l_type = shared ? F_RDLCK : F_WRLCK;
      fl.l_whence = SEEK_SET;
      fl.l_start = static_cast<off_t>(dbase::kLockBase);
      fl.l_len = 1;
      held_ = held_ && fd >= 0 && fcntl(fd, F_SETLK, &fl) == 0;
      fds_.push_back(fd);
    }
  }
  ~TableLocks() {
    for (int fd : fds_)
      if (fd >= 0) ::close(fd);
  }
  TableLocks(const TableLocks&) = delete;
  TableLocks& operator=(const TableLocks&) = delete;
  bool held() const { return held_; }

 private:
  std::vector<int> fds_;
  bool held_ = true;
};

}  // namespace tool_process
