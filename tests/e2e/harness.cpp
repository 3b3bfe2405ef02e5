// Starting the program under a pseudo-terminal, moving bytes between it and the emulator, and
// the waits. Reading the screen back is in harness_screen.cpp.
#include "tests/e2e/harness.h"

#include <fcntl.h>
#include <glob.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace e2e {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr Millis kTick{20};            // longest single poll while waiting
constexpr Millis kDrainAfterExit{2000};  // for the last output once the program has ended


// Replaces the value of a name already in the list, so a later call wins and no name is passed to
// the program twice. The position of the first entry is kept.
void set_env(std::vector<std::pair<std::string, std::string>>* env, const std::string& name,
             const std::string& value) {
  for (auto& entry : *env) {
    if (entry.first == name) {
      entry.second = value;
      return;
    }
  }
  env->emplace_back(name, value);
}

// The sanitizers' settings for a program built by make test-sanitize (ignored by any other):
// ours, then those the tests were given, and a log file under `logs` for each report, which
// the harness reads once the program has ended. libfaketime is preloaded ahead of the
// address sanitizer's runtime, which it must be told to accept; under it the leak check at the
// end sometimes dies in glibc ("The futex facility returned an unexpected error code"), so a
// program on a faked clock is not checked for leaks (the tests of the libraries are, and the
// programs on the real clock).
void set_sanitizer_env(std::vector<std::pair<std::string, std::string>>* env, const std::string& logs,
                       bool fake_clock) {
  struct Sanitizer {
    const char* variable;
    const char* ours;
    const char* log;
  };
  static const Sanitizer kSanitizers[] = {
      {"ASAN_OPTIONS", "halt_on_error=1:verify_asan_link_order=0", "asan"},
      {"UBSAN_OPTIONS", "halt_on_error=1:print_stacktrace=1", "ubsan"},
  };
  for (const Sanitizer& s : kSanitizers) {
    const char* given = std::getenv(s.variable);
    // Later settings override earlier ones, so the order counts. With ASAN_OPTIONS given as
    // "detect_leaks=1" and a faked clock, the value ends in
    // ":detect_leaks=1:detect_leaks=0:log_path=...", which leaves the leak check off and the log
    // where the harness looks for it.
    std::string value = s.ours;
    if (given && *given) value += std::string(":") + given;
    if (fake_clock && std::string_view(s.variable) == "ASAN_OPTIONS") value += ":detect_leaks=0";
    set_env(env, s.variable, value + ":log_path=" + logs + "/" + s.log);
  }
  const char* leaks = std::getenv("LSAN_OPTIONS");
  set_env(env, "LSAN_OPTIONS", std::string(leaks && *leaks ? leaks : "") + ":print_suppressions=0");
}

// The environment the program starts with; *error says why it cannot be built.
std::vector<std::string> program_env(const Launch& launch, const std::string& logs,
                                     std::string* error) {
  // The list starts empty, not as a copy of the tests' own environment, so a developer's locale,
  // time zone or terminal type cannot change what the program shows.
  std::vector<std::pair<std::string, std::string>> env;
  const char* home = std::getenv("HOME");
  set_env(&env, "PATH", "/usr/local/bin:/usr/bin:/bin");
  // The working folder, when there is one, is also the home folder, which keeps the program away
  // from the real user's settings. Without one the tests' own HOME is used, and "/" if that is
  // unset.
  set_env(&env, "HOME", !launch.working_dir.empty() ? launch.working_dir : home ? home : "/");
  set_env(&env, "TERM", launch.term.empty() ? std::string(kTestTerm) : launch.term);
  set_env(&env, "LANG", "C.UTF-8");
  set_env(&env, "LC_ALL", "C.UTF-8");
  set_env(&env, "TZ", "UTC");
  set_env(&env, "ESCDELAY", "25");
  if (!launch.fake_time.empty()) {
    // libfaketime is preloaded directly rather than through the faketime wrapper, which forks:
    // the program keeps its own process id and its exit status (signals included) is seen here.
    std::string library = faketime_library();
    // Building goes on after this error, so the caller must look at *error before it uses the
    // result.
    if (library.empty()) *error = "libfaketime.so.1 not found (Debian package faketime)";
    set_env(&env, "LD_PRELOAD", library);
    // With "@" in front, libfaketime starts the clock at the given time and lets it run. Without
    // it the clock stands still at that time.
    set_env(&env, "FAKETIME",
            (launch.clock == FakeClock::kRunning ? "@" : "") + launch.fake_time);
    // Timeouts in curses and in the program measure the monotonic clock; it stays real.
    set_env(&env, "FAKETIME_DONT_FAKE_MONOTONIC", "1");
  }
  set_sanitizer_env(&env, logs, !launch.fake_time.empty());
  // The launch's own variables come last, so a test can override any of the settings above, those
  // of the sanitizers included.
  for (const auto& [name, value] : launch.env) set_env(&env, name, value);
  std::vector<std::string> result;
  for (const auto& [name, value] : env) result.push_back(name + "=" + value);
  return result;
}

