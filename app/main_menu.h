// The program's spine: start-up, the main menu that dispatches every action, and the end.
#pragma once

namespace app {

// Runs the whole program on the ledger in the current directory and returns its exit status:
// 0 after Quit (which ends the program itself), Esc or Ctrl-C, and after SIGTERM or SIGHUP
// (which end it from its next wait for a key, as Esc does); 1 when standard input or output
// is no terminal, or the terminal is too small or cannot be used (the ledger is not touched
// then).
int run_program();

// Shows the main menu and runs the chosen actions until the user leaves it with Esc or
// Ctrl-C (Quit ends the program from inside). Each action returns to a freshly built menu,
// on the backdrop (core/backdrop.h) opened afresh.
void run_main_menu();

}  // namespace app
