// The screen as a whole: bringing the terminal up to date, the text cursor, writing at
// screen positions (the menu message line on row 24), and reading back what a cell shows.
//
// Drawing is collected and sent to the terminal by screen_flush. read_key and the message
// box flush before they wait; code that is about to work for a while without reading a key
// (pack, reindex) calls screen_flush itself so that its "please wait" text is seen.
// Without a terminal (terminal_init not called) all of these do nothing.
#pragma once

#include <string_view>

namespace platform {

// Sends everything drawn since the last flush to the terminal and puts the cursor where the
// program placed it (shown or hidden).
void screen_flush();

// The whole-screen clear: window_clear(-1).
void screen_clear();

// Writes text at screen (row, col) in `attr`, over whatever covers those cells: onto the
// bare screen and into every window shown there (so a window taken down later still leaves
// the text beneath it). Text reaching column 80 goes on at column 0 of the next row.
void screen_write(int row, int col, std::string_view text, int attr);

// Shows the text cursor at screen (row, col) / hides it. A hidden cursor keeps its place:
// terminal_shutdown leaves the terminal's cursor there.
void screen_set_cursor(int row, int col);
void screen_hide_cursor();
bool screen_cursor(int* row, int* col);  // where it is; returns whether it is shown

// The shape of the text cursor (the entry fields show a block in insert mode and an
// underline in overwrite mode), sent at the next flush with the terminal's cursor-style
// sequence where its description has one. The terminal's own shape comes back whenever the
// terminal is handed back (shutdown, suspend, every way out).
enum class CursorShape { kTerminal, kBlock, kUnderline };
void screen_set_cursor_shape(CursorShape shape);
CursorShape screen_cursor_shape();

// Sounds the terminal's bell.
void screen_bell();

// What the screen shows at (row, col) once flushed, with all windows composed: the code
// page 437 byte of its character (-1 if the character has none) and its attribute byte.
// Returns false without a terminal or outside the terminal.
bool screen_read_cell(int row, int col, int* byte, int* attr);

}  // namespace platform
