// Private to platform/: the signals that the program answers outside their handlers. SIGTERM
// and SIGHUP ask it to leave (leave.h); SIGWINCH says the terminal changed its size. Each
// handler only sets its flag and writes a byte into a pipe whose read end the key reading
// waits on beside the terminal, so that a signal wakes a waiting read_key at once.
#pragma once

namespace platform::detail {

// Installs the three handlers (once for the process). Called before curses starts, so that
// curses leaves SIGWINCH to us (it catches the signal only where nobody has) and never
// shrinks its screen and the windows on it to a terminal made too small for them.
void signal_flags_install();

// The read end of the pipe: readable once a signal has come, until drained.
int signal_wake_fd();
void signal_wake_drain();

// Notes a request to leave as if it had come by signal (the keyboard input has ended).
void note_leave_request();
// True once after one or more SIGWINCH since the last call.
bool take_resize();

// Runs the leave handler (leave.h); returns only when it did not end the program.
void leave_now();

}  // namespace platform::detail
