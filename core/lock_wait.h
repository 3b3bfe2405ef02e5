// The screen while this copy waits for a table that another copy holds.
#pragma once

#include <string>

#include "dbase/waiting.h"

namespace core {

// While a lock is held by another process: a box naming the file and saying that this copy
// waits (Esc gives up), and every key typed meanwhile thrown away, so that nothing typed at
// a copy that could not answer is carried out once it can. Esc or Ctrl+C gives up: the
// terminal is restored, a line on standard error says so, and the program ends with status
// 1 at once, writing nothing (what it holds open is not flushed). Without an active terminal
// it waits as the library's default does.
bool wait_on_screen(const std::string& file_name, dbase::LockWait state);

// True while the box of wait_on_screen stands (the table operation waiting has not returned).
bool lock_wait_showing();

// Installs wait_on_screen as the table library's wait handler.
void install_lock_wait_screen();

}  // namespace core
