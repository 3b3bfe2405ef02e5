// A request to leave (SIGTERM, SIGHUP, the input ending) as read_key acts on it. Each case runs
// in a child process of its own (a death test), since the request stays for the process.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "headless.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "platform/leave.h"

namespace platform {
namespace {

using Leave = testing::HeadlessTerminal;

int g_calls = 0;

// A handler that cannot leave the first two times it is asked, then ends the program with
// status 40 + the number of times it was called.
void leave_on_third_call() {
  if (++g_calls < 3) return;
  terminal_shutdown();
  std::_Exit(40 + g_calls);
}

TEST_F(Leave, SignalsEndTheProgramFromTheKeyWaitWithStatusZero) {
  for (int sig : {SIGTERM, SIGHUP}) {
    EXPECT_EXIT(
        {
          type("ab");
          EXPECT_EQ(read_key(), 'a');
          raise(sig);  // handled at once: only a flag is set
          EXPECT_TRUE(leave_requested());
          EXPECT_TRUE(terminal_active());
          read_key();  // 'b' is waiting, but the request comes first
          std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "")
        << "signal " << sig;
  }
}

TEST_F(Leave, ASignalWakesAWaitingReadKey) {
  EXPECT_EXIT(
      {
        if (fork() == 0) {  // signals the waiting parent a moment later
          usleep(100 * 1000);
          kill(getppid(), SIGTERM);
          std::_Exit(0);
        }
        read_key();  // nothing is typed: only the signal can end this wait
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

// Half a character has come and the rest does not: the wait for it does not hide the signal.
TEST_F(Leave, ASignalWakesAReadThatHasHalfACharacter) {
  EXPECT_EXIT(
      {
        type("\303");
        if (fork() == 0) {
          usleep(100 * 1000);
          kill(getppid(), SIGTERM);
          std::_Exit(0);
        }
        read_key();
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(Leave, AHandlerThatCannotLeaveYetGetsEscAndIsAskedAgain) {
  EXPECT_EXIT(
      {
        set_leave_handler(leave_on_third_call);
        raise(SIGTERM);
        type("x");
        if (read_key() != kKeyEsc || g_calls != 1) std::_Exit(4);
        key_push_back('y');
        if (read_key() != kKeyEsc || g_calls != 2) std::_Exit(5);
        read_key();
        std::_Exit(6);
      },
      ::testing::ExitedWithCode(43), "");
}

TEST_F(Leave, TheEndOfTheInputIsARequestToLeave) {
  close_input();  // here, so that the child has no writer left either
  EXPECT_EXIT(
      {
        set_leave_handler(leave_on_third_call);
        if (read_key() != kKeyEsc || !leave_requested()) std::_Exit(4);
        read_key();
        read_key();
        std::_Exit(5);
      },
      ::testing::ExitedWithCode(43), "");
}

// A report's pause on the plain console waits for its key apart from curses: the same.
TEST_F(Leave, TheConsoleOfAReportLeavesToo) {
  EXPECT_EXIT(
      {
        console_open();
        type("k");
        if (console_read_key() != 'k') std::_Exit(4);
        if (fork() == 0) {
          usleep(100 * 1000);
          kill(getppid(), SIGHUP);
          std::_Exit(0);
        }
        console_read_key();
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(Leave, TheEndOfTheConsolesInputIsARequestToLeave) {
  close_input();
  EXPECT_EXIT(
      {
        set_leave_handler(leave_on_third_call);
        console_open();
        if (console_read_key() != kKeyEsc || !leave_requested()) std::_Exit(4);
        console_read_key();
        console_read_key();
        std::_Exit(5);
      },
      ::testing::ExitedWithCode(43), "");
}

}  // namespace
}  // namespace platform
