// Ownership of the terminal: start-up and teardown of curses live here and nowhere else.
//
// terminal_init puts the terminal into the state the screens rely on: the user's locale
// (setlocale(LC_ALL, "")), raw mode (Ctrl+C, Ctrl+S, Ctrl+Q, Ctrl+Z arrive as keys, not as
// signals or flow control), no echo, keypad decoding with a 25 ms Esc delay (so that Esc
// alone answers at once), no newline translation, a colour pair for every CGA foreground
// and background, the whole screen blank in kColourScreen and the cursor hidden. The
// terminal stays on its normal screen (no alternate screen), so what the program leaves on
// it at the end stays there.
//
// Every way out restores the terminal: terminal_shutdown, normal exit (an atexit hook), and
// the signals SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT (the handler
// restores the terminal and then lets the signal take its default course). SIGTERM and
// SIGHUP ask the program to leave through its own way out (leave.h).
//
// A change of the terminal's size is followed: smaller than 25x80, the terminal shows only a
// line saying what is needed (terminal_size_message) and keys are not taken; large enough
// again, the whole screen is drawn again as it stands.
#pragma once

#include <cstdio>
#include <string>

namespace platform {

constexpr int kErrNoTerminal = -10;  // curses could not start on the terminal

// Starts curses on standard input and output. 0 on success, kErrNoTerminal on failure (the
// terminal is then untouched). Calling it again while active changes nothing.
int terminal_init();
// The same on given streams and terminal type (nullptr: $TERM); tests start the window layer
// on a pipe and /dev/null this way.
int terminal_init_on(FILE* out, FILE* in, const char* term_type);

// Restores the terminal: the screen stays as the program drew it, the cursor stands where the
// program last placed it (screen_set_cursor; also when hidden) and is visible again. Every
// window is forgotten (handles become invalid). Safe to call when not active.
void terminal_shutdown();

bool terminal_active();

// Hands the terminal back to plain output (for a report written to standard output) and
// takes it again; terminal_resume repaints the whole screen. The terminal stays in raw mode
// throughout (keys without echo, one byte at a time, Ctrl+C and the like as keys, never as
// signals), with output processed as the shell had it. While suspended nothing is drawn
// (screen_flush does nothing); read_key takes the terminal back first (terminal_resume), so
// that a box that must be answered, such as the error box, is seen.
void terminal_suspend();
void terminal_resume();
bool terminal_suspended();

// The screen needs at least 25 rows and 80 columns. Gives the terminal's size in rows and
// cols (either may be nullptr) and whether it is large enough. Works before terminal_init
// too (it then asks the terminal on standard output; false if that is no terminal), which is
// the place to call it: a terminal found too small is then left untouched, and the caller
// prints terminal_size_message and ends.
bool terminal_size_ok(int* rows, int* cols);
bool terminal_size_fits(int rows, int cols);  // the rule alone

// "Varnholt needs a terminal of at least 80 columns by 25 rows; this one is C by R."
std::string terminal_size_message(int rows, int cols);

// Empty when standard input and standard output are both terminals; otherwise what to tell
// the user, which names the one that is not: "Varnholt needs a terminal for its screen and
// keys; its standard input is not one." (or output, or neither ... nor ...). To be asked
// before terminal_size_ok, whose size means nothing then.
std::string terminal_missing_message();

}  // namespace platform
