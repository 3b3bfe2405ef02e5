#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/main_menu.h"
#include "core/error_box.h"
#include "core/lock_wait.h"
#include "entry/sheet_posting.h"
#include "ledger/ledger.h"
#include "platform/leave.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "platform/window.h"

namespace app {
namespace {

// The end after Esc or Ctrl-C in the main menu: the tables close (writing what is pending),
// the screen stays as it is, the cursor goes to row 23.
void leave_program() {
  ledger::close_ledger();
  platform::screen_set_cursor(23, 0);
  platform::terminal_shutdown();
}

// Asked to leave from outside (SIGTERM, SIGHUP, the terminal gone), from wherever the program
// waits for a key: the same end, with the same status. Not from inside a table operation,
// which must return first: while an error box stands the box is let go and the next wait for
// a key leaves; while this copy waits for another's lock it gives up the wait as Esc there
// does (status 1, nothing written).
void leave_on_request() {
  if (core::error_box_showing() || core::lock_wait_showing()) return;
  leave_program();
  std::exit(0);
}

}  // namespace

int run_program() {
  if (const std::string missing = platform::terminal_missing_message(); !missing.empty()) {
    std::fprintf(stderr, "%s\n", missing.c_str());
    return 1;
  }
  int rows = 0, cols = 0;
  if (!platform::terminal_size_ok(&rows, &cols)) {
    std::fprintf(stderr, "%s\n", platform::terminal_size_message(rows, cols).c_str());
    return 1;
  }
  if (platform::terminal_init() != 0) {
    std::fprintf(stderr, "varnholt: cannot start the screen on this terminal\n");
    return 1;
  }
  // A file-size limit reached (ulimit -f) is one more full disk: the write fails and its error
  // box says so, instead of the signal ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  platform::set_leave_handler(leave_on_request);
  core::install_error_box();
  core::install_lock_wait_screen();
  platform::window_clear(-1);
  ledger::open_ledger();
  entry::finish_interrupted_posting();  // a sheet a stopped copy left half posted
  run_main_menu();
  leave_program();
  return 0;
}

}  // namespace app
