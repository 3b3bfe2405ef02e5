// Leaving the program from outside: SIGTERM (the system or a user asking it to end), SIGHUP
// (its terminal closed, a dropped connection) and the keyboard input ending for good (which is
// what a closed terminal gives the key reading).
//
// None of these is acted on inside a signal handler. The handler only notes the request, and
// the key reading acts on it the next time the program waits for a key, at once when it is
// waiting already: read_key calls the leave handler, so the program leaves from wherever it
// waits through its own way out, never from the middle of a table operation. A request that
// comes while the program works (a pack, say) waits for the end of that work.
#pragma once

namespace platform {

// The program's way out for such a request: ends the program, or returns when it cannot leave
// at this moment (read_key then answers Esc, so that whatever waits gives up, and calls the
// handler again at the next key wait). Without one, read_key restores the terminal and ends
// the program with status 0.
using LeaveHandler = void (*)();
void set_leave_handler(LeaveHandler handler);

// A request to leave has come (it stays until the program ends).
bool leave_requested();

}  // namespace platform
