// Keys typed while a report on the screen begins and ends: the screen is handed over to the
// plain console and taken back, and the terminal must stay in raw mode throughout, so that the
// control keys that a terminal in its ordinary mode turns into signals or flow control
// (Ctrl+Backslash quits, Ctrl+Z stops the program, Ctrl+S stops its output) stay keys even in the
// moment of the change. A key storm found the moment: Ctrl+C killed the program as the console opened.
//
// The key is typed again and again, every few tens of microseconds, from the key that starts
// the report until the reports menu is back; at the report's prompts and in the menu it is a key
// without a meaning.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/ledger_fixture.h"

namespace e2e {
namespace {

struct ControlKey {
  const char* name;
  char byte;
};
void PrintTo(const ControlKey& key, std::ostream* out) { *out << key.name; }

class ConsoleKeys : public ::testing::TestWithParam<ControlKey> {};

bool reports_menu_shown(const Terminal& term) {
  return term.text(kMenuTopRow + 1, kMenuTitleCol, static_cast<int>(kMenuTitle.size())) == kMenuTitle &&
         term.find("Reports:-");
}

TEST_P(ConsoleKeys, StayKeysWhileAReportTakesTheScreenAndGivesItBack) {
  TempDir dir;
  ASSERT_TRUE(make_ledger(dir.path(), {"--demo"}));
  Terminal term;
  ASSERT_TRUE(start_varnholt(term, dir.path()));
  ASSERT_TRUE(term.press_keys({"9", "Enter"}));
  ASSERT_TRUE(term.wait_until([&] { return reports_menu_shown(term); }, "the reports menu"));
  const std::string key(1, GetParam().byte);
  constexpr int kRounds = 12;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    // Report 2 on the screen, its options step left at once with X.
    ASSERT_TRUE(term.press_keys({"2", "Enter"}));
    ASSERT_TRUE(term.wait_text_at(0, 1, "Help   Modify   Add   Position"));
    ASSERT_TRUE(term.wait_stable());
    const std::size_t from = term.output().size();
    ASSERT_TRUE(term.press("X"));
    bool seen_report = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(seen_report && reports_menu_shown(term))) {
      for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(term.send_raw(key)) << term.exit_status().describe() << "\n" << term.dump();
        std::this_thread::sleep_for(std::chrono::microseconds(30));
      }
      // A look at what the program wrote meanwhile (the second call of the condition).
      int looks = 0;
      (void)term.wait_until([&] { return looks++ > 0; }, "a look at the output", Millis(1));
      ASSERT_TRUE(term.running()) << term.exit_status().describe() << "\n" << term.dump();
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no reports menu again\n" << term.dump();
      seen_report = term.output().find("Press return", from) != std::string::npos;
    }
  }
  ASSERT_TRUE(term.wait_stable());
  ASSERT_TRUE(term.press("Esc"));
  ASSERT_TRUE(wait_main_menu(term));
  ASSERT_TRUE(term.press("Esc"));
  ASSERT_TRUE(term.wait_exit());
  EXPECT_EQ(term.exit_status(), ExitStatus::exited(0));
}

// The terminal's ordinary mode (a line at a time with echo, signals and flow control, as the
// pseudo-terminal starts), or the raw mode of the plain console.
bool ordinary_mode(const Terminal& term) {
  struct termios modes {};
  if (!term.terminal_modes(&modes)) return false;
  return (modes.c_lflag & (ICANON | ECHO | ISIG)) == (ICANON | ECHO | ISIG) && (modes.c_iflag & IXON);
}
bool raw_mode(const Terminal& term) {
  struct termios modes {};
  if (!term.terminal_modes(&modes)) return false;
  return (modes.c_lflag & (ICANON | ECHO | ISIG)) == 0 && !(modes.c_iflag & IXON);
}

// However the program ends after a report on the screen, at Quit or by a signal while the
// report waits at its prompt, the terminal has its ordinary mode again.
TEST(ConsoleModes, TheTerminalsOwnModesAreBackHoweverTheProgramEnds) {
  for (const bool by_signal : {false, true}) {
    SCOPED_TRACE(by_signal ? "SIGTERM at the prompt" : "Esc in both menus");
    TempDir dir;
    ASSERT_TRUE(make_ledger(dir.path(), {"--demo"}));
    Terminal term;
    ASSERT_TRUE(start_varnholt(term, dir.path()));
    EXPECT_TRUE(raw_mode(term));
    ASSERT_TRUE(term.press_keys({"9", "Enter"}));
    ASSERT_TRUE(term.wait_until([&] { return reports_menu_shown(term); }, "the reports menu"));
    ASSERT_TRUE(term.press_keys({"1", "Enter"}));
    ASSERT_TRUE(term.wait_text_at(0, 1, "Help   Modify   Add   Position"));
    ASSERT_TRUE(term.wait_stable());
    ASSERT_TRUE(term.press("X"));
    ASSERT_TRUE(term.wait_text("Press Return( Q Quit)"));
    ASSERT_TRUE(term.wait_stable());
    EXPECT_TRUE(raw_mode(term)) << "on the plain console";
    if (by_signal) {
      term.send_signal(SIGTERM);
    } else {
      ASSERT_TRUE(term.press("q"));
      ASSERT_TRUE(term.wait_text("Press return"));
      ASSERT_TRUE(term.press("Enter"));
      ASSERT_TRUE(term.wait_until([&] { return reports_menu_shown(term); }, "the reports menu"));
      ASSERT_TRUE(term.wait_stable());
      EXPECT_TRUE(raw_mode(term)) << "back on the screen";
      ASSERT_TRUE(term.press("Esc"));
      ASSERT_TRUE(wait_main_menu(term));
      ASSERT_TRUE(term.press("Esc"));
    }
    ASSERT_TRUE(term.wait_exit());
    EXPECT_EQ(term.exit_status(), ExitStatus::exited(0));
    EXPECT_TRUE(ordinary_mode(term));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ConsoleKeys,
    ::testing::Values(ControlKey{"CtrlBackslash", '\x1c'}, ControlKey{"CtrlZ", '\x1a'}, ControlKey{"CtrlS", '\x13'}),
    [](const testing::TestParamInfo<ControlKey>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
