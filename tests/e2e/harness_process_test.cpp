// The harness's handling of the program as a process: how it ends, the faked clock, the
// working folder and environment, and the scratch folders.
#include <signal.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/harness.h"

namespace e2e {
namespace {

// Runs the probe program or /bin/sh in a Terminal and checks what the harness reports from
// outside: exit status, printed rows, environment, clock and refusals. The usual path is start(),
// a wait that shows the program has drawn, then keys or a signal, and wait_exit() before the
// status or the last screen is read. That order matters because the screen moves on only while the
// harness waits or sends. Where a failure is the expected result, the test keeps the
// AssertionResult and searches its message. The scratch folder tests use TempDir alone.
constexpr int kStatusRow = 12;

// One way to end the probe. The text is compared as a prefix of row 0, so "exit" also matches a
// longer message that starts with it.
struct EndCase {
  const char* what;
  std::vector<std::string_view> keys;
  ExitStatus status;
  const char* printed_after_curses;  // at row 0 of the normal screen; "" for none
};

// The key after X becomes the exit code; 3 and 9 together show that the code itself comes through,
// not merely that it is non-zero.
const EndCase kEndings[] = {
    {"quit", {"Q"}, ExitStatus::exited(0), "probe says bye"},
    {"exit code 3", {"X", "3"}, ExitStatus::exited(3), "exit"},
    {"exit code 9", {"X", "9"}, ExitStatus::exited(9), "exit"},
    {"abort", {"A"}, ExitStatus::signalled(SIGABRT), ""},
};

TEST(HarnessProgramEnd, ExitStatusAndWhatWasPrintedAfterCurses) {
  for (const EndCase& ending : kEndings) {
    SCOPED_TRACE(ending.what);
    TempDir dir;
    Terminal term;
    ASSERT_TRUE(term.start(Launch(probe_path()).in(dir.path())));
    ASSERT_TRUE(term.wait_text("Probe"));
    EXPECT_TRUE(term.alt_screen());
    for (std::string_view key : ending.keys) ASSERT_TRUE(term.press(key));
    ASSERT_TRUE(term.wait_exit());
    EXPECT_EQ(term.exit_status(), ending.status);
    EXPECT_FALSE(term.running());
    EXPECT_FALSE(term.alt_screen());
    // The search is case-sensitive, so the "probe says bye" printed after a normal quit does not
    // count as a leftover "Probe".
    EXPECT_FALSE(term.find("Probe")) << "curses' screen should be gone";
    std::string printed = ending.printed_after_curses;
    EXPECT_EQ(term.text(0, 0, static_cast<int>(printed.size())), printed);
    // With an empty string the comparison above reads zero cells and holds for any screen, so the
    // whole row is checked for blanks instead.
    if (printed.empty()) {
      EXPECT_EQ(term.row_text(0), std::string(kCols, ' '));
    }
  }
}

// SIGKILL cannot be caught, so curses has no chance to restore the normal screen; only the status
// is checked here.
TEST(HarnessProgramEnd, KilledProgramReportsTheSignal) {
  TempDir dir;
  Terminal term;
  ASSERT_TRUE(term.start(Launch(probe_path()).in(dir.path())));
  ASSERT_TRUE(term.wait_text("Probe"));
  term.send_signal(SIGKILL);
  ASSERT_TRUE(term.wait_exit());
  EXPECT_EQ(term.exit_status(), ExitStatus::signalled(SIGKILL));
  EXPECT_EQ(term.exit_status().describe(), "killed by signal 9 (Killed)");
}

// A shell that prints its terminal's size after each line typed: it sees the new size, the
// emulator shows only that many cells, and a hang-up ends it with SIGHUP.
TEST(HarnessTerminal, ResizeAndHangUp) {
  TempDir dir;
  Terminal term;
  // Each newline typed lets one read return. The clear wipes the previous size before the new one
  // is printed, so the second wait for "25 80" cannot be met by the first answer.
  ASSERT_TRUE(term.start(Launch("/bin/sh").with_args(
      {"-c", "stty -echo; while read line; do clear; stty size; done"}).in(dir.path())));
  ASSERT_TRUE(term.type("\n"));
  ASSERT_TRUE(term.wait_text("25 80"));
  ASSERT_TRUE(term.resize(10, 30));
  ASSERT_TRUE(term.type("\n"));
  ASSERT_TRUE(term.wait_text("10 30"));
  // Columns 28 and 29 are the last of the 30 and still blank; 30 and 31 lie outside the smaller
  // screen and must read as blanks too.
  EXPECT_EQ(term.text(0, 28, 4), "    ");  // the last cells of the row, then none
  ASSERT_TRUE(term.resize(kRows, kCols));
  ASSERT_TRUE(term.type("\n"));
  ASSERT_TRUE(term.wait_text("25 80"));
  term.hang_up();
  ASSERT_TRUE(term.wait_exit());
  EXPECT_EQ(term.exit_status(), ExitStatus::signalled(SIGHUP));
  EXPECT_FALSE(term.type("\n"));
}

// What a sanitizer reports on the program fails the test once the program has ended, though
// the test itself checks nothing of it.
TEST(HarnessProgramEnd, ASanitizerReportFailsTheTest) {
  // The macro wants exactly one non-fatal failure containing the given text. The Terminal lives
  // wholly inside the block, so a report raised as late as its destructor still counts.
  EXPECT_NONFATAL_FAILURE(
      {
        TempDir dir;
        Terminal term;
        ASSERT_TRUE(term.start(Launch(probe_path()).in(dir.path())));
        ASSERT_TRUE(term.wait_text("Probe"));
        ASSERT_TRUE(term.press("S"));
        ASSERT_TRUE(term.wait_exit());
      },
      "AddressSanitizer: probe's own report");
}

TEST(HarnessProgramEnd, WaitsAndKeysAfterTheEndFailAtOnce) {
  TempDir dir;
  Terminal term;
  ASSERT_TRUE(term.start(Launch(probe_path()).in(dir.path())));
  ASSERT_TRUE(term.wait_text("Probe"));
  ASSERT_TRUE(term.press("Q"));
  // The long timeout is not meant to run out: the message must name the program's end, which a
  // wait that had simply timed out would not do.
  testing::AssertionResult waited = term.wait_text("never drawn", Millis(60000));
  ASSERT_FALSE(waited);
  EXPECT_NE(std::string(waited.message()).find("the program ended (exit code 0) while waiting for"),
            std::string::npos) << waited.message();
  testing::AssertionResult sent = term.press("q");
  ASSERT_FALSE(sent);
  EXPECT_NE(std::string(sent.message()).find("cannot send keys"), std::string::npos);
  // An ended program can change nothing more, so this wait succeeds where a wait for text fails.
  EXPECT_TRUE(term.wait_stable());
}

TEST(HarnessProgramEnd, StillRunningProgramFailsTheExitWait) {
  TempDir dir;
  Terminal term;
  ASSERT_TRUE(term.start(Launch(probe_path()).in(dir.path())));
  testing::AssertionResult waited = term.wait_exit(Millis(300));
  ASSERT_FALSE(waited);
  // The expected number goes through scaled_timeout() as the wait's own does; with a scale of 2
  // both say 600 ms.
  const std::string after = "still running after " + std::to_string(scaled_timeout(Millis(300)).count()) + " ms";
  EXPECT_NE(std::string(waited.message()).find(after), std::string::npos) << waited.message();
  // A wait that times out leaves the program alone; the Terminal's destructor ends it.
  EXPECT_TRUE(term.running());
}

TEST(HarnessStart, MissingProgramOrSecondStartIsRefused) {
  TempDir dir;
  Terminal missing;
  testing::AssertionResult started = missing.start(Launch(dir.file("no-such-program")));
  ASSERT_FALSE(started);
  EXPECT_NE(std::string(started.message()).find("is it built?"), std::string::npos);

  // The second start is refused although the launch itself is valid, because a Terminal serves one
  // program only.
  Terminal twice;
  ASSERT_TRUE(twice.start(Launch(probe_path()).in(dir.path())));
  EXPECT_FALSE(twice.start(Launch(probe_path()).in(dir.path())));
}

TEST(HarnessStart, RunsInTheWorkingFolderWithTheFixtureAndEnvironment) {
  TempDir source;
  ASSERT_EQ(source.write_file("probe.txt", "first line of the fixture\nsecond\n"), 0);
  TempDir dir;
  ASSERT_EQ(dir.copy_in(source.file("probe.txt")), 0);
  Terminal term;
  // LANG is also in the base environment as C.UTF-8, so this shows that with_env() replaces a
  // variable.
  ASSERT_TRUE(term.start(Launch(probe_path()).in(dir.path()).with_env("LANG", "en_GB.UTF-8")));
  ASSERT_TRUE(term.wait_text_at(5, 2, "file: first line of the fixture"));
  EXPECT_TRUE(term.wait_text_at(4, 2, "cwd: " + dir.path()));
  // The blank at the end makes sure the value stops there and is not the start of a longer one.
  EXPECT_TRUE(term.wait_text_at(6, 2, "term: xterm-256color lang: en_GB.UTF-8 "));
}

struct ClockCase {
  const char* what;
  FakeClock clock;
  bool moves;  // whether the time shown after 1.2 s of real time is later
};

const ClockCase kClocks[] = {
    {"frozen", FakeClock::kFrozen, false},
    {"running", FakeClock::kRunning, true},
};

TEST(HarnessFakeTime, FrameShowsTheFakedDateAndTheClockFreezesOrRuns) {
  for (const ClockCase& clock : kClocks) {
    SCOPED_TRACE(clock.what);
    TempDir dir;
    Terminal term;
    ASSERT_TRUE(term.start(Launch(probe_path()).in(dir.path()).at("2026-02-01 09:05:03", clock.clock)));
    ASSERT_TRUE(term.wait_text_at(2, 14, "01/02/26"));
    // The running clock may already have ticked before the first frame is drawn, so only the
    // frozen one has an exact time here.
    if (!clock.moves) {
      EXPECT_EQ(term.text(2, 23, 8), "09:05:03");
    }
    ASSERT_TRUE(term.press("T"));
    ASSERT_TRUE(term.wait_text_at(kStatusRow, 0, "clock 01/02/26 09:"));
    // "clock " takes columns 0 to 5 and the date with its blank 6 to 14, so hh:mm:ss starts at
    // column 15.
    std::string later = term.text(kStatusRow, 15, 8);
    // curses times a lone Esc by the monotonic clock, which stays real under either mode.
    ASSERT_TRUE(term.press("Esc"));
    // T was the first key, so Esc is the second.
    ASSERT_TRUE(term.wait_text_at(10, 0, "key #2: Esc"));
    if (clock.moves) {
      // Times of fixed width hh:mm:ss sort as strings in time order. The upper bound leaves a slow
      // run almost five minutes.
      EXPECT_GT(later, "09:05:03") << "1.2 s have passed";
      EXPECT_LT(later, "09:10:00");
    } else {
      EXPECT_EQ(later, "09:05:03");
    }
  }
}

TEST(HarnessStart, PlainProgramWithArgumentsScrollsIntoTheScrollback) {
  TempDir dir;
  Terminal term;
  ASSERT_TRUE(term.start(Launch("/bin/sh").in(dir.path()).with_args(
      {"-c", "i=1; while [ $i -le 30 ]; do echo \"line $i\"; i=$((i+1)); done; exit 4"})));
  ASSERT_TRUE(term.wait_exit());
  EXPECT_EQ(term.exit_status(), ExitStatus::exited(4));
  // 30 lines and the cursor's empty line need 31 rows: the first 6 went off the top.
  ASSERT_EQ(term.scrollback().size(), 6u) << term.dump();
  EXPECT_EQ(term.scrollback()[0].substr(0, 7), "line 1 ");
  EXPECT_EQ(term.scrollback()[5].substr(0, 7), "line 6 ");
  EXPECT_EQ(term.text(0, 0, 7), "line 7 ");
  EXPECT_EQ(term.text(23, 0, 8), "line 30 ");
  EXPECT_EQ(term.cursor().row, 24);
  // The shell writes a bare "\n"; the terminal's output processing turns it into "\r\n" before the
  // harness reads it.
  EXPECT_NE(term.output().find("line 30\r\n"), std::string::npos);
}

TEST(HarnessRunToEnd, ChecksTheExitCodeAndGivesWhatWasPrinted) {
  TempDir dir;
  std::string printed;
  // The same Launch serves both runs, as run_to_end() makes a new Terminal for each; only the
  // expected code differs.
  Launch tool = Launch("/bin/sh").in(dir.path()).with_args({"-c", "echo made; pwd; exit 2"});
  ASSERT_TRUE(run_to_end(tool, 2, &printed));
  EXPECT_EQ(printed, "made\n" + dir.path());
  testing::AssertionResult wrong = run_to_end(tool, 0);
  ASSERT_FALSE(wrong);
  EXPECT_NE(std::string(wrong.message()).find("ended with exit code 2, not exit code 0"),
            std::string::npos) << wrong.message();
}

TEST(HarnessTempDir, IsRemovedWithEverythingInIt) {
  // Declared outside the block so that the path outlives dir, whose destructor runs at the closing
  // brace. The file in "sub" shows that removal goes into subfolders.
  std::string path;
  {
    TempDir dir;
    path = dir.path();
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(dir.write_file("A.DBF", "abc"), 0);
    std::filesystem::create_directory(dir.file("sub"));
    ASSERT_EQ(dir.write_file("sub/B.NDX", "x"), 0);
    EXPECT_TRUE(dir.exists("A.DBF"));
    EXPECT_EQ(dir.read_file("A.DBF"), "abc");
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(HarnessTempDir, CopiesFilesAndFolders) {
  TempDir source;
  ASSERT_EQ(source.write_file("CASHB1.DBF", "one"), 0);
  ASSERT_EQ(source.write_file("NAM1.NDX", "two"), 0);
  TempDir target;
  ASSERT_EQ(target.copy_all_from(source.path()), 0);
  EXPECT_EQ(target.read_file("CASHB1.DBF"), "one");
  EXPECT_EQ(target.read_file("NAM1.NDX"), "two");
  ASSERT_EQ(target.copy_in(source.file("CASHB1.DBF"), "COPY.DBF"), 0);
  EXPECT_EQ(target.read_file("COPY.DBF"), "one");
  // A missing source gives a negative result, where success gives 0.
  EXPECT_LT(target.copy_in(source.file("MISSING.DBF")), 0);
  EXPECT_LT(target.copy_all_from(source.file("no-folder")), 0);
}

}  // namespace
}  // namespace e2e
