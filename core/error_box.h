// The whole-screen error box through which the table library reports every failure.
#pragma once

#include <string>
#include <vector>

namespace core {

// Shows the box for code with its extra lines and waits for a key, then takes it down and
// shows again what it covered. Without an active terminal the lines go to standard error.
// When the box cannot be made, "\nError Number: 980, No Error Window" goes to the console
// and the program ends with status 1.
void show_error_box(int code, const std::vector<std::string>& extra);
// True while the box stands: the table operation that failed has not yet returned.
bool error_box_showing();

// Shows what the table library has to tell without a failure (a pack cut short and finished
// or undone at this opening) in a message box of those lines, and waits for a key. Without an
// active terminal the lines go to standard error.
void show_notice_box(const std::vector<std::string>& lines);

// Installs show_error_box as the table library's error handler, show_notice_box as its
// notice handler, the terminal's restoration
// as what happens before a fatal error ends the program, and install_memory_handler.
void install_error_box();

// Makes running out of memory anywhere the fatal error 900, "Out of Memory": a reserve set
// aside now is released so that the error can still be shown, then the program ends with
// exit status 1.
void install_memory_handler();

}  // namespace core
