// The plain console under a suspended screen: where a report shown on the screen goes.
//
// console_open suspends the screen (terminal_suspend) and keeps the terminal in raw mode
// without echo: bytes written go straight to standard output and scroll there as on a plain
// console, Ctrl+C and the like stay keys, and the keys at a report's prompts are read one
// at a time without showing. console_close gives the terminal back to the screen and
// repaints it whole. Leaving the program in any way while the console is open restores the
// terminal as terminal_shutdown always does.
//
// Without a terminal (terminal_init not called) the bytes still go to standard output and
// console_read_key returns Esc, as read_key does.
#pragma once

#include <string>
#include <string_view>

namespace platform {

void console_open();
bool console_is_open();

// Writes report bytes (code page 437). CR, LF and FF go out as they are; in a UTF-8 locale
// every other byte becomes the character the screen shows for it (0x9C is "£", 0x01 "☺"),
// elsewhere printable ASCII passes and every other byte shows as "?", so that no byte of the
// data can reach the terminal as a control code.
void console_write(std::string_view bytes);

// Writes bytes of a text that stands on one row: as console_write, but CR, LF and FF too show
// as their characters ("\r" as "♪", "\n" as "◙", "\f" as "♀"), so that a record field
// holding them cannot move the cursor or the rows.
void console_write_text(std::string_view text);

// Waits for one key and returns it as a DOS key code (keys.h): a character, or a whole
// escape sequence read as one key. Keys pushed back (key_push_back) come first. A request to
// leave (leave.h: SIGTERM, SIGHUP, the keyboard input ending for good) is acted on as
// read_key does, with the console's raw mode given up first.
int console_read_key();

void console_close();

// The bytes console_write and console_write_text send (pure; utf8 as the locale says).
std::string console_bytes(std::string_view bytes, bool utf8);
std::string console_text_bytes(std::string_view text, bool utf8);

}  // namespace platform
