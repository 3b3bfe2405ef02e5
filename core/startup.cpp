#include <cstdio>

#include "core/error_box.h"
#include "core/lock_wait.h"
#include "core/main_menu.h"
#include "ledger/ledger.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "platform/window.h"

namespace core {

int run_program() {
  int rows = 0, cols = 0;
  if (!platform::terminal_size_ok(&rows, &cols)) {
    std::fprintf(stderr, "%s\n", platform::terminal_size_message(rows, cols).c_str());
    return 1;
  }
  if (platform::terminal_init() != 0) {
    std::fprintf(stderr, "varnholt: cannot start the screen on this terminal\n");
    return 1;
  }
  install_error_box();
  install_lock_wait_screen();
  platform::window_clear(-1);
  ledger::open_ledger();
  run_main_menu();
  // Left with Esc or Ctrl-C: the tables close, the screen stays, the cursor goes to row 23.
  ledger::close_ledger();
  platform::screen_set_cursor(23, 0);
  platform::terminal_shutdown();
  return 0;
}

}  // namespace core