// The result points into `strings` and ends in the null pointer execve needs. The strings must
// therefore outlive it and stay unchanged until the program is started.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (std::string& text : strings) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// Runs in the forked child: never returns. Only async-signal-safe calls.
[[noreturn]] void exec_child(const char* dir, const char* program, char* const* argv,
                             char* const* envp) {
  // An empty folder name means staying in the tests' current folder. A failure is written to the
  // terminal, where it turns up in the screen dump, and ends the child with 126, or with 127 below
  // if the program cannot be run, as a shell does.
  if (*dir != '\0' && chdir(dir) != 0) {
    static const char kMessage[] = "harness: cannot enter the working folder\r\n";
    (void)!write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    _exit(126);
  }
  execve(program, argv, envp);
  static const char kMessage[] = "harness: cannot run the program\r\n";
  (void)!write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  _exit(127);
}

// The scale can only lengthen the waits: "3" gives 3.0, while "0.5", a text that is no number
// (atof gives 0) and an unset variable all give 1.0.
double timeout_scale() {
  const char* text = std::getenv("VARNHOLT_E2E_TIMEOUT_SCALE");
  double scale = text ? std::atof(text) : 1.0;
  return scale >= 1.0 ? scale : 1.0;
}

}  // namespace

// Looks first in the per-architecture library folders, then in the plain one, and returns an empty
// string if neither has the library. The path is copied out before globfree releases the list it
// came from.
std::string faketime_library() {
  glob_t found{};
  std::string path;
  if (glob("/usr/lib/*/faketime/libfaketime.so.1", 0, nullptr, &found) == 0 && found.gl_pathc > 0) {
    path = found.gl_pathv[0];
  } else if (access("/usr/lib/faketime/libfaketime.so.1", R_OK) == 0) {
    path = "/usr/lib/faketime/libfaketime.so.1";
  }
  globfree(&found);
  return path;
}

// With a scale of 2.5 a timeout of 2000 ms becomes 5000 ms. Fractions of a millisecond are cut
// off.
Millis scaled_timeout(Millis timeout) {
  return Millis(static_cast<long long>(static_cast<double>(timeout.count()) * timeout_scale()));
}

std::string ExitStatus::describe() const {
  switch (kind) {
    case Kind::kRunning:
      return "running";
    case Kind::kExited:
      return "exit code " + std::to_string(code);
    case Kind::kSignalled:
      return "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
  }
  return "?";
}

void PrintTo(const ExitStatus& status, std::ostream* out) { *out << status.describe(); }

