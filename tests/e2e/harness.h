// The screen-test harness: runs one program in a 25x80 pseudo-terminal, keeps what it drew in a
// terminal emulator (libvterm), types keys at it and reads cells back as text and CGA
// attribute bytes.
//
// A Terminal owns the program it started: the destructor kills it (SIGKILL to its process
// group) if it is still running and reaps it. A program built with the sanitizers (make
// test-sanitize) logs each report to a file of the Terminal's; once the program has ended,
// every such report fails the test. Everything is single-threaded: the program's
// output is read only inside the wait calls (and press/type, which drain output while they
// write), so the screen a test reads is the screen as of its last wait. Waits are driven by
// what is on the screen, never by sleeping; each has a timeout after which it fails with a dump
// of the screen. Timeouts are multiplied by $VARNHOLT_E2E_TIMEOUT_SCALE when that is set (for
// slow runs under a sanitizer or valgrind).
//
// Rows run 0..24 and columns 0..79, as the program counts them.
//
//   e2e::TempDir dir;
//   e2e::Terminal term;
//   ASSERT_TRUE(term.start(e2e::Launch(e2e::varnholt_path()).in(dir.path())
//                              .at("2026-02-01 09:05:03")));
//   ASSERT_TRUE(term.wait_text_at(3, 20, "Main Menu"));
//   EXPECT_EQ(term.attr(3, 20), 0x0F);
//   ASSERT_TRUE(term.press("Esc"));
//   ASSERT_TRUE(term.wait_exit());
//   EXPECT_EQ(term.exit_status(), e2e::ExitStatus::exited(0));
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/wait.h>

#include "tests/e2e/cga.h"
#include "tests/e2e/keys.h"
#include "tests/e2e/temp_dir.h"

struct VTerm;
struct VTermScreen;
struct termios;

namespace e2e {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

using Millis = std::chrono::milliseconds;
// No output for this long (with the program idle and its typed input read) counts as still.
inline constexpr Millis kQuiet{150};
// How long any wait may take before the test fails.
inline constexpr Millis kTimeout{10000};

// A timeout as the waits use it: multiplied by $VARNHOLT_E2E_TIMEOUT_SCALE when that is set.
Millis scaled_timeout(Millis timeout);

// The path of Debian's libfaketime, for LD_PRELOAD; empty when it is not installed.
std::string faketime_library();
// The exit status of a process as std::system or waitpid gives its status; -1 for a signal.
inline int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// What the faked clock does after the program starts.
enum class FakeClock { kFrozen, kRunning };

// The terminal type the program sees by default. The emulator gives cells that curses blanks
// by erasing (background colour erase) the whole current pen, bold and blink included, so a
// blank cell reads back with the same attribute byte as a written one.
inline constexpr std::string_view kTestTerm = "xterm-256color";

// What to start, built in a chain: Launch(path).in(dir.path()).at("2026-02-01 09:05:03").
struct Launch {
  explicit Launch(std::string program_path) : program(std::move(program_path)) {}
  Launch& in(std::string dir) { working_dir = std::move(dir); return *this; }
  Launch& with_args(std::vector<std::string> list) { args = std::move(list); return *this; }
  Launch& with_env(std::string name, std::string value) {
    env.emplace_back(std::move(name), std::move(value));
    return *this;
  }
  Launch& at(std::string time, FakeClock mode = FakeClock::kFrozen) {
    fake_time = std::move(time);
    clock = mode;
    return *this;
  }
  Launch& with_term(std::string name) { term = std::move(name); return *this; }

  std::string program;
  std::vector<std::string> args;
  std::string working_dir;  // empty: the test's own current directory
  // Added to the environment, replacing a variable of the same name. The base environment is
  // PATH, HOME (the working folder), TERM, LANG and LC_ALL (C.UTF-8), TZ (UTC) and
  // ESCDELAY (25 ms, so that a lone Esc is taken as Esc at once).
  std::vector<std::pair<std::string, std::string>> env;
  // "YYYY-MM-DD hh:mm:ss" (in TZ) to run the program under libfaketime; empty: the real clock.
  std::string fake_time;
  FakeClock clock = FakeClock::kFrozen;
  std::string term;  // empty: kTestTerm
};

struct ExitStatus {
  enum class Kind { kRunning, kExited, kSignalled };
  Kind kind = Kind::kRunning;
  int code = 0;    // kExited: the exit code
  int signal = 0;  // kSignalled: the signal number

  static ExitStatus exited(int code) { return {Kind::kExited, code, 0}; }
  static ExitStatus signalled(int signal) { return {Kind::kSignalled, 0, signal}; }
  std::string describe() const;  // "exit code 0", "killed by signal 6 (Aborted)", "running"
  friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
};
void PrintTo(const ExitStatus& status, std::ostream* out);

struct Cursor {
  int row = 0;
  int col = 0;
  bool visible = true;
};

class Terminal {
 public:
  Terminal();
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Starts the program. Fails if it is missing, the pty cannot be made, or a Terminal is reused.
  testing::AssertionResult start(const Launch& launch);

