/*
 * Ends the program from the main menu: the ledger closes while the screen still runs, and the
 * farewell prints once the terminal is shut down.
 */
#include <cstdio>
#include <cstdlib>

#include "app/actions.h"
#include "ledger/ledger.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "platform/window.h"

namespace app {

void quit() {
  platform::window_clear(-1);
  ledger::close_ledger();
  platform::window_clear(-1);
  platform::screen_set_cursor(0, 0);
  platform::terminal_shutdown();
  std::fputs("\n\nbye\n", stdout);
  std::fflush(stdout);
  std::exit(0);
}

}  // namespace app