testing::AssertionResult Terminal::start(const Launch& launch) {
  // pid_ keeps its value after the program has ended, so a Terminal runs one program in its life
  // and a second start is refused, even after an exit.
  if (pid_ > 0) return testing::AssertionFailure() << "this Terminal already ran " << program_;
  program_ = launch.program;
  if (access(launch.program.c_str(), X_OK) != 0) {
    return testing::AssertionFailure() << "cannot run " << launch.program << ": "
                                       << std::strerror(errno) << " (is it built?)";
  }
  std::string error;
  std::vector<std::string> env = program_env(launch, sanitizer_logs_.path(), &error);
  if (!error.empty()) return testing::AssertionFailure() << error;
  // The program's path goes in as argv[0], ahead of the launch's arguments.
  std::vector<std::string> args{launch.program};
  args.insert(args.end(), launch.args.begin(), launch.args.end());
  // Both arrays are built before the fork, because the child may not allocate memory between fork
  // and exec.
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp = pointers(env);

  // The size is given to forkpty so that the terminal already has it when the program first asks.
  winsize size{};
  size.ws_row = kRows;
  size.ws_col = kCols;
  pid_t pid = forkpty(&master_, nullptr, nullptr, &size);
  if (pid < 0) return testing::AssertionFailure() << "forkpty: " << std::strerror(errno);
  if (pid == 0) exec_child(launch.working_dir.c_str(), launch.program.c_str(), argv.data(), envp.data());
  pid_ = pid;
  // drain_output reads until nothing is left, and without O_NONBLOCK its last read would block.
  // write_all relies on it too, to get EAGAIN from a full terminal instead of hanging.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Programs started later must not inherit this descriptor: a copy held by one of them would keep
  // the terminal alive after hang_up.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  // ptsname's result lives in a buffer that a later call may overwrite, so the name is copied.
  // idle and terminal_modes open the program's side by it.
  const char* slave = ptsname(master_);
  slave_name_ = slave ? slave : "";
  last_activity_ = SteadyClock::now();
  return testing::AssertionSuccess();
}

Terminal::~Terminal() {
  if (running()) {
    // forkpty makes the child a session and group leader, so the negative id reaches the processes
    // it has started in its group as well. The single process is the fallback if the group cannot
    // be signalled.
    if (kill(-pid_, SIGKILL) != 0) kill(pid_, SIGKILL);
    // Waiting here leaves no zombie behind, and it also reads the sanitizer logs of a program that
    // was still running.
    reap(true);
  }
  if (master_ >= 0) close(master_);
  if (vt_ != nullptr) vterm_free(vt_);
}

void Terminal::send_signal(int signal) {
  if (running()) kill(pid_, signal);
}

testing::AssertionResult Terminal::resize(int rows, int cols) {
  if (master_ < 0 || output_closed_) return failure("cannot resize: the terminal is closed");
  drain_output();  // what was written for the old size lands on the old size
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  // The kernel tells the program of a new size with SIGWINCH. The emulator is resized only once
  // this has succeeded, so the two sizes stay the same.
  if (ioctl(master_, TIOCSWINSZ, &size) != 0) {
    return failure(std::string("TIOCSWINSZ: ") + std::strerror(errno));
  }
  vterm_set_size(vt_, rows, cols);
  rows_ = rows;
  cols_ = cols;
  last_activity_ = SteadyClock::now();
  return testing::AssertionSuccess();
}

// Closing the master side hangs the terminal up, as a lost connection would. The -1 keeps the
// destructor from closing the descriptor again, and the closed flag lets the waits finish once the
// program has ended.
void Terminal::hang_up() {
  if (master_ >= 0) close(master_);
  master_ = -1;
  output_closed_ = true;
}

Millis Terminal::scaled(Millis timeout) const { return scaled_timeout(timeout); }

testing::AssertionResult Terminal::failure(std::string_view what) const {
  return testing::AssertionFailure() << what << "\n" << dump();
}

void Terminal::reap(bool block) {
  // The exit status can be collected only once, and afterwards the process id may belong to
  // another process. Once a status is stored, waitpid is therefore not called again.
  if (pid_ <= 0 || status_.kind != ExitStatus::Kind::kRunning) return;
  int raw = 0;
  pid_t done;
  do {
    done = waitpid(pid_, &raw, block ? 0 : WNOHANG);
  } while (done < 0 && errno == EINTR);
  // Without blocking, waitpid gives 0 while the program still runs, and the status stays as it is.
  if (done != pid_) return;
  if (WIFEXITED(raw)) status_ = ExitStatus::exited(WEXITSTATUS(raw));
  if (WIFSIGNALED(raw)) status_ = ExitStatus::signalled(WTERMSIG(raw));
  check_sanitizer_logs();
}