  // Input. press() takes one key name (keys.h), type() sends text as typed, send_raw() bytes.
  testing::AssertionResult press(std::string_view key);
  testing::AssertionResult press_keys(std::initializer_list<std::string_view> keys);
  testing::AssertionResult type(std::string_view utf8_text);
  testing::AssertionResult send_raw(std::string_view bytes);

  // Waits until nothing has changed for `quiet`: no output, the program not running on a CPU,
  // and every typed byte read by it.
  testing::AssertionResult wait_stable(Millis quiet = kQuiet, Millis timeout = kTimeout);
  // Waits until `text` is somewhere on the screen (within one row).
  testing::AssertionResult wait_text(std::string_view text, Millis timeout = kTimeout);
  // Waits until `text` stands at row, col.
  testing::AssertionResult wait_text_at(int row, int col, std::string_view text,
                                        Millis timeout = kTimeout);
  // Waits until `text` is nowhere on the screen.
  testing::AssertionResult wait_gone(std::string_view text, Millis timeout = kTimeout);
  // Waits until done() holds; `what` names the condition in the failure message.
  testing::AssertionResult wait_until(const std::function<bool()>& done, std::string_view what,
                                      Millis timeout = kTimeout);
  // Waits until the program has ended and all it wrote is on the screen.
  testing::AssertionResult wait_exit(Millis timeout = kTimeout);
  // Sends `signal` to the program (not waiting for it).
  void send_signal(int signal);
  // Gives the terminal another size, as a user dragging its window does: the emulator takes
  // the size (cells outside it read as blanks) and the program is sent SIGWINCH.
  testing::AssertionResult resize(int rows, int cols);
  // Closes the harness's side of the pseudo-terminal, as a dropped connection does: the
  // program's terminal hangs up (SIGHUP, then the end of its input). The screen keeps what was
  // on it; nothing more can be sent or read.
  void hang_up();

  // The screen. Out-of-range cells (also those outside a smaller size) read as a blank with
  // kUnmappedAttr.
  std::string cell_text(int row, int col) const;  // UTF-8; " " for an empty cell
  char32_t code_point(int row, int col) const;    // U' ' for an empty cell
  int attr(int row, int col) const;               // CGA attribute byte, or kUnmappedAttr
  CellPen pen(int row, int col) const;             // the colours and flags behind attr()
  std::string row_text(int row) const;             // all 80 cells
  std::string text(int row, int col, int length) const;  // `length` cells from row, col
  // First place (row by row, left to right) where `needle` stands; false if nowhere.
  bool find(std::string_view needle, int* row = nullptr, int* col = nullptr) const;
  Cursor cursor() const;
  bool alt_screen() const { return alt_screen_; }  // curses' own screen is showing
  // Text and attribute map of the screen, the cursor and the program's state, for messages.
  std::string dump() const;
  // Rows that scrolled off the top of the normal screen, oldest first.
  const std::vector<std::string>& scrollback() const { return scrollback_; }
  // Every byte the program wrote, in order.
  const std::string& output() const { return output_; }

  // The modes of the program's terminal as they stand now (tcgetattr on its side of the
  // pseudo-terminal, also after the program has ended); false if they cannot be read.
  bool terminal_modes(struct termios* modes) const;

  ExitStatus exit_status() const { return status_; }
  bool running() const { return pid_ > 0 && status_.kind == ExitStatus::Kind::kRunning; }
  pid_t pid() const { return pid_; }

 private:
  using SteadyTime = std::chrono::steady_clock::time_point;

  struct Callbacks;  // the emulator's callbacks, in harness.cpp

  bool in_screen(int row, int col) const;
  void pump(Millis max_wait);
  void drain_output();
  void flush_answers();
  void reap(bool block);
  // Fails the test with every report a sanitizer wrote for the program (make test-sanitize).
  void check_sanitizer_logs() const;
  bool idle(std::string* why) const;
  Millis scaled(Millis timeout) const;
  testing::AssertionResult write_all(std::string_view bytes);
  testing::AssertionResult failure(std::string_view what) const;

  TempDir sanitizer_logs_;  // the log files of the program's sanitizers, if built with them
  int rows_ = kRows;
  int cols_ = kCols;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  pid_t pid_ = -1;
  std::string slave_name_;
  std::string program_;
  ExitStatus status_;
  bool output_closed_ = false;
  bool cursor_visible_ = true;
  bool alt_screen_ = false;
  std::string output_;
  std::string answers_;  // what the emulator sends back: replies to queries, encoded keys
  std::vector<std::string> scrollback_;
  SteadyTime last_activity_;
};

// Runs a program that needs no keys (the setup tool writing a fixture ledger, say) to its end
// in a terminal of its own. Fails, with its screen, unless it exits with `expected_code` within
// `timeout`. *printed, when given, receives the text it left on the screen, rows joined by "\n"
// with trailing blanks cut.
testing::AssertionResult run_to_end(const Launch& launch, int expected_code = 0,
                                    std::string* printed = nullptr, Millis timeout = kTimeout);

}  // namespace e2e