// Called from reap once the exit status is stored, so the failure can name it. A log found here
// fails the current test even if the program's screens were right, and is then removed so that it
// is not reported twice.
void Terminal::check_sanitizer_logs() const {
  glob_t found{};
  const std::string pattern = sanitizer_logs_.path() + "/*";
  if (glob(pattern.c_str(), 0, nullptr, &found) == 0) {
    for (std::size_t i = 0; i < found.gl_pathc; ++i) {
      std::ifstream log(found.gl_pathv[i]);
      std::stringstream text;
      text << log.rdbuf();
      ADD_FAILURE() << "a sanitizer reported on " << program_ << " (" << status_.describe()
                    << "), in " << found.gl_pathv[i] << ":\n" << text.str();
      std::remove(found.gl_pathv[i]);
    }
  }
  globfree(&found);
}

void Terminal::drain_output() {
  char buffer[65536];
  for (;;) {
    // Reads until the terminal has nothing more to give. The bytes are kept raw in output_ and
    // also fed to the emulator, and the time of the last piece is what wait_stable measures its
    // quiet period from.
    ssize_t count = read(master_, buffer, sizeof buffer);
    if (count > 0) {
      output_.append(buffer, static_cast<std::size_t>(count));
      vterm_input_write(vt_, buffer, static_cast<std::size_t>(count));
      last_activity_ = SteadyClock::now();
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    // EIO (or end of file): every holder of the terminal's other side has closed it, and all
    // it wrote has been read.
    if (count == 0 || errno != EAGAIN) output_closed_ = true;
    break;
  }
  flush_answers();
}

void Terminal::flush_answers() {
  if (answers_.empty() || master_ < 0 || output_closed_) return;
  std::string pending;
  // The answers are taken out before writing, so none is sent twice. On an error other than EAGAIN
  // or EINTR the rest is dropped.
  pending.swap(answers_);
  std::size_t done = 0;
  while (done < pending.size()) {
    ssize_t count = write(master_, pending.data() + done, pending.size() - done);
    if (count > 0) {
      done += static_cast<std::size_t>(count);
    } else if (count < 0 && errno == EAGAIN) {
      pollfd writable{master_, POLLOUT, 0};
      poll(&writable, 1, static_cast<int>(kTick.count()));
    } else if (!(count < 0 && errno == EINTR)) {
      return;
    }
  }
}

// One step of the wait loops: takes in output for at most max_wait, then checks without blocking
// whether the program has ended. A closed terminal also wakes the poll, and drain_output then
// notes the closing.
void Terminal::pump(Millis max_wait) {
  if (master_ >= 0 && !output_closed_) {
    pollfd readable{master_, POLLIN, 0};
    if (poll(&readable, 1, static_cast<int>(max_wait.count())) > 0) drain_output();
  } else if (running() && max_wait.count() > 0) {
    // With the terminal closed there is nothing to poll, so a short sleep, 20 ms at most, keeps
    // the callers' loops from spinning until the program ends.
    usleep(static_cast<useconds_t>(std::min<long long>(max_wait.count(), kTick.count()) * 1000));
  }
  reap(false);
}

bool Terminal::terminal_modes(struct termios* modes) const {
  if (slave_name_.empty()) return false;
  // O_NOCTTY keeps this terminal from becoming the test process's controlling terminal. The
  // descriptor is closed again at once, since holding it open would hide from the master side that
  // the program has closed its own.
  const int slave = open(slave_name_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave < 0) return false;
  const bool read = tcgetattr(slave, modes) == 0;
  close(slave);
  return read;
}

// True when the program has read all typed input and is not on (or waiting for) a CPU.
bool Terminal::idle(std::string* why) const {
  if (!running()) return true;
  int slave = open(slave_name_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave >= 0) {
    int unread = 0;
    bool pending = ioctl(slave, FIONREAD, &unread) == 0 && unread > 0;
    close(slave);
    if (pending) {
      *why = std::to_string(unread) + " typed bytes not yet read by the program";
      return false;
    }
  }
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The program's name stands in parentheses and may itself contain one, so the last ")" is taken.
  // In "12 (a) b) S 1" the state is the S two characters after it.
  std::size_t end_of_name = line.rfind(')');
  if (end_of_name != std::string::npos && end_of_name + 2 < line.size()) {
    char state = line[end_of_name + 2];
    // R is running or waiting for a CPU, D is a sleep that cannot be interrupted, usually on a
    // disk. In both the program is still at work although it writes nothing.
    if (state == 'R' || state == 'D') {
      *why = std::string("the program kept running (process state ") + state + ")";
      return false;
    }
  }
  return true;
}

testing::AssertionResult Terminal::write_all(std::string_view bytes) {
  if (!running() || output_closed_) {
    return failure("cannot send keys: the program has ended (" + status_.describe() + ")");
  }
  SteadyClock::time_point deadline = SteadyClock::now() + scaled(kTimeout);
  std::size_t done = 0;
  // The terminal may take only part of the bytes, so `done` counts what has gone. A full terminal
  // gives EAGAIN, which falls through to the deadline and the poll below.
  while (done < bytes.size()) {
    ssize_t count = write(master_, bytes.data() + done, bytes.size() - done);
    if (count > 0) {
      done += static_cast<std::size_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno != EAGAIN) return failure(std::string("write: ") + std::strerror(errno));
    if (SteadyClock::now() > deadline) return failure("the program stopped reading its keys");
    // The program may be blocked writing to us while we wait to write to it.
    pollfd both{master_, POLLIN | POLLOUT, 0};
    if (poll(&both, 1, static_cast<int>(kTick.count())) > 0 && (both.revents & POLLIN)) drain_output();
  }
  // Sending keys counts as activity, so a wait_stable that follows gives the program a full quiet
  // period to react instead of accepting the old screen at once.
  last_activity_ = SteadyClock::now();
  return testing::AssertionSuccess();
}

testing::AssertionResult Terminal::press(std::string_view key) {
  KeyStroke stroke;
  if (parse_key(key, &stroke) != 0) {
    return testing::AssertionFailure() << "unknown key name \"" << key << "\"";
  }
  return write_all(key_bytes(stroke, vt_, &answers_));
}

testing::AssertionResult Terminal::press_keys(std::initializer_list<std::string_view> keys) {
  // The keys go out without waiting for the screen in between, and the first one that fails ends
  // the row.
  for (std::string_view key : keys) {
    testing::AssertionResult sent = press(key);
    if (!sent) return sent;
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult Terminal::type(std::string_view utf8_text) { return write_all(utf8_text); }

testing::AssertionResult Terminal::send_raw(std::string_view bytes) { return write_all(bytes); }

// Settled means two things together: no activity for `quiet`, and a program that idle finds at
// rest. A program that has ended, with its output read, counts as settled too.
testing::AssertionResult Terminal::wait_stable(Millis quiet, Millis timeout) {
  SteadyClock::time_point deadline = SteadyClock::now() + scaled(timeout);
  std::string why = "the program kept writing";
  for (;;) {
    pump(std::min(kTick, quiet));
    SteadyClock::time_point now = SteadyClock::now();
    if (output_closed_ && !running()) return testing::AssertionSuccess();
    if (now - last_activity_ >= quiet) {
      if (idle(&why)) return testing::AssertionSuccess();
      // A busy program may yet write, so a whole new quiet period has to pass before it is asked
      // again.
      last_activity_ = now;
    }
    if (now >= deadline) {
      std::ostringstream what;
      what << "the screen did not settle for " << quiet.count() << " ms within "
           << scaled(timeout).count() << " ms: " << why;
      return failure(what.str());
    }
  }
}

testing::AssertionResult Terminal::wait_until(const std::function<bool()>& done,
                                              std::string_view what, Millis timeout) {
  SteadyClock::time_point deadline = SteadyClock::now() + scaled(timeout);
  for (;;) {
    // The condition is tested before the end of the program and the deadline, so text that arrived
    // with the last output still counts.
    if (done()) return testing::AssertionSuccess();
    if (output_closed_ && !running()) {
      return failure("the program ended (" + status_.describe() + ") while waiting for " +
                     std::string(what));
    }
    SteadyClock::time_point now = SteadyClock::now();
    if (now >= deadline) {
      return failure("timed out after " + std::to_string(scaled(timeout).count()) +
                     " ms waiting for " + std::string(what));
    }
    // The cast cuts off fractions, so with 0.4 ms left it gives 0. The added millisecond makes
    // that a real wait instead of a busy loop.
    pump(std::min<Millis>(kTick, std::chrono::duration_cast<Millis>(deadline - now) + Millis(1)));
  }
}

testing::AssertionResult Terminal::wait_text(std::string_view text, Millis timeout) {
  return wait_until([&] { return find(text); }, "\"" + std::string(text) + "\" on the screen",
                    timeout);
}

testing::AssertionResult Terminal::wait_text_at(int row, int col, std::string_view text,
                                                Millis timeout) {
  std::string expected(text);
  int cells = 0;
  // Counts characters, not bytes, by skipping UTF-8 continuation bytes (binary 10xxxxxx). "é" is
  // C3 A9 and counts as one, so the text read back has the length of the expected one when each
  // character fills one cell.
  for (unsigned char c : expected) cells += (c & 0xC0) != 0x80;
  std::string what = "\"" + expected + "\" at row " + std::to_string(row) + ", column " +
                     std::to_string(col);
  return wait_until([&] { return this->text(row, col, cells) == expected; }, what, timeout);
}

testing::AssertionResult Terminal::wait_gone(std::string_view text, Millis timeout) {
  return wait_until([&] { return !find(text); }, "\"" + std::string(text) + "\" to go away",
                    timeout);
}

testing::AssertionResult Terminal::wait_exit(Millis timeout) {
  if (pid_ <= 0) return testing::AssertionFailure() << "no program was started";
  SteadyClock::time_point deadline = SteadyClock::now() + scaled(timeout);
  while (running()) {
    if (SteadyClock::now() >= deadline) {
      return failure("the program was still running after " +
                     std::to_string(scaled(timeout).count()) + " ms");
    }
    pump(kTick);
  }
  // Output may still be in the terminal when the program has ended. Reading goes on until the
  // other side is closed, but for a limited time, as a process left in the background could hold
  // it open.
  SteadyClock::time_point drained = SteadyClock::now() + scaled(kDrainAfterExit);
  while (!output_closed_ && master_ >= 0 && SteadyClock::now() < drained) pump(kTick);
  return testing::AssertionSuccess();
}

testing::AssertionResult run_to_end(const Launch& launch, int expected_code, std::string* printed,
                                    Millis timeout) {
  Terminal term;
  testing::AssertionResult started = term.start(launch);
  if (!started) return started;
  testing::AssertionResult ended = term.wait_exit(timeout);
  if (!ended) return ended;
  // The output is stored before the exit status is checked, so the caller has it even when the
  // code is wrong. It is read from the screen, so lines that have scrolled off are not in it.
  if (printed != nullptr) {
    printed->clear();
    for (int row = 0; row < kRows; ++row) {
      std::string line = term.row_text(row);
      // For a blank row find_last_not_of gives npos, and npos + 1 is 0, so the whole row is
      // erased. The same holds for the newlines at the end below: "a\n\n\n" becomes "a".
      line.erase(line.find_last_not_of(' ') + 1);
      *printed += line + "\n";
    }
    printed->erase(printed->find_last_not_of('\n') + 1);
  }
  if (term.exit_status() != ExitStatus::exited(expected_code)) {
    return testing::AssertionFailure() << launch.program << " ended with "
                                       << term.exit_status().describe() << ", not exit code "
                                       << expected_code << "\n" << term.dump();
  }
  return testing::AssertionSuccess();
}

}  // namespace e2e
